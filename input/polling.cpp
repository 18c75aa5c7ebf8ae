/*
 * Turns keyboard and controller input into the two stored pad states, once per tick. handle_event
 * latches key presses as they arrive, and poll_ports adds them to the live keyboard when read_port
 * evaluates the bindings. The latches belong to the main thread, whereas rumble requests arrive
 * through atomics and are sent at the end of update_frame.
 */
#include "input/polling.h"

#include "host/launch_options.h"
#include "input/binding_state.h"
#include "input/controller_rows.h"
#include "input/devices.h"
#include "input/input_hooks.h"
#include "input/pad_state.h"
#include "input/ports.h"
#include "input/scripted_press.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

namespace zanth::input {

namespace {

constexpr int kLatchCount = 512;
constexpr int kButtonInputs = 14; // inputs 0 to 13 press console buttons
constexpr int kStickLeft = 14, kStickRight = 15, kStickUp = 16, kStickDown = 17;
constexpr float kDeadZone = 0.15f;
constexpr float kLiveRange = 0.85f;
constexpr float kKeyDiagonal = 0.7071f;
constexpr int kLastButton = 20;
constexpr Uint16 kRumbleStrength = 0xC000;
constexpr Uint32 kRumbleMs = 10'000;

// Key latches, so that a key tapped between two polls still reaches the game. Main thread only: key
// events and polls set and clear them; the merge into the held latches happens under the pad lock.
struct Latches {
    // Pressed since the last poll stored its states.
    std::array<Uint8, kLatchCount> fresh{};
    // Already part of a stored state, but perhaps not read by the game yet.
    std::array<Uint8, kLatchCount> held{};
    bool fresh_pending = false;
    bool held_pending = false;
    // Port 1's read count when the held latches were stored. If it was 40, the keys stay down in
    // every poll until the count differs from 40.
    std::uint64_t held_at_reads = 0;
};
Latches g_latches;

std::atomic<std::uint8_t> g_rumble_requested[2] = {0, 0};
std::uint8_t g_rumble_sent[2] = {0, 0}; // main thread

// Runs as the callback of store_pad_states, when the new state is in place but no read of it can
// have happened. The count it records is therefore the right one to compare against later.
void merge_fresh_latches(std::uint64_t reads) {
    Latches& l = g_latches;
    if (!l.fresh_pending) return;
    for (int i = 0; i < kLatchCount; ++i) l.held[i] = l.held[i] | l.fresh[i];
    l.fresh.fill(0);
    l.fresh_pending = false;
    l.held_pending = true;
    l.held_at_reads = reads;
}

void drop_latches() {
    g_latches.fresh.fill(0);
    g_latches.held.fill(0);
    g_latches.fresh_pending = false;
    g_latches.held_pending = false;
}

void send_rumble(SDL_GameController* const (&controllers)[2]) {
    for (int port = 0; port < 2; ++port) {
        if (controllers[port] == nullptr) continue;
        const std::uint8_t requested = g_rumble_requested[port].load(std::memory_order_relaxed);
        // Only a change is sent, and the sent value is updated only when the port has a
        // controller. A request made while the port is empty therefore goes out once a controller
        // takes it.
        if (requested == g_rumble_sent[port]) continue;
        const Uint16 strength = requested != 0 ? kRumbleStrength : 0;
        SDL_GameControllerRumble(controllers[port], strength, strength, requested != 0 ? kRumbleMs : 0);
        g_rumble_sent[port] = requested;
    }
}

} // namespace

void handle_event(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) {
        // Auto-repeat would latch a held key again and again, and could leave it pressed for a
        // poll after its release.
        if (event.key.repeat != 0 || launch_options().no_keyboard) return;
        const int code = event.key.keysym.scancode;
        // Scancode 0 is SDL's unknown key; the upper bound keeps the index inside the latch
        // arrays.
        if (code < 1 || code >= kLatchCount) return;
        g_latches.fresh[code] = 1;
        g_latches.fresh_pending = true;
        return;
    }
    handle_controller_event(event);
}

void update_frame(double t) {
    update_scripted_state(t);
    poll_ports();
    SDL_GameController* controllers[2] = {nullptr, nullptr};
    assign_controllers(controllers[0], controllers[1]);
    send_rumble(controllers);
}

void poll_ports() {
    SDL_GameController* port1 = nullptr;
    SDL_GameController* port2 = nullptr;
    int count = 0;
    assign_controllers(port1, port2, &count);
    refresh_controller_rows(port1, port2);
    const bool menus_open = menus_open_now();
    Latches& l = g_latches;
    // Must run before read_port, or a tap the game has already read would go into one more state.
    if (l.held_pending && port1_reads() != l.held_at_reads) {
        l.held.fill(0);
        l.held_pending = false;
    }
    // Keys pressed in the menus must not reach the game once they close.
    if (menus_open) drop_latches();
    PadState pads[2];
    pads[0].connected = 1;
    // A second listed controller connects port 2 even before it has taken the port. read_port then
    // gets a null controller and yields a neutral state.
    pads[1].connected = port2 != nullptr || count == 2 ? 1 : 0;
    if (!menus_open) {
        read_port(port1, !launch_options().no_keyboard, pads[0].buttons, pads[0].x, pads[0].y);
        if (pads[1].connected != 0) read_port(port2, false, pads[1].buttons, pads[1].x, pads[1].y);
    }
    store_pad_states(pads[0], pads[1], &merge_fresh_latches);
}

