/*
 * Runs a capture as a small state machine kept in the controls page, where a capture_row of zero
 * or more means one is running. start_capture records the slot and the deadline; after that an
 * event or the timeout leads to finish_capture, directly or through apply_captured_field, and the
 * row is cleared. The capturing flag and the descriptor change at both ends, so that readers
 * elsewhere need not touch the page.
 */
#include "ui/binding_capture.h"

#include "ui/controls_page.h"
#include "ui/menu_state.h"

#include "input/binding_texts.h"
#include "input/rebind.h"

#include <cstdlib>
#include <mutex>

namespace zanth::ui {

namespace {

constexpr const char* cancelled = "Cancelled: unchanged";

std::string g_descriptor = "-";
// Set by start_capture and read by capture_tick without a lock; it means something only while a
// capture runs.
std::int64_t g_deadline_ns = 0;

// Joins the parts into one field text: "axis:", "leftx" and "-" give "axis:leftx-".
void apply_named(const char* prefix, const char* name, const char* suffix = "") {
    // An input SDL cannot name is ignored; the capture goes on.
    if (name == nullptr || *name == '\0') return;
    apply_captured_field(std::string(prefix) + name + suffix);
}

bool key_down(const SDL_KeyboardEvent& key, const ControlsPage& page) {
    // Auto-repeat from a key that was already down when the capture began is swallowed, so holding
    // it binds nothing.
    if (key.repeat != 0) return true;
    const SDL_Scancode scancode = key.keysym.scancode;
    // Escape, Backspace and Delete are tested before the kind of capture, so they also work while
    // a controller slot waits, and a capture can't bind them.
    if (scancode == SDL_SCANCODE_ESCAPE) {
        finish_capture(cancelled);
    } else if (scancode == SDL_SCANCODE_BACKSPACE || scancode == SDL_SCANCODE_DELETE) {
        apply_captured_field("none");
    } else if (page.capture_keyboard) {
        // The controls file separates fields with commas, so a name holding one cannot be written.
        const std::string name = SDL_GetScancodeName(scancode);
        if (name.empty() || name.find(',') != std::string::npos)
            finish_capture("That key can't be bound (its name has a comma): unchanged");
        else
            apply_captured_field("key:" + name);
    }
    return true;
}

void axis_motion(const SDL_ControllerAxisEvent& motion, const ControlsPage& page) {
    if (page.capture_keyboard) return;
    const auto axis = static_cast<SDL_GameControllerAxis>(motion.axis);
    const char* name = SDL_GameControllerGetStringForAxis(axis);
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        // Half of the full pull. A trigger rests at zero and moves only upwards, so its field
        // always ends in '+'.
        if (motion.value >= 16384) apply_named("axis:", name, "+");
        return;
    }
    // As an unsigned magnitude, so the most negative value counts as 32768.
    const auto magnitude = static_cast<std::uint16_t>(std::abs(static_cast<int>(motion.value)));
    // Three quarters of the full push, so that drift or a light touch is not taken for a choice.
    if (magnitude >= 24576) apply_named("axis:", name, motion.value > 0 ? "+" : "-");
}

void button_down(const SDL_ControllerButtonEvent& button, const ControlsPage& page) {
    // B cancels only a keyboard capture because a controller capture must be able to bind it. Back
    // cancels both and so can't be bound here.
    if (button.button == SDL_CONTROLLER_BUTTON_BACK ||
        (page.capture_keyboard && button.button == SDL_CONTROLLER_BUTTON_B)) {
        finish_capture(cancelled);
        return;
    }
    if (page.capture_keyboard) return;
    apply_named("button:", SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button.button)));
}

} // namespace

void start_capture(int row, bool keyboard, int slot, std::int64_t now_ns) {
    // The unsigned cast turns a negative slot into a huge number, so one comparison covers both
    // ends.
    if (row < 0 || row >= static_cast<int>(input::input_count()) || static_cast<unsigned>(slot) >= 2) return;
    disarm_reset_all();
    ControlsPage& page = controls_page();
    page.capture_row = row;
    page.capture_keyboard = keyboard;
    page.capture_slot = slot;
    g_deadline_ns = now_ns + capture_timeout_ns;
    page.capture_countdown = 5;
    menu_state().capturing.store(true);
    // The descriptor, and the rows refreshed below, are built from the page's capture fields,
    // which therefore have to be set first.
    publish_capture_descriptor();
    set_controls_status(input::input_label(static_cast<unsigned>(row)) +
                        (keyboard ? ": press a key (Esc cancels, Backspace empties the slot)"
                                  : ": press a button, trigger or stick direction (Back or Esc cancels, "
                                    "Backspace empties the slot)"));
    refresh_bind_rows();
}

bool capture_running() {
    return controls_page().capture_row >= 0;
}

bool capture_event(const SDL_Event& event) {
    const ControlsPage& page = controls_page();
    if (page.capture_row < 0) return false;
    switch (event.type) {
    case SDL_KEYDOWN:
        return key_down(event.key, page);
    case SDL_MOUSEMOTION:
        return false;
    case SDL_MOUSEBUTTONDOWN:
        finish_capture(cancelled);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        axis_motion(event.caxis, page);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
        button_down(event.cbutton, page);
        return true;
    // Key releases and the like are used up as well, so the menu does not react to them during a
    // capture.
    default:
        return true;
    }
}

// Needs a running capture, as the row and slot are read from the page. A refused rebind ends the
// capture too, with the refusal as the status.
void apply_captured_field(const std::string& field) {
    const ControlsPage& page = controls_page();
    const input::EditReply reply = input::rebind(static_cast<unsigned>(page.capture_row), page.capture_keyboard,
                                                 static_cast<unsigned>(page.capture_slot), field);
    finish_capture(reply.ok ? reply.status : reply.reply);
}

void finish_capture(const std::string& message) {
    // The row is cleared first because the descriptor and the rows below are rebuilt from it;
    // otherwise they would still show the prompt.
    controls_page().capture_row = -1;
    menu_state().capturing.store(false);
    publish_capture_descriptor();
    set_controls_status(message);
    refresh_bind_rows();
}

void publish_capture_descriptor() {
    const ControlsPage& page = controls_page();
    std::string text = "-";
    if (page.capture_row >= 0) {
        text = input::input_key(static_cast<unsigned>(page.capture_row)) + (page.capture_keyboard ? ":key:" : ":pad:") +
               std::to_string(page.capture_slot);
    }
    std::lock_guard lock(menu_state().ui_state_mutex);
    g_descriptor = std::move(text);
}

std::string capture_descriptor() {
    std::lock_guard lock(menu_state().ui_state_mutex);
    return g_descriptor;
}

void capture_tick(std::int64_t now_ns) {
    ControlsPage& page = controls_page();
    if (page.capture_row < 0) return;
    const std::int64_t remaining = g_deadline_ns - now_ns;
    if (remaining <= 0) {
        finish_capture("No input in 5 seconds: unchanged");
        return;
    }
    // Rounds up to whole seconds for the display: 4.2 seconds left show as 5 and 0.3 as 1, so a
    // running capture never shows 0. The rows are rebuilt only when this number changes.
    const int shown = static_cast<int>(remaining / 1'000'000'000) + 1;
    if (shown == page.capture_countdown) return;
    page.capture_countdown = shown;
    refresh_bind_rows();
}

} // namespace zanth::ui
