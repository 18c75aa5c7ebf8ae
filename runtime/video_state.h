// The video state the game sets through the osVi replacements. Two records: the current one, shown at
// the last retrace, and the next one, which the replacements edit and the video thread latches at the
// next retrace. Both are guarded by the events mutex.
#pragma once

#include "runtime/vi_registers.h"

#include <cstdint>

namespace drovik::vi {

struct VideoState {
    // The video-mode record (in guest memory, or the built-in one); null until a mode is set.
    const std::uint8_t* mode = nullptr;
    std::uint32_t frame_buffer = 0;
    std::uint32_t event_queue = 0;
    std::uint32_t event_message = 0;
    std::uint32_t flags = 0;
    std::uint32_t control = 0;
    // Post the retrace message every this many retraces.
    std::uint32_t retrace_count = 1;
};

inline constexpr std::uint32_t flag_black = 0x20;
inline constexpr std::uint32_t flag_y_scale_off = 0x40;

// Byte offsets of the words of a video-mode record that the latch reads (first field's set only).
namespace mode_record {
inline constexpr std::uint32_t control = 0x04;
inline constexpr std::uint32_t width = 0x08;
inline constexpr std::uint32_t burst = 0x0C;
inline constexpr std::uint32_t v_sync = 0x10;
inline constexpr std::uint32_t h_sync = 0x14;
inline constexpr std::uint32_t leap = 0x18;
inline constexpr std::uint32_t h_start = 0x1C;
inline constexpr std::uint32_t x_scale = 0x20;
inline constexpr std::uint32_t v_current = 0x24;
inline constexpr std::uint32_t origin = 0x28;
inline constexpr std::uint32_t y_scale = 0x2C;
inline constexpr std::uint32_t v_start = 0x30;
inline constexpr std::uint32_t v_burst = 0x34;
inline constexpr std::uint32_t v_intr = 0x38;
inline constexpr std::uint32_t size = 0x50;
} // namespace mode_record

std::uint32_t mode_word(const std::uint8_t* mode, std::uint32_t offset);

// The mode shown while no game runs (320 pixels wide, 16-bit).
const std::uint8_t* built_in_mode();
inline constexpr std::uint32_t built_in_control = 0x311E;

// The registers a retrace latches from the next state; without a mode the previous ones stay.
ViRegisters latch_registers(const VideoState& next, const ViRegisters& previous);
// osViSetSpecialFeatures on a control word; `mode_control` is the mode's own control word.
std::uint32_t apply_special_features(std::uint32_t control, std::uint32_t features,
                                     std::uint32_t mode_control);

// The osVi replacements, on the next state.
void set_frame_buffer(std::uint32_t address);
void set_mode(std::uint8_t* rdram, std::uint32_t mode_address);
void set_special_features(std::uint32_t features);
void set_black(bool on);
void set_y_scale_off(bool on);
std::uint32_t current_frame_buffer();
std::uint32_t next_frame_buffer();

// For the video thread; the caller holds the events mutex.
VideoState& next_state_locked();
const VideoState& current_state_locked();
// The next state becomes current, and the next one starts as a copy of it.
void present_next_locked();

} // namespace drovik::vi

namespace drovik::events {
// osViSetEvent; a retrace count of 0 counts as 1.
void set_vi_event(std::uint32_t queue, std::uint32_t message, std::uint32_t retrace_count);
} // namespace drovik::events
