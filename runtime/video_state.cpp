/*
 * Keeps two video states and turns the pending one into register values. Setters called for the
 * game edit the next state under the events mutex; at a retrace the video thread, holding that
 * mutex once for the whole step, latches registers from the next state and then presents it. The
 * functions ending in _locked take no lock themselves, which is what lets the latch and the flip
 * happen without a setter slipping in between.
 */
#include "runtime/video_state.h"

#include "runtime/events.h"
#include "runtime/guest_memory.h"
#include "runtime/virtual_to_physical.h"

#include <array>
#include <cstring>
#include <mutex>

namespace drovik::vi {

namespace {

// One slot is current and the other next; current_index is 0 or 1 and says which, so flipping it
// swaps the roles.
std::array<VideoState, 2> states{};
int current_index = 0;

constexpr std::array<std::uint32_t, mode_record::size / 4> built_in_words = [] {
    std::array<std::uint32_t, mode_record::size / 4> words{};
    words[0] = 2u << 24; // the type byte leads the record
    words[mode_record::control / 4] = built_in_control;
    words[mode_record::width / 4] = 320;
    words[mode_record::burst / 4] = 0x03E5'2239;
    words[mode_record::v_sync / 4] = 525;
    words[mode_record::h_sync / 4] = 0x0C15;
    words[mode_record::leap / 4] = 0x0C15'0C15;
    words[mode_record::h_start / 4] = 0x006C'02EC;
    words[mode_record::x_scale / 4] = 0x200;
    words[mode_record::v_current / 4] = 0;
    // Both fields get the same five words: origin, y scale, v start, v burst and v intr. They fill
    // word indexes 10 to 14 and 15 to 19, which ends the 0x50-byte record. The origin of 640 is
    // one line of 320 pixels at 2 bytes each.
    for (std::uint32_t field = 0; field < 2; ++field) {
        const std::uint32_t base = (mode_record::origin + field * 0x14) / 4;
        words[base + 0] = 640;
        words[base + 1] = 0x400;
        words[base + 2] = 0x0025'01FF;
        words[base + 3] = 0x000E'0204;
        words[base + 4] = 2;
    }
    return words;
}();

VideoState& next_state() {
    return states[static_cast<std::size_t>(1 - current_index)];
}

} // namespace

// Reads the word in host byte order, as built_in_words stores it; memcpy avoids any alignment or
// aliasing demand on the pointer.
std::uint32_t mode_word(const std::uint8_t* mode, std::uint32_t offset) {
    std::uint32_t word;
    std::memcpy(&word, mode + offset, sizeof word);
    return word;
}

const std::uint8_t* built_in_mode() {
    return reinterpret_cast<const std::uint8_t*>(built_in_words.data());
}

// Starts from the previous registers, so v_current, which is not assigned here, carries over. With
// a physical frame buffer of 0x10'0000 and a mode origin of 640, origin latches as 0x10'0280; the
// y-scale-off flag drops that offset and zeroes y_scale. The black flag zeroes h_start alone.
ViRegisters latch_registers(const VideoState& next, const ViRegisters& previous) {
    if (next.mode == nullptr) {
        return previous;
    }
    const std::uint8_t* mode = next.mode;
    const bool y_scale_off = (next.flags & flag_y_scale_off) != 0;
    ViRegisters latched = previous;
    latched.status = next.control;
    latched.origin =
        virtual_to_physical(next.frame_buffer) + (y_scale_off ? 0 : mode_word(mode, mode_record::origin));
    latched.width = mode_word(mode, mode_record::width);
    latched.burst = mode_word(mode, mode_record::burst);
    latched.v_sync = mode_word(mode, mode_record::v_sync);
    latched.h_sync = mode_word(mode, mode_record::h_sync);
    latched.leap = mode_word(mode, mode_record::leap);
    latched.x_scale = mode_word(mode, mode_record::x_scale);
    latched.h_start = (next.flags & flag_black) != 0 ? 0 : mode_word(mode, mode_record::h_start);
    latched.v_start = mode_word(mode, mode_record::v_start);
    latched.v_burst = mode_word(mode, mode_record::v_burst);
    latched.v_intr = mode_word(mode, mode_record::v_intr);
    latched.y_scale = y_scale_off ? 0 : mode_word(mode, mode_record::y_scale);
    return latched;
}

// Feature bits come in set and clear pairs applied in order, so when both bits of a pair are given
// the later one wins: features 0x03 leave control bit 0x08 clear. Bit 0x40 turns 0x311E into
// 0x1301E; 0x80 then clears 0x10000 and takes the 0x300 bits back from the mode's control, giving
// 0x311E again if that was the mode's word.
std::uint32_t apply_special_features(std::uint32_t control, std::uint32_t features,
                                     std::uint32_t mode_control) {
    if (features & 0x01) control |= 0x08;
    if (features & 0x02) control &= ~0x08u;
    if (features & 0x04) control |= 0x04;
    if (features & 0x08) control &= ~0x04u;
    if (features & 0x10) control |= 0x10;
    if (features & 0x20) control &= ~0x10u;
    if (features & 0x40) control = (control & ~0x10300u) | 0x10000u;
    if (features & 0x80) control = (control & ~0x10000u) | (mode_control & 0x300u);
    return control;
}

void set_frame_buffer(std::uint32_t address) {
    std::lock_guard lock(events::events_mutex());
    next_state().frame_buffer = address;
}

// Replaces the whole control word, so earlier special features are lost and must be set again
// after a mode change. The other mode words are read through the pointer at each latch, so the
// guest record must stay intact while it is in use.
void set_mode(std::uint8_t* rdram, std::uint32_t mode_address) {
    std::lock_guard lock(events::events_mutex());
    VideoState& next = next_state();
    next.mode = rdram + vexil::guest::offset(mode_address);
    next.control = mode_word(next.mode, mode_record::control);
}

void set_special_features(std::uint32_t features) {
    std::lock_guard lock(events::events_mutex());
    VideoState& next = next_state();
    // Before any mode is set there is no mode control word to restore from: it reads as 0.
    const std::uint32_t mode_control = next.mode != nullptr ? mode_word(next.mode, mode_record::control) : 0;
    next.control = apply_special_features(next.control, features, mode_control);
}

void set_black(bool on) {
    std::lock_guard lock(events::events_mutex());
    VideoState& next = next_state();
    next.flags = on ? next.flags | flag_black : next.flags & ~flag_black;
}

void set_y_scale_off(bool on) {
    std::lock_guard lock(events::events_mutex());
    VideoState& next = next_state();
    next.flags = on ? next.flags | flag_y_scale_off : next.flags & ~flag_y_scale_off;
}

std::uint32_t current_frame_buffer() {
    std::lock_guard lock(events::events_mutex());
    return current_state_locked().frame_buffer;
}

std::uint32_t next_frame_buffer() {
    std::lock_guard lock(events::events_mutex());
    return next_state().frame_buffer;
}

VideoState& next_state_locked() {
    return next_state();
}

const VideoState& current_state_locked() {
    return states[static_cast<std::size_t>(current_index)];
}

// The copy has to follow the flip: with index 0, slot 1 becomes current and slot 0 is overwritten
// from it. Settings thus persist until changed, but a reference taken from next_state_locked
// before the call now names the current state.
void present_next_locked() {
    current_index = 1 - current_index;
    next_state() = current_state_locked();
}

} // namespace drovik::vi

namespace drovik::events {

// The video thread reloads its countdown from retrace_count only when it posts, so a new count
// takes hold after the running countdown ends; a count of 2 then posts on every second retrace.
void set_vi_event(std::uint32_t queue, std::uint32_t message, std::uint32_t retrace_count) {
    std::lock_guard lock(events_mutex());
    vi::VideoState& next = vi::next_state_locked();
    next.event_queue = queue;
    next.event_message = message;
    // A count of 0 would count down past zero and never post again.
    next.retrace_count = retrace_count == 0 ? 1 : retrace_count;
}

} // namespace drovik::events
