/*
 * Keeps the list of open SDL controllers and answers questions about their current input.
 * `init_controllers` fills the list at start, then `handle_controller_event` adds and removes
 * entries as devices come and go. Controllers are looked up by instance id, and the handles handed
 * out stay owned by the list: once a removal event has closed one, it must not be used again.
 */
#include "input/devices.h"

#include "host/launch_options.h"
#include "input/binding_texts.h"
#include "input/controls_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zanth::input {

namespace {

constexpr int kStickAxes = 4; // axes 0 to 3; 4 and 5 are the triggers
// About half of an axis's 32767 range. The comparisons are strict, so 16384 itself does not count
// as held.
constexpr Sint16 kHeldAxis = 16384;

// Opened and closed on the main thread only.
std::vector<SDL_GameController*> g_open;

// The instance id stays the same while a device is connected, whereas its device index can shift
// when another is unplugged.
SDL_JoystickID instance_of(SDL_GameController* controller) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
}

void join(std::string& text, const std::string& part) {
    if (!text.empty()) text += " + ";
    text += part;
}

void open_device(int device_index) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    // SDL also sends an added event for controllers present at start, which `init_controllers` has
    // already opened. Without this test such a controller would be listed twice, and its removal
    // would drop only one entry.
    if (open_controller(id) != nullptr) return;
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (controller == nullptr) return;
    g_open.push_back(controller);
    std::printf("[zanth] input: controller connected: %s\n",
                controller_name(controller, "Controller").c_str());
    std::fflush(stdout);
}

void close_device(SDL_JoystickID id) {
    const auto gone = std::find_if(g_open.begin(), g_open.end(),
                                   [id](SDL_GameController* c) { return instance_of(c) == id; });
    if (gone == g_open.end()) return;
    // The name is printed before the close, because the handle is invalid afterwards.
    std::printf("[zanth] input: controller disconnected: %s\n", controller_name(*gone, "Controller").c_str());
    std::fflush(stdout);
    SDL_GameControllerClose(*gone);
    g_open.erase(gone);
}

} // namespace

void init_controllers() {
    // Hints go before the subsystem starts. "0" makes SDL name buttons by position, so A is the
    // south button whatever is printed on it; the second hint keeps input coming while the window
    // lacks focus.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "[zanth] input: SDL game controller init failed: %s (keyboard only)\n",
                     SDL_GetError());
    }
    int count = 0;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        // Joysticks for which SDL has no controller mapping are passed over.
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* controller = SDL_GameControllerOpen(i);
        if (controller == nullptr) continue;
        g_open.push_back(controller);
        ++count;
    }
    const LaunchOptions& options = launch_options();
    if (options.verbose) {
        std::printf("[zanth] input: %d controller(s); keyboard %s; bindings: %s\n", count,
                    options.no_keyboard ? "off (--no-keyboard)" : "on", controls_path().string().c_str());
    }
    std::fflush(stdout);
}

void handle_controller_event(const SDL_Event& event) {
    // `which` means different things here: a device index for an added controller, an instance id
    // for a removed one.
    if (event.type == SDL_CONTROLLERDEVICEADDED) open_device(event.cdevice.which);
    if (event.type == SDL_CONTROLLERDEVICEREMOVED) close_device(event.cdevice.which);
}

SDL_GameController* open_controller(SDL_JoystickID instance_id) {
    for (SDL_GameController* controller : g_open)
        if (instance_of(controller) == instance_id) return controller;
    return nullptr;
}

bool controller_active(SDL_GameController* controller) {
    for (int b = 0; b < kButtons; ++b)
        if (SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)) != 0)
            return true;
    // Sticks are left out, so pushing one, or one resting off centre, does not make a controller
    // active.
    return SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kHeldAxis ||
           SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kHeldAxis;
}

std::string held_text(SDL_GameController* controller) {
    std::string text;
    for (int b = 0; b < kButtons; ++b) {
        if (SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)) != 0)
            join(text, binding_display_text({binding_type::button, b}));
    }
    for (int a = 0; a < kAxes; ++a) {
        const Sint16 value = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(a));
        // The binding code is the axis number plus one, with the sign as direction, since axis 0
        // could not carry a sign. Axis 1 at -20000 gives -2, at 20000 it gives 2. Triggers rest at
        // 0 and only go up, so the negative side is tested for sticks alone.
        if (value > kHeldAxis) join(text, binding_display_text({binding_type::axis, a + 1}));
        if (value < -kHeldAxis && a < kStickAxes)
            join(text, binding_display_text({binding_type::axis, -(a + 1)}));
    }
    return text;
}

std::string controller_name(SDL_GameController* controller, const char* fallback) {
    const char* name = controller != nullptr ? SDL_GameControllerName(controller) : nullptr;
    // SDL may have no name for a device, so null and empty both give the fallback.
    return name != nullptr && name[0] != '\0' ? name : fallback;
}

} // namespace zanth::input