void read_port(SDL_GameController* controller, bool use_keyboard, std::uint16_t& buttons, float& x,
               float& y) {
    const Uint8* keys = nullptr;
    int key_count = 0;
    std::array<Uint8, kLatchCount> latched;
    if (use_keyboard) {
        keys = SDL_GetKeyboardState(&key_count);
        const Latches& l = g_latches;
        if (l.fresh_pending || l.held_pending) {
            key_count = std::min(key_count, kLatchCount);
            latched.fill(0);
            // A key counts as down if it is held now or was tapped and not yet read, even when it
            // is already up again.
            for (int i = 0; i < key_count; ++i) latched[i] = keys[i] | l.fresh[i] | l.held[i];
            keys = latched.data();
        }
    }
    buttons = 0;
    // Summed apart because only controllers get the dead zone and only keys get the diagonal
    // scaling.
    float key_sum[kInputCount] = {};
    float pad_sum[kInputCount] = {};
    BindingList list;
    for (int input = 0; input < kInputCount; ++input) {
        bindings_of(input, list);
        for (const Binding& binding : list) {
            const bool is_key = binding.type == binding_type::key;
            const float value = is_key ? binding_value(nullptr, keys, key_count, binding)
                                       : binding_value(controller, nullptr, 0, binding);
            (is_key ? key_sum : pad_sum)[input] += value;
            if (input >= kButtonInputs) continue;
            // An axis must be pushed at least halfway to press a button; keys and buttons are
            // either 0 or 1.
            const bool pressed = binding.type == binding_type::axis ? value >= 0.5f : value > 0.0f;
            if (pressed) buttons |= inputs()[input].console_bit;
        }
    }
    // Two bindings for the same direction held together sum to 2; capping at 1 lets a single
    // opposite binding still cancel them.
    const auto capped = [](const float* sums, int input) { return std::min(1.0f, sums[input]); };
    const float pad_x = apply_dead_zone(capped(pad_sum, kStickRight) - capped(pad_sum, kStickLeft));
    const float pad_y = apply_dead_zone(capped(pad_sum, kStickUp) - capped(pad_sum, kStickDown));
    float key_x = capped(key_sum, kStickRight) - capped(key_sum, kStickLeft);
    float key_y = capped(key_sum, kStickUp) - capped(key_sum, kStickDown);
    // Up and right together would give a stick vector of length 1.41; scaling both to 0.7071
    // brings it back to about 1.
    if (key_x != 0.0f && key_y != 0.0f) {
        key_x *= kKeyDiagonal;
        key_y *= kKeyDiagonal;
    }
    x = std::clamp(pad_x + key_x, -1.0f, 1.0f);
    y = std::clamp(pad_y + key_y, -1.0f, 1.0f);
}

float binding_value(SDL_GameController* controller, const Uint8* keys, int key_count,
                    const Binding& binding) {
    switch (binding.type) {
    case binding_type::key:
        return keys != nullptr && binding.code >= 0 && binding.code < key_count && keys[binding.code] != 0
                   ? 1.0f
                   : 0.0f;
    case binding_type::button:
        return controller != nullptr && binding.code >= 0 && binding.code <= kLastButton &&
                       SDL_GameControllerGetButton(controller,
                                                   static_cast<SDL_GameControllerButton>(binding.code)) != 0
                   ? 1.0f
                   : 0.0f;
    case binding_type::axis: {
        // Axis codes are numbered from 1 so that the sign can name the direction. Code -1 is axis
        // 0 towards negative: a raw -16384 becomes -0.5, then 0.5, while a push the other way
        // clamps to 0.
        const int axis = std::abs(binding.code);
        if (controller == nullptr || axis < 1 || axis > 6) return 0.0f;
        float value = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(axis - 1)) *
                      (1.0f / 32768.0f);
        if (binding.code < 0) value = -value;
        return std::clamp(value, 0.0f, 1.0f);
    }
    default:
        return 0.0f;
    }
}

float apply_dead_zone(float v) {
    if (std::fabs(v) < kDeadZone) return 0.0f;
    // Subtracting the dead zone first makes the value start from 0 at its edge instead of jumping
    // to 0.15: 0.575 becomes 0.425 / 0.85 = 0.5, and 1 stays 1.
    return v > 0.0f ? (v - kDeadZone) / kLiveRange : (v + kDeadZone) / kLiveRange;
}

void set_rumble(int channel, bool on) {
    // Relaxed order is enough, as the flag stands alone and no other data is published with it.
    if (channel == 0 || channel == 1)
        g_rumble_requested[channel].store(on ? 1 : 0, std::memory_order_relaxed);
}

} // namespace zanth::input
