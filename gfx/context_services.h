// What the renderer context needs of the menus and the diagnostics, which sit above it: the program
// hands these calls over before the runtime starts. An empty slot is skipped, so without them (tests,
// tools) the context calls nothing of either.
#pragma once

#include <cstdint>

namespace Lumara {
class Application;
} // namespace Lumara

namespace zanth::gfx {

struct ContextServices {
    // The menus' render hooks, registered before the renderer is set up.
    void (*install_render_hooks)() = nullptr;
    // Whether the menu or the first-run hint is on screen, asked at each screen update: while it is,
    // the present queue keeps presenting when the game shows no new frame.
    bool (*ui_owns_input)() = nullptr;
    // The display-list tracer, told of each graphics task before the renderer parses it: (RDRAM, task
    // number from 0, microcode text address, display-list address, data size).
    void (*trace_task)(std::uint8_t* rdram, std::uint32_t task, std::uint32_t ucode, std::uint32_t list,
                       std::uint32_t size) = nullptr;
    // The display-list canary: whether it runs, its snapshot before a task and its check after.
    bool (*canary_enabled)() = nullptr;
    void (*canary_snapshot)(std::uint8_t* rdram, std::uint32_t list) = nullptr;
    void (*canary_check)(std::uint8_t* rdram, std::uint64_t task) = nullptr;
    // The latency measurement's view of the renderer, given once setup succeeded.
    void (*set_latency_application)(Lumara::Application* application) = nullptr;
    // Offers a presented frame to the latency measurement first: (B, G, R, A pixels, width, height, row
    // pitch in bytes, present number); true when the measurement used it and nothing else may.
    bool (*latency_capture)(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                            std::uint32_t pitch, std::uint64_t frame) = nullptr;
    // The console's "dltrace": the tracer traces the graphics tasks numbered start to start + count - 1.
    void (*arm_trace)(std::int32_t start, std::int32_t count) = nullptr;
    // Whether a ride holds the game for a capture (the console's "pcapfence" waits only then).
    bool (*ride_holding)() = nullptr;
};

// Set once by the program before the runtime starts.
void set_context_services(const ContextServices& services);
const ContextServices& context_services();

} // namespace zanth::gfx
