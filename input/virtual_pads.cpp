/*
 * Carries out text commands that drive up to two SDL virtual controllers and send single key
 * presses, and answers each with an "ok" or "err" line. ctl_vpad picks a slot and splits the
 * command; attach fills the slot, and button, axis and detach need it filled. ctl_key uses no
 * slot: it puts key events straight into SDL's queue.
 */
#include "input/virtual_pads.h"

#include "input/devices.h"

#include <SDL.h>

#include <algorithm>
#include <sstream>

namespace zanth::input {

namespace {

struct Slot {
    SDL_Joystick* joystick = nullptr;
    int device_index = -1;
};
Slot g_slots[2]; // main thread only

// SDL renumbers devices as others go; the one to detach is found by its instance id.
int current_device_index(SDL_Joystick* joystick, int attached_index) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    // Reached when no listed device has the id; the index from the time of attaching is the best
    // one left.
    return attached_index;
}

std::string attach(Slot& slot, const std::string& word) {
    if (slot.joystick != nullptr) return "ok " + word + " attach (already)";
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, kAxes, kButtons, 0);
    if (index < 0) return "err " + word + " attach: " + SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick == nullptr) {
        const std::string reply = "err " + word + " open: " + SDL_GetError();
        SDL_JoystickDetachVirtual(index); // no controller without a slot that could detach it
        return reply;
    }
    for (int axis = 0; axis < kAxes; ++axis) SDL_JoystickSetVirtualAxis(joystick, axis, 0);
    slot.joystick = joystick;
    slot.device_index = index;
    return "ok " + word + " attach index=" + std::to_string(index) +
           " gamecontroller=" + (SDL_IsGameController(index) ? "1" : "0");
}

std::string detach(Slot& slot, const std::string& word) {
    // The index is looked up while the joystick is still open, since its instance id is needed for
    // that. Emptying the slot afterwards lets a later attach work again.
    const int index = current_device_index(slot.joystick, slot.device_index);
    SDL_JoystickClose(slot.joystick);
    SDL_JoystickDetachVirtual(index);
    slot = Slot{};
    return "ok " + word + " detach";
}

} // namespace

void ctl_vpad(std::string& reply, std::string_view args, int slot_index) {
    const std::string word = slot_index == 1 ? "vpad2" : "vpad";
    // Must come before g_slots is indexed, as it has two entries.
    if (slot_index != 0 && slot_index != 1) {
        reply = "err " + word + ": no such slot";
        return;
    }
    Slot& slot = g_slots[slot_index];
    std::istringstream in{std::string(args)};
    std::string command;
    std::string name;
    long long value = 0;
    in >> command >> name;
    // A missing, unreadable or overflowing value becomes 0, so "button a" releases the button and
    // "axis leftx" centres the axis.
    if (!(in >> value)) value = 0;
    if (command == "attach") {
        reply = attach(slot, word);
        return;
    }
    // Attach is handled above because it alone works on an empty slot. Here even an unknown
    // command gets "not attached" instead of the usage line.
    if (slot.joystick == nullptr) {
        reply = "err " + word + ": not attached";
        return;
    }
    if (command == "detach") {
        reply = detach(slot, word);
    } else if (command == "button") {
        const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
        if (button == SDL_CONTROLLER_BUTTON_INVALID) {
            reply = "err " + word + " button " + name;
            return;
        }
        SDL_JoystickSetVirtualButton(slot.joystick, button, value != 0 ? SDL_PRESSED : SDL_RELEASED);
        reply = "ok " + word + " button " + name + " " + std::to_string(value);
    } else if (command == "axis") {
        const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
        if (axis == SDL_CONTROLLER_AXIS_INVALID) {
            reply = "err " + word + " axis " + name;
            return;
        }
        // Clamped before the cast, which could otherwise turn a large value into one of the
        // opposite sign: 40000 is sent as 32767, while the reply still shows 40000.
        SDL_JoystickSetVirtualAxis(slot.joystick, axis,
                                   static_cast<Sint16>(std::clamp<long long>(value, -32768, 32767)));
        reply = "ok " + word + " axis " + name + " " + std::to_string(value);
    } else {
        reply = "err " + word + " usage: " + word + " attach|detach|button NAME 0|1|axis NAME VALUE";
    }
}

void ctl_key(std::string& reply, std::string_view args) {
    // With nothing but white space the search gives npos; the minimum turns that into an empty
    // name, where substr would throw. Only leading white space is cut, since key names such as
    // "Left Shift" have spaces inside.
    const std::size_t start = std::min(args.find_first_not_of(" \t\r\n\v\f"), args.size());
    const std::string name(args.substr(start));
    const SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
    if (code == SDL_SCANCODE_UNKNOWN) {
        reply = "err key " + name;
        return;
    }
    // One event serves for both halves: the release differs from the press only in type and state,
    // and it is queued directly after it.
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = 0;
    event.key.repeat = 0;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
    reply = "ok key " + name;
}

} // namespace zanth::input
