// Capturing a new binding for one slot of the controls page: for up to 5 seconds the next key
// (keyboard slot) or controller button, trigger pull or stick push (controller slot) becomes the
// slot's field in the controls file through the input services. Escape, Back, B during a keyboard
// capture, a mouse button, closing the menu and a reset cancel; Backspace and Delete empty the slot.
// Runs on the thread that draws the menu; the main thread's event filter reads only the menu's
// `capturing` flag.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace zanth::ui {

inline constexpr std::int64_t capture_timeout_ns = 5'000'000'000;

// Starts waiting on one slot (row 0..17, slot 0 or 1), replacing a running capture silently; bad
// arguments start nothing and leave a running capture as it is.
void start_capture(int row, bool keyboard, int slot, std::int64_t now_ns);

bool capture_running();

// Offers one queued event to a running capture; true when it used the event up (everything but
// mouse motion while a capture runs).
bool capture_event(const SDL_Event& event);

// Hands the field to the input services' rebind and ends the capture with their answer.
void apply_captured_field(const std::string& field);

// Ends the capture and shows the message as the page's status.
void finish_capture(const std::string& message);

// The running capture as "<key>:key:<slot>" or "<key>:pad:<slot>", "-" for none; for the control
// console, under the UI state mutex.
void publish_capture_descriptor();
std::string capture_descriptor();

// Per draw while the menu is open: the countdown and the timeout of a running capture.
void capture_tick(std::int64_t now_ns);

} // namespace zanth::ui
