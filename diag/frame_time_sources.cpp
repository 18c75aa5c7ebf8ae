/*
 * Binds the measurement to the running program by filling a Sources with plain functions and
 * capture-free lambdas over the counters of the host, the renderer and the draw-distance hooks.
 * The values are loaded one by one while other threads may be counting, so a set of them is not
 * one consistent snapshot. The totals read from Stats and HookTiming are left running, which makes
 * a run's share the difference of two readings, whereas maxima cannot be subtracted and have to be
 * started over.
 */
#include "diag/frame_time_sources.h"

#include "diag/ctl_reply.h"
#include "gfx/current_application.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/ids_counters.h"
#include "host/frame_time.h"
#include "host/stats.h"
#include "lumara/app/application.h"
#include "lumara/frame/interpolation_stats.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/shader_cache.h"

#include <chrono>
#include <thread>

namespace zanth::ftime {

namespace {

// `renderer` stays false both when the caller does not want the present queue and when the queue
// is not up yet. The two frame counters are then 0 and must not be taken as readings, while the
// game's counters are filled in either case.
SampleCounters read_counters(bool renderer) {
    SampleCounters counters;
    const Lumara::Application* application = renderer ? gfx::current_application.load() : nullptr;
    if (application != nullptr && application->presentQueue != nullptr) {
        counters.renderer = true;
        counters.composited = application->presentQueue->captureCounter.load();
        counters.presented = application->presentQueue->framesPresented.load();
    }
    const Stats& stats = zanth::stats();
    counters.gfx_tasks = stats.gfx_tasks.load();
    counters.erz = stats.erz.load();
    counters.dma = stats.raw_dma.load();
    return counters;
}

RunFigures take_figures() {
    RunFigures figures;
    // This call has a side effect: it starts the maxima of the ids over, so each call ends the
    // period that the next one reports on.
    figures.ids = hfr::take_render_stats();
    const Stats& stats = zanth::stats();
    figures.erz_count = stats.erz.load();
    figures.erz_ns = stats.erz_ns.load();
    figures.erz_max_ns = stats.erz_ns_max.load();
    figures.dma_ns = stats.dma_ns.load();
    figures.mem_bytes = stats.guest_mem_bytes.load();
    figures.gfx_tasks = stats.gfx_tasks.load();
    const drawdist::HookTiming& timing = drawdist::hook_timing();
    figures.dd_hook_ns = timing.hook_total_ns.load();
    figures.dd_hook_calls = timing.hook_calls.load();
    figures.dd_hook_max_ns = timing.hook_max_ns.load();
    figures.dd_task_ns = timing.budget_total_ns.load();
    figures.dd_task_max_ns = timing.budget_max_ns.load();
    return figures;
}

// Covers the maxima that take_figures() reads without clearing. A maximum left standing from
// before the start would show up in the report of the new run.
void reset_maxima() {
    zanth::stats().erz_ns_max.store(0);
    drawdist::HookTiming& timing = drawdist::hook_timing();
    timing.hook_max_ns.store(0);
    timing.budget_max_ns.store(0);
}

std::optional<ShaderFigures> shader_figures() {
    const Lumara::Application* application = gfx::current_application.load();
    // Checks the application before its cache, as either may still be absent.
    if (application == nullptr || application->shaderCache == nullptr) return std::nullopt;
    const Lumara::ShaderCache& cache = *application->shaderCache;
    ShaderFigures figures;
    figures.submitted = cache.submittedCount();
    figures.compiled = cache.compiledCount();
    figures.queued = cache.pendingCount();
    figures.threads = cache.threadCount();
    return figures;
}

} // namespace

Sources program_sources() {
    Sources sources;
    sources.now_ns = &now_ns;
    // Bounds the sampler to about 5000 samples per second, and a stamp can be late by the length
    // of this wait or more.
    sources.pause = [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); };
    sources.counters = &read_counters;
    sources.workloads = [] {
        const Lumara::InterpolationStats& stats = Lumara::interpolationStats();
        return WorkloadCounters{stats.workloads.load(), stats.totalRenderMicroseconds.load(),
                                stats.droppedFrames.load()};
    };
    sources.take_figures = &take_figures;
    sources.reset_maxima = &reset_maxima;
    sources.ids_clock_name = &hfr::ids_clock_name;
    sources.shaders = &shader_figures;
    sources.reply = &ctl::reply_string;
    return sources;
}

} // namespace zanth::ftime
