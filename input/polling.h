// The main thread's input tick: key taps latched until the game has read them, both ports read
// through the binding table from the keyboard and the ports' controllers, and rumble sent when the
// game's request changes.
#pragma once

#include "input/bindings.h"

#include <SDL.h>

#include <cstdint>

namespace zanth::input {

// One SDL event the menus did not consume: key taps and controllers coming and going.
void handle_event(const SDL_Event& event);

// The tick at `t` seconds since the window was created: the scripted state, one poll of both ports,
// then rumble.
void update_frame(double t);

// One poll: an assignment pass, the controller rows, both pad states.
void poll_ports();

// One port through the bindings: its controller (may be null) and, when asked, the keyboard.
void read_port(SDL_GameController* controller, bool use_keyboard, std::uint16_t& buttons, float& x, float& y);

// A binding's value in 0..1 against a key array or a controller (either may be absent).
float binding_value(SDL_GameController* controller, const Uint8* keys, int key_count, const Binding& binding);

// 0 inside 0.15 either way, the rest stretched back to 0..1.
float apply_dead_zone(float v);

// The game's rumble request for channel 0 or 1 (others are ignored); the tick sends changes.
void set_rumble(int channel, bool on);

} // namespace zanth::input
