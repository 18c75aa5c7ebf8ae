// The game's two controller ports: one pad state per port, built once per main-loop tick from
// the keyboard, the SDL game controllers and the scripted presses, and read by the game's
// threads. Stand-in: the keyboard and controller maps in pads.cpp are fixed and do not yet
// follow the binding table of input/binding_state.h ("controls.cfg"); polling through the
// table replaces them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

union SDL_Event;

namespace zanth::input {

// N64 button bits.
namespace button {
constexpr std::uint16_t a = 0x8000, b = 0x4000, z = 0x2000, start = 0x1000;
constexpr std::uint16_t d_up = 0x0800, d_down = 0x0400, d_left = 0x0200, d_right = 0x0100;
constexpr std::uint16_t l = 0x0020, r = 0x0010;
constexpr std::uint16_t c_up = 0x0008, c_down = 0x0004, c_left = 0x0002, c_right = 0x0001;
} // namespace button

struct PadState {
    std::uint16_t buttons = 0;
    float stick_x = 0.0f; // -1..1, right positive
    float stick_y = 0.0f; // -1..1, up positive
};

// Sets SDL's game-controller hints, starts its joystick and game-controller subsystems and
// opens every controller; the first goes to port 0, the second to port 1.
void init_controllers();

// One SDL event the menus did not take: controllers added or removed.
void handle_event(const SDL_Event& event);

// The tick at `t` seconds since the window was created: the scripted presses active at t, the
// keyboard (unless "--no-keyboard") and the controllers make up both ports; rumble follows the
// two requests.
void update_frame(double t);

// The port's state; false for a port that does not answer.
bool get_pad_state(int port, std::uint16_t& buttons, float& stick_x, float& stick_y);

// Port 0 always; port 1 when a second controller is assigned; no other port.
bool port_connected(int port);

// The game's rumble requests for ports 0 and 1 (non-zero: on).
extern std::atomic<std::uint8_t> rumble_requests[2];

// The console's "inputstate" text: "in3d=%d in_control=%d b_dropped=%llu cr_dropped=%llu last=0x%04X
// last2=0x%04X" with the two ports' buttons. in3d stays 0 until the 3D-view test exists.
std::string stats_line();

// The scripted presses' share of a port-0 state at `t`: buttons ORed, stick of the last press
// that gives one.
PadState scripted_state(double t);

} // namespace zanth::input
