/*
 * Keeps the controls page in step with the input services and carries out its actions. One static
 * ControlsPage holds the data the model is bound to; the refresh functions rebuild its rows and
 * pads from the services and mark them dirty, while the handlers change bindings or ports and
 * report through set_controls_status. controls_tick advances a capture and then compares binding
 * revisions to pick up changes made elsewhere. The modified slots and the last status are also
 * copied under the UI state mutex for readers outside the page.
 */
#include "ui/controls_page.h"

#include "ui/binding_capture.h"
#include "ui/menu_state.h"
#include "ui/settings_models.h"

#include "input/binding_state.h"
#include "input/binding_texts.h"
#include "input/controller_rows.h"
#include "input/ports.h"
#include "input/presets.h"
#include "input/rebind.h"
#include "input/reset_input.h"

#include <cstdio>
#include <mutex>

namespace zanth::ui {

namespace {

// The control console's copies, under the UI state mutex.
std::string g_modified_slots = "-";
std::string g_last_status;

// Does nothing while the handle is unset, so the refresh functions can also run without a model.
void dirty(const char* name) {
    if (controls_model_handle) controls_model_handle.dirty_variable(name);
}

// A missing field reads as empty, so two lists that both lack the slot compare as equal, and a
// slot filled in only one of them counts as changed.
std::string field_at(const std::vector<std::string>& fields, std::size_t index) {
    return index < fields.size() ? fields[index] : std::string();
}

std::string layout_words() {
    return input::layout_name() == "n64" ? "N64 layout" : "face-button layout";
}

// Does not check the index; each callback tests the number of arguments before calling it.
int argument(const doc::ValueList& arguments, std::size_t index) {
    return static_cast<int>(arguments[index].to_int());
}

} // namespace

// The model binds to the addresses of this object's members, so it has to stay the same object for
// as long as the model is in use.
ControlsPage& controls_page() {
    static ControlsPage page;
    return page;
}

void reset_controls_page() {
    // Assigned in place, which keeps the addresses the model may be bound to.
    controls_page() = ControlsPage{};
    std::lock_guard lock(menu_state().ui_state_mutex);
    g_modified_slots = "-";
    g_last_status.clear();
}

// The page has two slots per device, so the second one also tells how many further fields there
// are: four fields a, b, c and d show as "a" and "b +2".
std::string slot_text(const std::vector<std::string>& fields, int slot) {
    const auto index = static_cast<std::size_t>(slot);
    if (slot < 0 || index >= fields.size()) return "-";
    std::string text = input::field_display_text(fields[index]);
    if (slot == 1 && fields.size() >= 3) text += " +" + std::to_string(fields.size() - 2);
    return text;
}

// Rebuilds all rows from the input services, including the capture prompt, the marks for changed
// slots and the list of those slots. Call it after a change to the bindings or to the capture
// state.
void refresh_bind_rows() {
    ControlsPage& page = controls_page();
    page.rows.resize(input::input_count());
    // Built on each call, but shown only in the row being captured.
    const std::string prompt = std::string(page.capture_keyboard ? "Press a key (" : "Press a button (") +
                               std::to_string(page.capture_row >= 0 ? page.capture_countdown : 0) + ")";
    std::string modified;
    for (std::size_t i = 0; i < page.rows.size(); ++i) {
        BindRow& row = page.rows[i];
        const auto input = static_cast<unsigned>(i);
        row.id = input::input_key(input);
        row.label = input::input_label(input);
        const std::vector<std::string> pad = input::binding_texts(input, false);
        const std::vector<std::string> keys = input::binding_texts(input, true);
        row.p0 = slot_text(pad, 0);
        row.p1 = slot_text(pad, 1);
        row.k0 = slot_text(keys, 0);
        row.k1 = slot_text(keys, 1);
        const std::vector<std::string> pad_defaults = input::default_binding_texts(input, false);
        const std::vector<std::string> key_defaults = input::default_binding_texts(input, true);
        // Raw field texts are compared, so two fields that display alike still count as different.
        row.m0 = field_at(pad, 0) != field_at(pad_defaults, 0);
        row.m1 = field_at(pad, 1) != field_at(pad_defaults, 1);
        row.m2 = field_at(keys, 0) != field_at(key_defaults, 0);
        row.m3 = field_at(keys, 1) != field_at(key_defaults, 1);
        const struct {
            bool mark;
            const char* prefix;
        } marks[] = {{row.m0, "bp0_"}, {row.m1, "bp1_"}, {row.m2, "bk0_"}, {row.m3, "bk1_"}};
        // Collects the changed slots of all rows into one comma-separated list: a row with id "x"
        // whose first controller and second keyboard slots differ adds "bp0_x,bk1_x".
        for (const auto& mark : marks) {
            if (!mark.mark) continue;
            if (!modified.empty()) modified += ",";
            modified += mark.prefix + row.id;
        }
        row.cap = 0;
        if (static_cast<int>(i) == page.capture_row) {
            // Numbers the slots from 1 in the order p0, p1, k0, k1, leaving 0 for no capture.
            // Keyboard slot 1 gives 1 + 2 + 1 = 4, which picks k1 in the array below.
            row.cap = page.capture_slot + 2 * (page.capture_keyboard ? 1 : 0) + 1;
            std::string* slots[] = {&row.p0, &row.p1, &row.k0, &row.k1};
            *slots[row.cap - 1] = prompt;
        }
    }
    // Whoever changed the bindings (a rebind, a row reset, a console command), the Layout select must
    // follow: a capture's or a reset's own refresh takes the new revision before the next draw's
    // check could see it.
    const std::uint64_t revision = input::bindings_revision();
    if (revision != page.seen_bindings_revision) {
        dirty("preset");
        dirty("preset_is_custom");
    }
    // Remembering the revision keeps controls_tick from refreshing again for the same change.
    page.seen_bindings_revision = revision;
    {
        std::lock_guard lock(menu_state().ui_state_mutex);
        g_modified_slots = modified.empty() ? "-" : modified;
    }
    dirty("rows");
}

// Runs on each tick, so it builds a fresh list and touches the page only if something differs.
void refresh_pad_rows() {
    ControlsPage& page = controls_page();
    std::vector<PadRow> pads;
    for (const input::ControllerRow& row : input::controller_rows()) {
        PadRow pad;
        pad.name = row.name;
        pad.player = row.port;
        pad.player_text = row.port == 1 || row.port == 2 ? "Player " + std::to_string(row.port) : "No player yet";
        pad.pressing = !row.held.empty();
        pad.pressed = row.held.empty() ? "-" : row.held;
        // Not registered with the model; on_set_player needs it to tell the input service which
        // controller is meant.
        pad.controller = row.instance_id;
        pads.push_back(std::move(pad));
    }
    // The player text and the pressing flag follow from the fields compared here, so they are left
    // out.
    const auto same = [](const PadRow& a, const PadRow& b) {
        return a.name == b.name && a.player == b.player && a.pressed == b.pressed && a.controller == b.controller;
    };
    // With both ends given, lists of different lengths count as different, which covers a
    // controller coming or going.
    if (std::equal(pads.begin(), pads.end(), page.pads.begin(), page.pads.end(), same)) return;
    page.pads = std::move(pads);
    dirty("pads");
}

// Called by the other actions of the page, so that a confirmation can't stay pending behind them.
void disarm_reset_all() {
    ControlsPage& page = controls_page();
    if (!page.reset_all_armed) return;
    page.reset_all_armed = false;
    page.reset_all_label = "Reset all to default";
    dirty("reset_all_label");
}

void set_controls_status(const std::string& text) {
    controls_page().status = text;
    {
        // The lock covers only the copy; the page's own status is written outside it.
        std::lock_guard lock(menu_state().ui_state_mutex);
        g_last_status = text;
    }
    dirty("bind_status");
    std::printf("[zanth-ui] controls: %s\n", text.c_str());
    std::fflush(stdout);
}

void bind_controls_page(doc::DataModelConstructor& model) {
    ControlsPage& page = controls_page();
    model.register_struct<BindRow>()
        .register_member("id", &BindRow::id)
        .register_member("label", &BindRow::label)
        .register_member("p0", &BindRow::p0)
        .register_member("p1", &BindRow::p1)
        .register_member("k0", &BindRow::k0)
        .register_member("k1", &BindRow::k1)
        .register_member("cap", &BindRow::cap)
        .register_member("m0", &BindRow::m0)
        .register_member("m1", &BindRow::m1)
        .register_member("m2", &BindRow::m2)
        .register_member("m3", &BindRow::m3);
    model.register_array<std::vector<BindRow>>();
    model.register_struct<PadRow>()
        .register_member("name", &PadRow::name)
        .register_member("player_text", &PadRow::player_text)
        .register_member("pressed", &PadRow::pressed)
        .register_member("player", &PadRow::player)
        .register_member("pressing", &PadRow::pressing);
    model.register_array<std::vector<PadRow>>();
    // Fills the rows before they are bound. This refresh also records the current binding
    // revision.
    refresh_bind_rows();
    page.status = "Choose a slot, then press the new button or key.";
    model.bind("rows", &page.rows);
    model.bind("pads", &page.pads);
    model.bind("bind_status", &page.status);
    model.bind("reset_all_label", &page.reset_all_label);
    model.bind_event_callback("rebind", [](doc::ModelHandle, doc::Event&, const doc::ValueList& arguments) {
        if (arguments.size() >= 3) on_rebind(argument(arguments, 0), argument(arguments, 1), argument(arguments, 2));
    });
    model.bind_event_callback("reset_all", [](doc::ModelHandle, doc::Event&, const doc::ValueList&) { on_reset_all(); });
    model.bind_event_callback("reset_row", [](doc::ModelHandle, doc::Event&, const doc::ValueList& arguments) {
        if (arguments.size() >= 1) on_reset_row(argument(arguments, 0));
    });
    model.bind_event_callback("set_player", [](doc::ModelHandle, doc::Event&, const doc::ValueList& arguments) {
        if (arguments.size() >= 2) on_set_player(argument(arguments, 0), argument(arguments, 1));
    });
    model.bind_event_callback("swap_players",
                              [](doc::ModelHandle, doc::Event&, const doc::ValueList&) { on_swap_players(); });
}

void controls_on_open() {
    // A confirmation left pending at the last visit must not carry over to this one.
    disarm_reset_all();
    refresh_bind_rows();
    refresh_pad_rows();
}

void controls_tick(std::int64_t now_ns) {
    // The capture goes first: if it times out, its own refresh takes in the current revision and
    // the comparison below finds nothing left to do.
    capture_tick(now_ns);
    if (input::bindings_revision() != controls_page().seen_bindings_revision) refresh_bind_rows();
    refresh_pad_rows();
}

void on_rebind(int row, int keyboard, int slot) {
    // The deadline is set from this clock, so the time given to controls_tick has to come from the
    // same one. start_capture checks the row and the slot.
    start_capture(row, keyboard != 0, slot, steady_now_ns());
}

// Works in two steps: the first call only arms the button and asks, the second one applies the
// preset of the current layout.
void on_reset_all() {
    if (capture_running()) finish_capture("Cancelled: unchanged");
    ControlsPage& page = controls_page();
    const std::string words = layout_words();
    if (!page.reset_all_armed) {
        page.reset_all_armed = true;
        page.reset_all_label = "Confirm: reset all";
        dirty("reset_all_label");
        set_controls_status("Put every binding back to the " + words +
                            "? Choose Confirm to do it; anything else cancels.");
        return;
    }
    // Disarmed before the preset is applied, so that after a failure too the next press asks
    // again.
    disarm_reset_all();
    const std::string reply = input::apply_preset(input::layout_name());
    std::printf("[zanth] settings: controls reset all -> %s\n", reply.c_str());
    std::fflush(stdout);
    refresh_bind_rows();
    // Marked here whatever the reply, since refresh_bind_rows marks them only when the revision
    // has changed.
    dirty("preset");
    dirty("preset_is_custom");
    if (reply.starts_with("ok"))
        set_controls_status("Every binding is back to the " + words + " (controls.cfg.bak keeps the old file)");
    else
        set_controls_status(reply);
}

void on_reset_row(int row) {
    if (capture_running()) finish_capture("Cancelled: unchanged");
    disarm_reset_all();
    // A negative row is handed on as input_count(), one past the last input, instead of being cast
    // to a huge unsigned value.
    const input::EditReply reply = input::reset_bindings(row < 0 ? input::input_count() : static_cast<unsigned>(row));
    set_controls_status(reply.ok ? reply.status : reply.reply);
    refresh_bind_rows();
}

void on_set_player(int row, int player) {
    ControlsPage& page = controls_page();
    // The row is an index into the pads as last refreshed, so it is checked against that list.
    if (row < 0 || row >= static_cast<int>(page.pads.size()) || (player != 1 && player != 2)) return;
    disarm_reset_all();
    const PadRow& pad = page.pads[static_cast<std::size_t>(row)];
    // Ports count from 0 in this call but from 1 in the controller rows: player 2 is assigned port
    // 1. The list shows the change at the next refresh of the pads.
    input::assign_port(pad.controller, player - 1);
    set_controls_status(pad.name + " is player " + std::to_string(player));
}

void on_swap_players() {
    disarm_reset_all();
    input::swap_ports();
    set_controls_status("Players 1 and 2 swapped");
}

// Returns a copy taken under the lock, as of the last refresh_bind_rows.
std::string modified_slot_list() {
    std::lock_guard lock(menu_state().ui_state_mutex);
    return g_modified_slots;
}

std::string last_status_message() {
    std::lock_guard lock(menu_state().ui_state_mutex);
    return g_last_status;
}

} // namespace zanth::ui
