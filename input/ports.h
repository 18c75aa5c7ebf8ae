// Which controller plays on which port: the assignment pass that every poll runs on the main thread
// (controllers that come and go, the queued port requests, free ports taken by the first press),
// the requests themselves and the control console's "ports" word.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::input {

struct PortRequest {
    std::int32_t kind = 0;         // 0 assign, 1 swap
    std::int32_t instance_id = -1; // assign: the controller to move; swap: -1
    std::int32_t port = 0;         // assign: 0 for port 1, 1 for port 2; swap: 0
};

// One open controller of the assignment's list.
struct ListedController {
    SDL_JoystickID instance_id = -1;
    SDL_GameController* controller = nullptr;
};

// One assignment pass (main thread): the port controllers, none for a free port, and optionally the
// number of listed controllers up to 2.
void assign_controllers(SDL_GameController*& port1, SDL_GameController*& port2, int* count = nullptr);

// The list of the last assignment pass, in SDL's joystick order.
std::vector<ListedController> listed_controllers();

// Queue a request for the next assignment pass; any thread, nothing checked here.
void assign_port(std::int32_t instance_id, std::int32_t port);
void swap_ports();

// "ports", "ports swap" or "ports assign INDEX 1|2" (the text after the word); main thread; returns
// the reply.
std::string ctl_ports(std::string_view args);

} // namespace zanth::input
