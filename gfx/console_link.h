// The control console as the renderer context reaches it: the console sits above the renderer, so the
// program hands these calls over when it starts the console. Without them (no "--control") the context
// calls nothing of the console.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace zanth::gfx {

struct ConsoleLink {
    // The pending "shot" path, handed out once (empty when none is due); `new_frame` tells whether this
    // screen update counted a new frame.
    std::string (*take_shot_request)(bool new_frame) = nullptr;
    // The answer to a shot: the frame index, the image size and its mean level (0 to 255).
    void (*reply_shot)(const std::string& path, std::uint64_t frame, int width, int height,
                       double mean) = nullptr;
    // A new frame with this 0-based index was counted: completes a pending "wait".
    void (*complete_wait)(std::uint64_t frame) = nullptr;
    // Writes one reply line of the console ("ok ..." or "err ...").
    void (*reply)(const std::string& text) = nullptr;
    // The "edges" measurement's frames to go, counted down by the present capture, and the folder its
    // images go to (empty for none). Both may be left out together: no measurement is then made.
    std::atomic<int>& (*edges_countdown)() = nullptr;
    std::string (*edges_folder)() = nullptr;
};

// Set once by the program before the runtime starts; every call must be given.
void set_console_link(const ConsoleLink& link);

// The link, or null while the console is off.
const ConsoleLink* console_link();

} // namespace zanth::gfx
