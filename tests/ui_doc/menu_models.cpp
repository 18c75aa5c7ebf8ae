/*
 * Fills a context with the data models that a set of menu documents can bind to, using fixed
 * starting values with no real settings behind them. Single values live in one map and are reached
 * through small get and set functions that count the reads, while the lists of rows and pads are
 * bound by address. Events sent from a document are written down with their arguments, for a test
 * to compare. Since all these functions and addresses lead back to the MenuModels object, it must
 * stay in place for as long as the context uses the models. Two helpers at the end read fixture
 * files from the source tree.
 */
#include "menu_models.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zanth::doc::testing {

namespace {

// Each entry becomes the id of one row, in this order. The array's size is fixed, so an entry
// removed without lowering it would leave a null pointer for the loop in build() to copy.
const char* const input_keys[18] = {
    "a",      "b",       "z", "start", "dpad_up",  "dpad_down",  "dpad_left",  "dpad_right", "c_up", "c_down",
    "c_left", "c_right", "l", "r",     "stick_up", "stick_down", "stick_left", "stick_right"};

// The order counts: build() offers the first four and marks the last one as missing.
const char* const cheat_keys[5] = {"unlock_levels", "perfect_balance", "slow_motion", "skip_to_restart",
                                   "always_special"};

} // namespace

