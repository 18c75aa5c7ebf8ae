/*
 * Holds both ports' states between the main thread's poll and the game's reads. store_pad_states
 * replaces the pair under the pad lock and get_pad_state copies from it under the same lock, so
 * buttons and stick come from one poll. Scripted presses and the stick's D-pad bits go into a
 * read's outputs only; the stored state stays as polled.
 */
#include "input/pad_state.h"

#include "input/input_hooks.h"
#include "input/name_entry.h"
#include "input/scripted_press.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace zanth::input {

namespace {

constexpr std::uint16_t kDpadUp = 0x0800, kDpadDown = 0x0400, kDpadLeft = 0x0200, kDpadRight = 0x0100;

std::mutex g_pad_lock; // the pad lock
PadState g_pads[2] = {{1, 0, 0.0f, 0.0f}, {0, 0, 0.0f, 0.0f}};

std::atomic<std::uint64_t> g_port1_reads{0};
std::atomic<std::uint32_t> g_last_buttons[2] = {0, 0};

// Only adds bits: x 0.6 with y 0.7 gives right and up together.
void stick_as_dpad(std::uint16_t& buttons, float x, float y) {
    if (y >= 0.5f) buttons |= kDpadUp;
    if (y <= -0.5f) buttons |= kDpadDown;
    if (x >= 0.5f) buttons |= kDpadRight;
    if (x <= -0.5f) buttons |= kDpadLeft;
}

} // namespace

void store_pad_states(const PadState& port1, const PadState& port2, void (*with_reads)(std::uint64_t reads)) {
    std::lock_guard lock(g_pad_lock);
    g_pads[0] = port1;
    g_pads[1] = port2;
    // Port-1 reads are counted under this lock too, so a later change in the count means a read
    // has seen the states just stored. The callback must not take the pad lock again, since
    // std::mutex is not recursive.
    if (with_reads != nullptr) with_reads(g_port1_reads.load());
}

std::uint64_t port1_reads() {
    return g_port1_reads.load();
}

bool get_pad_state(int channel, std::uint16_t& buttons, float& x, float& y) {
    buttons = 0;
    x = 0.0f;
    y = 0.0f;
    if (channel < 0 || channel > 1) return false;
    // Asked before the lock is taken, because port_connected locks it itself. The nested call
    // counts as a port-1 read.
    if (channel == 1 && !view_active() && !port_connected(1)) {
        get_pad_state(0, buttons, x, y);
        g_last_buttons[1].store(buttons);
        return true;
    }
    {
        std::unique_lock lock(g_pad_lock);
        const PadState& pad = g_pads[channel];
        if (pad.connected == 0) {
            lock.unlock();
            if (channel == 1) g_last_buttons[1].store(0);
            return false;
        }
        buttons = pad.buttons;
        x = pad.x;
        y = pad.y;
        if (channel == 0) g_port1_reads.fetch_add(1);
    }
    g_last_buttons[channel].store(buttons);
    if (channel == 0) merge_scripted_state(buttons, x, y);
    if (name_entry_active()) stick_as_dpad(buttons, x, y);
    return true;
}

bool port_connected(int channel) {
    if (channel == 0) return true;
    if (channel != 1) return false;
    std::lock_guard lock(g_pad_lock);
    return g_pads[1].connected != 0;
}

std::string stats_line() {
    char text[200];
    std::snprintf(text, sizeof text,
                  "in3d=%d in_control=%d b_dropped=%llu cr_dropped=%llu last=0x%04X last2=0x%04X",
                  view_active() ? 1 : 0, 0, 0ULL, 0ULL, static_cast<unsigned>(g_last_buttons[0].load()),
                  static_cast<unsigned>(g_last_buttons[1].load()));
    return text;
}

} // namespace zanth::input
