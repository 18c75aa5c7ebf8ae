/*
 * Builds both ports' states once per tick and hands out copies of them under one mutex.
 * update_frame layers the scripted presses, the keyboard and the controllers in that order:
 * buttons are ORed together, while the stick belongs to the last source that moves it. Events open
 * and close controllers in between, and a controller's place in the list is its port.
 */
#include "input/pads.h"

#include "host/launch_options.h"
#include "input/scripted_press.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace zanth::input {

std::atomic<std::uint8_t> rumble_requests[2] = {0, 0};

namespace {

constexpr float stick_range = 32767.0f;
constexpr Uint16 rumble_strength = 0xC000;
// update_frame repeats the rumble call each tick while a request is on, so the motors run on
// without a gap as long as ticks come faster than this, and stop by themselves soon after the
// request ends.
constexpr Uint32 rumble_ms = 100;

// Guards the controller list, the finished port states and the flag below. open_controller and
// close_controller expect the caller to hold it; port_connected takes it itself and so must be
// called without it.
std::mutex g_mutex;
PadState g_ports[2];
std::vector<SDL_GameController*> g_controllers; // in the order they were opened: port 0, port 1
bool g_sdl_controllers = false;

void open_controller(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (controller != nullptr) g_controllers.push_back(controller);
}

// Looks the controller up by instance id, because device indices shift as devices come and go.
// Erasing moves the later ones down a port: with A, B and C open, losing A puts B on port 0 and C
// on port 1. An id that is not in the list changes nothing.
void close_controller(SDL_JoystickID instance) {
    auto gone = std::find_if(g_controllers.begin(), g_controllers.end(), [instance](SDL_GameController* c) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == instance;
    });
    if (gone == g_controllers.end()) return;
    SDL_GameControllerClose(*gone);
    g_controllers.erase(gone);
}

float axis(SDL_GameController* controller, SDL_GameControllerAxis which) {
    // SDL's axes reach -32768, which divides to slightly below -1; the clamp keeps the promised
    // range.
    return std::clamp(SDL_GameControllerGetAxis(controller, which) / stick_range, -1.0f, 1.0f);
}

void add_controller(SDL_GameController* controller, PadState& pad) {
    static constexpr struct {
        SDL_GameControllerButton from;
        std::uint16_t to;
    } map[] = {
        {SDL_CONTROLLER_BUTTON_A, button::a},
        {SDL_CONTROLLER_BUTTON_B, button::b},
        {SDL_CONTROLLER_BUTTON_X, button::b},
        {SDL_CONTROLLER_BUTTON_START, button::start},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, button::d_up},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, button::d_down},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, button::d_left},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, button::d_right},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, button::l},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, button::r},
    };
    for (const auto& entry : map) {
        if (SDL_GameControllerGetButton(controller, entry.from)) pad.buttons |= entry.to;
    }
    if (SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 16384)
        pad.buttons |= button::z;
    const float x = axis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    // SDL counts down as positive and PadState counts up as positive, hence the sign. The right
    // stick below keeps SDL's sign, so there a negative value means up.
    const float y = -axis(controller, SDL_CONTROLLER_AXIS_LEFTY);
    // A centred stick leaves what the script or the keyboard set; any other reading replaces both
    // axes together, so two sources never mix within one stick position.
    if (x != 0.0f || y != 0.0f) {
        pad.stick_x = x;
        pad.stick_y = y;
    }
    const float cx = axis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
    const float cy = axis(controller, SDL_CONTROLLER_AXIS_RIGHTY);
    if (cx < -0.5f) pad.buttons |= button::c_left;
    if (cx > 0.5f) pad.buttons |= button::c_right;
    if (cy < -0.5f) pad.buttons |= button::c_up;
    if (cy > 0.5f) pad.buttons |= button::c_down;
}

