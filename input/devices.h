// The SDL game controllers that are open, followed as they come and go on the main thread, and what
// each one holds.
#pragma once

#include <SDL.h>

#include <string>

namespace zanth::input {

// SDL's game-controller buttons (0 to 20) and axes (the sticks' four, then the two triggers).
inline constexpr int kButtons = 21;
inline constexpr int kAxes = 6;

// Sets the controller hints, starts SDL's joystick, haptic and game-controller subsystems and opens
// every game controller there is. Once, after SDL's video started.
void init_controllers();

// Controller added (by device index) or removed (by instance id): opens or closes it. Main thread.
void handle_controller_event(const SDL_Event& event);

// The open controller with this instance id, or none. Main thread.
SDL_GameController* open_controller(SDL_JoystickID instance_id);

// A button or a trigger past 16384 is held.
bool controller_active(SDL_GameController* controller);

// What the controller holds now: its pressed buttons, then its axes past 16384 either way (the
// triggers have no negative side), as display texts joined by " + ".
std::string held_text(SDL_GameController* controller);

// SDL's name for the controller or `fallback`.
std::string controller_name(SDL_GameController* controller, const char* fallback);

} // namespace zanth::input
