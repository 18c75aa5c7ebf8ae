// Stand-in until the renderer lands: the context accepts every operation, counts graphics tasks, dummy
// frames and game frames into the run statistics, and draws nothing. It says so when it is created. The
// console's shots and waits are served as the real context will serve them. It has no present capture, so
// the console's "edges" measurement never runs and its request stays pending; nor does it trace graphics
// tasks, so "dl" and "dump" stay pending too.
#include "gfx/lumara_context.h"

#include "gfx/console_link.h"
#include "host/stats.h"
#include "runtime/vi_registers.h"

#include <cstdio>

namespace {
constexpr std::uint32_t display_refresh_rate = 60;
} // namespace

void ZanthLumaraContext::create(std::unique_ptr<drovik::renderer::RendererContext>& out, std::uint8_t* rdram,
                                drovik::WindowHandle, bool) {
    std::printf("[lumara] stand-in renderer: graphics tasks are counted, nothing is drawn\n");
    std::fflush(stdout);
    out.reset(new ZanthLumaraContext(rdram));
}

bool ZanthLumaraContext::valid() {
    return true;
}

bool ZanthLumaraContext::update_config(const drovik::renderer::GraphicsConfig& applied,
                                       const drovik::renderer::GraphicsConfig& fresh) {
    return !(applied == fresh);
}

void ZanthLumaraContext::enable_present_early() {}

void ZanthLumaraContext::send_dl(const OSTask*) {
    zanth::stats().gfx_tasks.fetch_add(1, std::memory_order_relaxed);
}

void ZanthLumaraContext::send_dummy_workload(std::uint32_t) {
    zanth::stats().dummy.fetch_add(1, std::memory_order_relaxed);
}

void ZanthLumaraContext::update_screen() {
    const std::uint32_t origin = drovik::renderer::current_vi_registers()->origin;
    const bool new_frame = origin != last_origin_;
    if (new_frame) {
        last_origin_ = origin;
        zanth::stats().game_frames.fetch_add(1, std::memory_order_relaxed);
    }
    const zanth::gfx::ConsoleLink* console = zanth::gfx::console_link();
    const std::uint64_t frames = zanth::stats().game_frames.load(std::memory_order_relaxed);
    if (console == nullptr || frames == 0) return;
    const std::string shot = console->take_shot_request(new_frame);
    if (!shot.empty()) dump_vi_frame(frames - 1, shot);
    if (new_frame) console->complete_wait(frames - 1);
}

void ZanthLumaraContext::shutdown() {}

std::uint32_t ZanthLumaraContext::get_display_framerate() {
    return display_refresh_rate;
}

float ZanthLumaraContext::get_resolution_scale() {
    return 1.0f;
}
