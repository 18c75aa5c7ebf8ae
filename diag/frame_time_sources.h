// What the frame-time measurement reads of the running program: its clock, the counters the sampler
// watches, the figures the report compares between start and stop, the shader cache's counts and the
// reply line. The program's sources read the real ones; tests inject their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zanth::ftime {

// The counters the sampler stamps a list for whenever they move.
struct SampleCounters {
    bool renderer = false; // the present queue's two are read
    std::uint64_t composited = 0;
    std::uint64_t presented = 0;
    std::uint64_t gfx_tasks = 0;
    std::uint64_t erz = 0;
    std::uint64_t dma = 0;
};

// The renderer's workloads: rendered, their render time in microseconds, and dropped.
struct WorkloadCounters {
    std::uint64_t rendered = 0;
    std::uint64_t render_us = 0;
    std::uint64_t dropped = 0;
};

// Totals and maxima that the report takes at the start and at the stop.
struct RunFigures {
    // Walk count, walk ns, walk max ns, hook ns, cpu ns, cpu max ns of the transform ids; taking them
    // starts their maxima over.
    std::array<std::uint64_t, 6> ids{};
    std::uint64_t erz_count = 0;
    std::uint64_t erz_ns = 0;
    std::uint64_t erz_max_ns = 0;
    std::uint64_t dma_ns = 0;
    std::uint64_t mem_bytes = 0; // guest memset and memcpy
    std::uint64_t dd_hook_ns = 0;
    std::uint64_t dd_hook_calls = 0;
    std::uint64_t dd_hook_max_ns = 0;
    std::uint64_t dd_task_ns = 0;
    std::uint64_t dd_task_max_ns = 0;
    std::uint64_t gfx_tasks = 0;
};

struct ShaderFigures {
    std::size_t submitted = 0;
    std::size_t compiled = 0;
    std::size_t queued = 0;
    std::uint32_t threads = 0;
};

struct Sources {
    std::function<std::uint64_t()> now_ns;
    std::function<void()> pause; // the sampler's wait between samples
    // With `renderer` false the present queue is left unread.
    std::function<SampleCounters(bool renderer)> counters;
    // The renderer's workload counters; left empty, no workload spans are made.
    std::function<WorkloadCounters()> workloads;
    std::function<RunFigures()> take_figures;
    // Starts the largest unpack and the two largest draw-distance times over at 0.
    std::function<void()> reset_maxima;
    std::function<const char*()> ids_clock_name;
    // Null before the renderer and its shader cache are up.
    std::function<std::optional<ShaderFigures>()> shaders;
    std::function<void(const std::string&)> reply;
};

// The running program's.
Sources program_sources();

} // namespace zanth::ftime
