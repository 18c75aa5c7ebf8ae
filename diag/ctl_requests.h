// What the control console keeps pending between a command and its later reply: scripted presses, the
// memory watch, the screen shot and the display-list statistics.
#pragma once

#include <cstdint>
#include <string>

namespace zanth::ctl {

// One scripted press of "press", "pressat" or "pressif", acting on reads of the first port.
struct PressRequest {
    std::uint16_t buttons = 0;    // ORed into the pad word while the press holds
    float stick_x = 0.0f;         // written while the press holds; 0 leaves the game's value alone
    float stick_y = 0.0f;         // likewise
    int hold = 3;                 // reads during which it holds (at least 1)
    int gap = 3;                  // further reads during which it keeps the queue without pressing
    std::uint64_t start_read = 0; // does not begin before this read (counted from 1); 0 at once
    std::uint32_t address = 0;    // guest address of a condition word; 0 for none
    std::uint32_t threshold = 0;  // does not begin while that word is below this (unsigned)
    std::string label;            // BUTTONS as typed, repeated in the completion reply
};

// The one pending memory watch.
struct WatchRequest {
    bool armed = false;
    std::uint32_t address = 0;
    std::uint32_t value = 0;
    std::string label; // ADDR=VALUE as typed
};

// The one pending screen shot: its path (empty for none) and the screen updates it has waited
// without a new frame.
struct ShotRequest {
    std::string path;
    int waits = 0;
};

// The display-list statistics collection; it runs while `remaining` is above 0.
struct DlCollection {
    int remaining = 0;
    std::uint64_t tasks = 0;
    std::uint64_t tris_max = 0;
    std::uint64_t tris_total = 0;
    std::uint64_t texrects_max = 0;
    std::uint64_t mtx_max = 0;
};

// The audio counters as the previous "audio" reply left them.
struct AudioMarks {
    std::uint64_t sum_squares = 0;
    std::uint64_t samples = 0;
    std::uint64_t nonsilent_buffers = 0;
    std::uint64_t underruns = 0;
    std::uint64_t starved_frames = 0;
};

} // namespace zanth::ctl
