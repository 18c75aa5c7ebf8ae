/*
 * Decides which open controller feeds which port, remembering them by SDL instance id. Each pass
 * of assign_controllers rebuilds the list, frees the ports whose controller is gone, applies the
 * queued requests and then lets active controllers take free ports. That order matters, because
 * the later steps look ids up in the list just built. assign_port and swap_ports only queue a
 * request under the ports lock; ctl_ports runs a pass itself so that its reply shows the result.
 */
#include "input/ports.h"

#include "host/launch_options.h"
#include "input/controller_rows.h"
#include "input/devices.h"
#include "input/input_hooks.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <sstream>

namespace zanth::input {

namespace {

constexpr std::int32_t kFree = -1;

struct Ports {
    std::vector<ListedController> list;
    // The ids for player 1 and player 2. They differ unless both are free: apply swaps instead of
    // copying, and take_free_ports skips controllers that already have a port.
    std::int32_t ids[2] = {kFree, kFree};
    std::vector<PortRequest> requests;
};

std::mutex g_ports_lock; // the ports lock
Ports g_ports;

void print_player(SDL_GameController* controller, const char* what) {
    std::printf("[zanth] input: %s %s\n", controller_name(controller, "(controller)").c_str(), what);
    std::fflush(stdout);
}

// Gives null both for a free port and for an id that has left the list, which is how validate
// detects a lost controller.
SDL_GameController* listed(const Ports& ports, std::int32_t id) {
    if (id == kFree) return nullptr;
    for (const ListedController& entry : ports.list)
        if (entry.instance_id == id) return entry.controller;
    return nullptr;
}

void rebuild_list(Ports& ports) {
    const bool virtual_only = launch_options().no_pads;
    ports.list.clear();
    // Only game controllers are ever open, and asking SDL whether a device is one walks its mapping
    // list: the open ones are found by instance id instead, twice a tick.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        SDL_GameController* controller = open_controller(id);
        if (controller == nullptr || (virtual_only && !is_virtual_joystick(i))) continue;
        ports.list.push_back({id, controller});
    }
}

std::string port_name(const Ports& ports, int port, const char* when_free) {
    if (ports.ids[port] == kFree) return when_free;
    return controller_name(listed(ports, ports.ids[port]), "(controller)");
}

void validate(Ports& ports) {
    // Worked out before the loop frees the ids. Only a lost controller moves player 2 up; a port 1
    // left free by a swap stays free, so one player can keep the keyboard on port 1 and the
    // controller on port 2.
    const bool lost1 = ports.ids[0] != kFree && listed(ports, ports.ids[0]) == nullptr;
    for (std::int32_t& id : ports.ids)
        if (listed(ports, id) == nullptr) id = kFree;
    if (lost1 && ports.ids[1] != kFree) {
        ports.ids[0] = ports.ids[1];
        ports.ids[1] = kFree;
        print_player(listed(ports, ports.ids[0]), "is player 1 now (player 1's controller was disconnected)");
    }
}

void apply(Ports& ports, const PortRequest& request) {
    if (request.kind == 1) {
        std::swap(ports.ids[0], ports.ids[1]);
        std::printf("[zanth] input: players swapped (settings menu): port 1 = %s, port 2 = %s\n",
                    port_name(ports, 0, "keyboard only").c_str(), port_name(ports, 1, "none").c_str());
        std::fflush(stdout);
        return;
    }
    SDL_GameController* controller = listed(ports, request.instance_id);
    // The controller may have gone between the request and this pass; the request is then dropped.
    if (controller == nullptr || (request.port != 0 && request.port != 1)) return;
    const std::int32_t other = 1 - request.port;
    if (ports.ids[request.port] == request.instance_id) return;
    // A controller that already holds the other port trades places, so neither player loses
    // theirs. Otherwise it displaces the current holder, which stays listed without a port and can
    // take a free one later.
    if (ports.ids[other] == request.instance_id) {
        std::swap(ports.ids[0], ports.ids[1]);
    } else {
        ports.ids[request.port] = request.instance_id;
    }
    print_player(controller,
                 request.port == 0 ? "is player 1 (settings menu)" : "is player 2 (settings menu)");
}

void take_free_ports(Ports& ports) {
    for (const ListedController& entry : ports.list) {
        if (entry.instance_id == ports.ids[0] || entry.instance_id == ports.ids[1]) continue;
        // A controller joins only while a button or trigger is held, so merely plugging it in
        // claims nothing.
        if (!controller_active(entry.controller)) continue;
        // Port 1 is filled first. Two controllers active in the same pass take both ports in list
        // order, and once neither is free the loop ends.
        const int port = ports.ids[0] == kFree ? 0 : ports.ids[1] == kFree ? 1 : -1;
        if (port < 0) return;
        ports.ids[port] = entry.instance_id;
        std::printf("[zanth] input: %s takes port %d\n",
                    controller_name(entry.controller, "(controller)").c_str(), port + 1);
        std::fflush(stdout);
    }
}

std::string blanks_to_underscores(std::string text) {
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

// The decimal number the next word begins with, read up to the first other character ("2x" is 2); false
// when the word begins with no number.
bool read_int(std::istream& in, int& value) {
    std::string word;
    if (!(in >> word)) return false;
    // A number too large for int is reported as an error as well, so it is refused and not cut
    // short.
    return std::from_chars(word.data(), word.data() + word.size(), value).ec == std::errc{};
}

} // namespace

void assign_controllers(SDL_GameController*& port1, SDL_GameController*& port2, int* count) {
    std::lock_guard lock(g_ports_lock);
    Ports& ports = g_ports;
    rebuild_list(ports);
    validate(ports);
    // Requests apply in the order they were queued, each on the result of the one before.
    for (const PortRequest& request : ports.requests) apply(ports, request);
    ports.requests.clear();
    take_free_ports(ports);
    port1 = listed(ports, ports.ids[0]);
    port2 = listed(ports, ports.ids[1]);
    // Capped at 2 because poll_ports compares the count with exactly 2 to see whether there is a
    // second controller.
    if (count != nullptr) *count = static_cast<int>(std::min<std::size_t>(ports.list.size(), 2));
}

std::vector<ListedController> listed_controllers() {
    std::lock_guard lock(g_ports_lock);
    return g_ports.list;
}

void assign_port(std::int32_t instance_id, std::int32_t port) {
    std::lock_guard lock(g_ports_lock);
    g_ports.requests.push_back({0, instance_id, port});
}

void swap_ports() {
    std::lock_guard lock(g_ports_lock);
    g_ports.requests.push_back({1, -1, 0});
}

std::string ctl_ports(std::string_view args) {
    std::istringstream in{std::string(args)};
    std::string word;
    in >> word;
    std::vector<ControllerRow> rows = controller_rows();
    const int n = static_cast<int>(rows.size());
    if (word == "assign") {
        int index = 0;
        int port = 0;
        if (!read_int(in, index) || !read_int(in, port) || index < 0 || (port != 1 && port != 2) ||
            index >= n)
            return "err ports usage: ports assign INDEX 1|2 (INDEX in 0.." + std::to_string(n) + ")";
        // INDEX refers to the rows as last refreshed. It is turned into an instance id here, so
        // the request still means the same controller if the pass below finds the list in another
        // order. Ports are typed as 1 or 2 but stored as 0 or 1.
        assign_port(rows[index].instance_id, port - 1);
    } else if (word == "swap") {
        swap_ports();
    } else if (!word.empty()) {
        return "err ports usage: ports | ports swap | ports assign INDEX 1|2";
    }
    SDL_GameController* port1 = nullptr;
    SDL_GameController* port2 = nullptr;
    // Applies the request just queued without waiting for the next tick; the rows must be
    // refreshed and fetched again afterwards, or the reply would show the old ports.
    assign_controllers(port1, port2);
    refresh_controller_rows(port1, port2);
    rows = controller_rows();
    std::string reply = "ok ports n=" + std::to_string(rows.size());
    for (int port = 1; port <= 2; ++port) {
        const auto row =
            std::find_if(rows.begin(), rows.end(), [port](const ControllerRow& r) { return r.port == port; });
        // The number is the row's index, the same one that "ports assign" takes; a dash marks a
        // port with no controller.
        reply += " p" + std::to_string(port) + "=" +
                 (row == rows.end() ? std::string("-") : std::to_string(row - rows.begin()));
    }
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const ControllerRow& row = rows[j];
        // Blanks separate the reply's fields, so those inside names and held inputs become
        // underscores. A row might read pad0=My_Pad#3:p1:A_+_B, with p0 or another number as the
        // row's port and a dash when nothing is held.
        reply += " pad" + std::to_string(j) + "=" + blanks_to_underscores(row.name) + "#" +
                 std::to_string(row.instance_id) + ":p" + std::to_string(row.port) + ":" +
                 (row.held.empty() ? std::string("-") : blanks_to_underscores(row.held));
    }
    return reply;
}

} // namespace zanth::input