void add_keyboard(PadState& pad) {
    static constexpr struct {
        SDL_Scancode from;
        std::uint16_t to;
    } map[] = {
        {SDL_SCANCODE_X, button::a},      {SDL_SCANCODE_C, button::b},
        {SDL_SCANCODE_Z, button::z},      {SDL_SCANCODE_RETURN, button::start},
        {SDL_SCANCODE_A, button::l},      {SDL_SCANCODE_S, button::r},
        {SDL_SCANCODE_I, button::c_up},   {SDL_SCANCODE_K, button::c_down},
        {SDL_SCANCODE_J, button::c_left}, {SDL_SCANCODE_L, button::c_right},
    };
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    if (keys == nullptr) return;
    for (const auto& entry : map) {
        if (entry.from < count && keys[entry.from]) pad.buttons |= entry.to;
    }
    // Opposite keys cancel: left and right together give 1 - 1 = 0, which counts as no keyboard
    // stick on that axis.
    const float x = float(keys[SDL_SCANCODE_RIGHT]) - float(keys[SDL_SCANCODE_LEFT]);
    const float y = float(keys[SDL_SCANCODE_UP]) - float(keys[SDL_SCANCODE_DOWN]);
    if (x != 0.0f || y != 0.0f) {
        pad.stick_x = x;
        pad.stick_y = y;
    }
}

} // namespace

void init_controllers() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    std::lock_guard lock(g_mutex);
    // On failure the flag stays false and the list empty, so device events are ignored while port
    // 0 still works from the keyboard and the script.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) != 0) {
        std::fprintf(stderr, "[zanth] input: controllers unavailable: %s\n", SDL_GetError());
        return;
    }
    g_sdl_controllers = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open_controller(i);
}

void handle_event(const SDL_Event& event) {
    std::lock_guard lock(g_mutex);
    if (!g_sdl_controllers) return;
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // An added event carries a device index but a removed one an instance id, so this branch
        // converts first. SDL also announces controllers that were present at start-up, which
        // init_controllers has already opened; without the check one controller would be listed
        // twice and fill both ports.
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(event.cdevice.which);
        const bool open = std::any_of(g_controllers.begin(), g_controllers.end(), [instance](auto* c) {
            return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == instance;
        });
        if (!open) open_controller(event.cdevice.which);
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        close_controller(event.cdevice.which);
    }
}

PadState scripted_state(double t) {
    PadState pad;
    for (const ScriptedPress& press : scripted_presses()) {
        // The end is exclusive: a press at 2.0 lasting 0.5 is held at 2.0 and released at 2.5.
        if (t < press.start || t >= press.start + press.duration) continue;
        pad.buttons |= static_cast<std::uint16_t>(press.buttons);
        if (press.stick_x != 0.0f || press.stick_y != 0.0f) {
            pad.stick_x = press.stick_x;
            pad.stick_y = press.stick_y;
        }
    }
    return pad;
}

void update_frame(double t) {
    PadState ports[2];
    ports[0] = scripted_state(t);
    std::lock_guard lock(g_mutex);
    if (!launch_options().no_keyboard) add_keyboard(ports[0]);
    // Controllers past the second stay open but unread until an earlier one is removed.
    for (std::size_t i = 0; i < g_controllers.size() && i < 2; ++i) {
        add_controller(g_controllers[i], ports[i]);
        if (rumble_requests[i].load() != 0) {
            SDL_GameControllerRumble(g_controllers[i], rumble_strength, rumble_strength, rumble_ms);
        }
    }
    g_ports[0] = ports[0];
    g_ports[1] = ports[1];
}

bool get_pad_state(int port, std::uint16_t& buttons, float& stick_x, float& stick_y) {
    // This must come before the lock, since port_connected locks the same mutex. When it fails,
    // the outputs are left untouched.
    if (!port_connected(port)) return false;
    std::lock_guard lock(g_mutex);
    buttons = g_ports[port].buttons;
    stick_x = g_ports[port].stick_x;
    stick_y = g_ports[port].stick_y;
    return true;
}

std::string stats_line() {
    std::uint16_t last[2];
    {
        std::lock_guard lock(g_mutex);
        last[0] = g_ports[0].buttons;
        last[1] = g_ports[1].buttons;
    }
    char text[200];
    std::snprintf(text, sizeof text, "in3d=0 in_control=0 b_dropped=0 cr_dropped=0 last=0x%04X last2=0x%04X",
                  static_cast<unsigned>(last[0]), static_cast<unsigned>(last[1]));
    return text;
}

bool port_connected(int port) {
    if (port == 0) return true;
    if (port != 1) return false;
    std::lock_guard lock(g_mutex);
    return g_controllers.size() > 1;
}

} // namespace zanth::input
