// One video-interface update: the frame count the status lines and the console read, the frames dumped
// for the options, the console's shots, waits and "edges" captures, whether presenting is on, whether the
// menus need frames presented, and the renderer's screen update.
#include "gfx/console_link.h"
#include "gfx/context_services.h"
#include "gfx/lumara_context.h"
#include "gfx/present_capture.h"
#include "gfx/vi_frame.h"
#include "host/frame_time.h"
#include "host/launch_options.h"
#include "host/stats.h"
#include "lumara/app/application.h"
#include "lumara/dl/state.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/shared_frame_resources.h"
#include "runtime/vi_registers.h"

#include <cstdio>
#include <mutex>

namespace {

// The renderer's scale and swap chain, and the graphics tasks and dummy frames counted against the
// workloads the renderer was handed: all run on this thread, so they agree when every task ended in a
// full sync.
void print_renderer_lines(Lumara::Application& application) {
    Lumara::SharedFrameResources& shared = *application.sharedResources;
    {
        std::lock_guard lock(shared.settingsMutex);
        std::printf("[lumara] resolutionScale %.3f x %.3f swapchain %ux%u aspect mode %d target %.3f\n",
                    static_cast<double>(shared.resolutionScale[0]), static_cast<double>(shared.resolutionScale[1]),
                    shared.swapChainWidth, shared.swapChainHeight,
                    static_cast<int>(shared.userConfiguration.aspectRatio), shared.userConfiguration.aspectTarget);
    }
    std::printf("[zanth] renderer: gfx_tasks=%llu dummy=%llu workloads=%llu\n",
                static_cast<unsigned long long>(zanth::stats().gfx_tasks.load()),
                static_cast<unsigned long long>(zanth::stats().dummy.load()),
                static_cast<unsigned long long>(application.state->workloadCounter));
    std::fflush(stdout);
}

} // namespace

void ZanthLumaraContext::update_screen() {
    const std::uint64_t start = zanth::ftime::now_ns();
    zanth::Stats& stats = zanth::stats();
    const std::uint32_t origin = drovik::renderer::current_vi_registers()->origin;
    const bool new_frame = origin != last_origin_;
    if (new_frame) {
        last_origin_ = origin;
        const std::uint64_t frame = stats.game_frames.fetch_add(1);
        const zanth::LaunchOptions& options = zanth::launch_options();
        if (!options.dump_dir.empty() &&
            zanth::capture::vi_dump_due(frame, options.lumara_dump_every, options.lumara_dump_frames)) {
            dump_vi_frame(frame, {});
        }
    }

    const zanth::gfx::ConsoleLink* console = zanth::gfx::console_link();
    const std::uint64_t frames = stats.game_frames.load();
    if (console != nullptr && frames != 0) {
        const std::string shot = console->take_shot_request(new_frame);
        if (!shot.empty()) dump_vi_frame(frames - 1, shot);
        if (new_frame) console->complete_wait(frames - 1);
        if (capture_ != nullptr) capture_->force_while_edges_pending();
    }

    const bool present_enabled = stats.window_visible.load() != 0 || zanth::launch_options().always_present;

    if (application_ != nullptr && application_->presentQueue != nullptr) {
        application_->presentQueue->presentToWindow.exchange(present_enabled);
        const auto owns_input = zanth::gfx::context_services().ui_owns_input;
        application_->presentQueue->setUIPresent(owns_input != nullptr && owns_input());
    }
    if (application_ != nullptr) application_->updateScreen();
    if (!present_enabled) stats.skipped_presents.fetch_add(1);

    const std::uint64_t calls = stats.vi.load();
    if (zanth::launch_options().verbose && calls % 60 == 0 && application_ != nullptr &&
        application_->sharedResources != nullptr) {
        print_renderer_lines(*application_);
    }
    if (application_ != nullptr && application_->presentQueue != nullptr) {
        stats.presented_total.store(application_->presentQueue->publishedCount());
        stats.window_presents.store(application_->presentQueue->framesPresented.load());
    }
    stats.vi.fetch_add(1);

    const std::uint64_t elapsed_us = (zanth::ftime::now_ns() - start) / 1000;
    stats.update_screen_us.fetch_add(elapsed_us);
    zanth::raise_to(stats.update_screen_max_us, elapsed_us);
    zanth::ftime::record_span("update_screen", start);
}
