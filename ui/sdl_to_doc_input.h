// SDL's input in the document engine's terms: key codes to key identifiers, modifier state to
// modifier bits, mouse buttons to button indices, and one event handed to a context.
#pragma once

#include "ui/doc/context.h"
#include "ui/doc/keys.h"

#include <SDL.h>

namespace zanthui {

// True when the context left the event unconsumed (combined over the calls it made).
bool input_event_to_rml(zanth::doc::Context& context, const SDL_Event& event);

// Ctrl 1, Shift 2, Alt 4, Caps Lock 16, Num Lock 32 from SDL's current modifier state; the GUI keys
// and Scroll Lock give nothing.
int key_modifier_state();
int key_modifier_bits(SDL_Keymod state);

// Keys the table does not list give Key::unknown; their characters still arrive as text input.
zanth::doc::Key convert_key(SDL_Keycode key);

// Left 0, right 1, middle 2, any other 3.
int convert_mouse_button(Uint8 button);

} // namespace zanthui