// Each model is filled only if the context agrees to create it. A refused one adds no handle, so
// the handles after it move up by one place.
void MenuModels::build(Context& context) {
    // Binds one value by name. The functions capture their own copy of the name, because the
    // parameter is gone when they are called later.
    auto bind_value = [this](DataModelConstructor& model, const std::string& name, Value initial,
                             bool writable) {
        // All models share this map, so a name must be unique across them, not just within its own
        // model.
        values[name] = std::move(initial);
        // Stays empty for a read-only value, so the binding has nothing to write with.
        DataSetFunc set;
        if (writable) set = [this, name](const Value& v) { values[name] = v; };
        model.bind_func(
            name,
            [this, name](Value& out) {
                // Counted on every read, which lets a test see how often the documents fetch a
                // value.
                ++getter_calls[name];
                out = values[name];
            },
            set);
    };
    // Makes a callback that keeps its own copy of the event's name and stores the arguments with
    // it. Nothing is acted upon.
    auto record = [this](const std::string& name) {
        return [this, name](ModelHandle, Event&, const ValueList& arguments) {
            events.emplace_back(name, arguments);
        };
    };

    if (auto app = context.create_data_model("app_model")) {
        handles.push_back(app.model_handle());
        bind_value(app, "game_title", Value("Orlavel"), false);
    }
    if (auto general = context.create_data_model("general_model")) {
        handles.push_back(general.model_handle());
        bind_value(general, "skip_intro", Value("Off"), true);
        bind_value(general, "show_fps", Value("On"), true);
    }
    if (auto controls = context.create_data_model("controls_model")) {
        handles.push_back(controls.model_handle());
        bind_value(controls, "preset", Value("zanth-xbox"), true);
        bind_value(controls, "config_dir", Value("/home/player/.local/share/zanth"), false);
        bind_value(controls, "preset_is_custom", Value(false), false);
        if (auto row = controls.register_struct<MenuBindRow>()) {
            row.register_member("id", &MenuBindRow::id)
                .register_member("label", &MenuBindRow::label)
                .register_member("p0", &MenuBindRow::p0)
                .register_member("p1", &MenuBindRow::p1)
                .register_member("k0", &MenuBindRow::k0)
                .register_member("k1", &MenuBindRow::k1)
                .register_member("cap", &MenuBindRow::cap)
                .register_member("m0", &MenuBindRow::m0)
                .register_member("m1", &MenuBindRow::m1)
                .register_member("m2", &MenuBindRow::m2)
                .register_member("m3", &MenuBindRow::m3);
        }
        // The row type is described first, then the list of it, and last the variable that holds
        // such a list, each step building on the one before.
        controls.register_array<std::vector<MenuBindRow>>();
        if (auto pad = controls.register_struct<MenuPadRow>()) {
            pad.register_member("name", &MenuPadRow::name)
                .register_member("player_text", &MenuPadRow::player_text)
                .register_member("pressed", &MenuPadRow::pressed)
                .register_member("player", &MenuPadRow::player)
                .register_member("pressing", &MenuPadRow::pressing);
        }
        controls.register_array<std::vector<MenuPadRow>>();
        // Emptied first, so that a second build does not double the rows.
        rows.clear();
        for (const char* key : input_keys) {
            MenuBindRow row;
            row.id = key;
            row.label = std::string("Input ") + key;
            row.p0 = "button:a";
            row.p1 = "-";
            row.k0 = "key:X";
            row.k1 = "-";
            rows.push_back(row);
        }
        pads = {{"Pad One", "Player 1", "-", 1, false}, {"Pad Two", "No player yet", "-", 0, false}};
        // These four are bound by address and bypass bind_value, so reading them leaves the getter
        // counts unchanged.
        controls.bind("rows", &rows);
        controls.bind("pads", &pads);
        controls.bind("bind_status", &bind_status);
        controls.bind("reset_all_label", &reset_all_label);
        for (const char* name : {"reset_all", "rebind", "reset_row", "set_player", "swap_players"})
            controls.bind_event_callback(name, record(name));
    }
    if (auto graphics = context.create_data_model("graphics_model")) {
        handles.push_back(graphics.model_handle());
        const std::pair<const char*, Value> variables[] = {
            {"gfx_preset", Value("original")},  {"gfx_preset_is_custom", Value(false)},
            {"aspect", Value("16:9")},          {"hud", Value("original")},
            {"show_hud", Value(true)},          {"split", Value("original")},
            {"border", Value("original")},      {"draw_distance", Value("original")},
            {"show_dd", Value(true)},           {"msaa", Value("4")},
            {"window_mode", Value("windowed")}, {"res_scale", Value("1")},
            {"refresh", Value("original")},     {"show_msaa", Value(true)}};
        // Booleans are read-only here and everything else can be written: show_hud is fixed, while
        // hud can be changed. The numbers in msaa and res_scale are strings.
        for (const auto& [name, initial] : variables)
            bind_value(graphics, name, initial, initial.type() != Value::Type::boolean);
    }
    if (auto sound = context.create_data_model("sound_model")) {
        handles.push_back(sound.model_handle());
        bind_value(sound, "main_volume", Value(80), true);
    }
    if (auto cheats = context.create_data_model("cheats_model")) {
        handles.push_back(cheats.model_handle());
        // Four values per key: slow_motion also gets has_slow_motion, title_slow_motion and
        // note_slow_motion. The last key is the odd one, with a false has_ flag and an empty note,
        // and only the plain key is writable.
        for (int i = 0; i < 5; ++i) {
            std::string key = cheat_keys[i];
            bind_value(cheats, "has_" + key, Value(i < 4), false);
            bind_value(cheats, "title_" + key, Value("Cheat " + key), false);
            bind_value(cheats, "note_" + key, Value(i < 4 ? "What " + key + " does" : std::string()), false);
            bind_value(cheats, key, Value("Off"), true);
        }
    }
}

// Adds up the reads of all values since the object was made. Building does not reset the counts,
// so compare the totals before and after a step.
int MenuModels::total_getter_calls() const {
    int total = 0;
    for (const auto& [name, calls] : getter_calls) total += calls;
    return total;
}

std::string fixture_path(const std::string& name) {
    return std::string(ZANTH_SOURCE_DIR) + "/tests/ui_doc/fixtures/" + name;
}

std::string fixture_text(const std::string& name) {
    // Binary mode keeps the line ends as they are in the file. A missing file throws, so that it
    // cannot pass for an empty one.
    std::ifstream in(fixture_path(name), std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace zanth::doc::testing
