// What input asks of the program around it, installed once at start-up: whether a 3D view is on
// screen (the graphics hooks know), whether the settings menu is open (the menus know) and whether a
// joystick is a virtual one (SDL knows; tests present a virtual pad as a physical one through it).
#pragma once

namespace zanth::input {

// False until installed.
void set_view_predicate(bool (*view_active)());
bool view_active();

// False until installed.
void set_menus_open_predicate(bool (*menus_open)());
bool menus_open_now();

// SDL_JoystickIsVirtual by default; `nullptr` restores it.
void set_virtual_test(bool (*is_virtual)(int device_index));
bool is_virtual_joystick(int device_index);

} // namespace zanth::input
