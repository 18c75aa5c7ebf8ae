// A virtual game controller opened through SDL's game-controller layer; its button and axis changes
// arrive as SDL's controller events. Needs SDL's game-controller subsystem.
#pragma once

#include <SDL.h>

#include <vector>

namespace zanth::ui::testing {

// A virtual game controller; its button and stick changes arrive as SDL's controller events.
class VirtualPad {
public:
    VirtualPad() {
        device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                            SDL_CONTROLLER_BUTTON_MAX, 0);
        controller_ = SDL_GameControllerOpen(device_);
        joystick_ = SDL_GameControllerGetJoystick(controller_);
        events(); // the device-added events
    }
    ~VirtualPad() {
        SDL_GameControllerClose(controller_);
        SDL_JoystickDetachVirtual(device_);
        events();
    }
    bool ready() const { return controller_ != nullptr; }
    std::vector<SDL_Event> button(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
        return events();
    }
    std::vector<SDL_Event> axis(SDL_GameControllerAxis axis, Sint16 value) {
        SDL_JoystickSetVirtualAxis(joystick_, axis, value);
        return events();
    }
    static std::vector<SDL_Event> events() {
        SDL_GameControllerUpdate();
        std::vector<SDL_Event> out;
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERDEVICEREMAPPED) > 0) {
            if (event.type != SDL_CONTROLLERDEVICEADDED && event.type != SDL_CONTROLLERDEVICEREMOVED &&
                event.type != SDL_CONTROLLERDEVICEREMAPPED)
                out.push_back(event);
        }
        SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED);
        return out;
    }

private:
    int device_ = -1;
    SDL_GameController* controller_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
};

} // namespace zanth::ui::testing
