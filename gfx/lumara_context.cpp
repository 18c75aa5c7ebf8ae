/*
 * Creates the renderer application, keeps its configuration in step with the graphics options and
 * ends it again. Creation fills the configuration, installs the hooks and runs setup, and only a
 * successful setup goes on to publish the application through the shared pointer that other code
 * reads. Later option changes pass through update_config, which compares them with a shared record
 * of what was last applied. After a failed setup the context still exists but owns no application,
 * so the methods here that use it test for null first.
 */
#include "gfx/lumara_context.h"

#include "gfx/context_services.h"
#include "gfx/current_application.h"
#include "gfx/graphics_options.h"
#include "gfx/lumara_api.h"
#include "gfx/lumara_config.h"
#include "gfx/lumara_core.h"
#include "gfx/texture_packs.h"
#include "host/launch_options.h"
#include "host/settings.h"
#include "host/stats.h"
#include "lumara/app/application.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/state.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/shared_frame_resources.h"
#include "lumara/textures/texture_cache.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

const char* refresh_name(Lumara::UserConfiguration::RefreshRate rate) {
    switch (rate) {
    case Lumara::UserConfiguration::RefreshRate::Original: return "original";
    case Lumara::UserConfiguration::RefreshRate::Display: return "display";
    default: return "manual";
    }
}

// The count the targets were made with, which a device without custom sample positions or without the
// chosen count for the target formats lowers; the menu shows it, the log says so when it is lower.
void report_effective_msaa(const Lumara::Application& application, bool verbose) {
    const std::uint32_t samples = application.multisampling.sampleCount;
    // One sample means no multisampling and is stored as 0. With 8 chosen and 4 made, 4 is stored
    // and the line is printed even without verbose; with multisampling off, 1 is not below 0 and
    // nothing is printed.
    zanth::gfxopts::effective_msaa.store(samples < 2 ? 0 : static_cast<std::int32_t>(samples));
    if (verbose || static_cast<std::int32_t>(samples) < zanth::gfxopts::msaa) {
        std::printf("[zanth] gfx effective: msaa=%u refresh=%s\n", samples,
                    refresh_name(application.userConfig.refreshRate));
        std::fflush(stdout);
    }
}

} // namespace

ZanthLumaraContext::ZanthLumaraContext(std::uint8_t* rdram) : rdram_(rdram) {}

ZanthLumaraContext::~ZanthLumaraContext() {
    // Alt+Enter must not reach an application that is going away.
    Lumara::Application* expected = application_.get();
    // Cleared only while it still points to this application, so a pointer published by another
    // context survives. This body runs before the members are destroyed, so the pointer is gone
    // before the application is.
    zanth::gfx::current_application.compare_exchange_strong(expected, nullptr);
}

void ZanthLumaraContext::create(std::unique_ptr<drovik::renderer::RendererContext>& out, std::uint8_t* rdram,
                                drovik::WindowHandle window, bool developer_mode) {
    // The constructor is private, which std::make_unique cannot reach.
    std::unique_ptr<ZanthLumaraContext> context(new ZanthLumaraContext(rdram));

    Lumara::ApplicationConfiguration configuration;
    configuration.appId = "lumara";
    configuration.useDefaultUserPath = true;
    configuration.useConfigurationFile = false;
    context->application_ = std::make_unique<Lumara::Application>(
        zanth::gfx::make_application_core(rdram, window.window), configuration);
    Lumara::Application& application = *context->application_;

    application.userConfig.developerMode = developer_mode || zanth::launch_options().developer;
    application.userConfig.graphicsAPI = zanth::gfx::graphics_api_of_option(zanth::launch_options().api);
    application.userConfig.displayBuffering = Lumara::UserConfiguration::DisplayBuffering::Triple;
    application.enhancementConfig.presentationMode = Lumara::EnhancementConfiguration::PresentationMode::PresentEarly;
    // The configuration has to be complete before setup, which creates the device from it; the API
    // choice and the sample count are among the fields filled above and here.
    zanth::gfx::build_lumara_config(application.userConfig);
    if (const auto install = zanth::gfx::context_services().install_render_hooks) install();

    const std::uint32_t raw = application.setup(window.thread_id);
    // Both values are recorded before the failure branch below, because the chosen API can no
    // longer be asked for once the application is released.
    context->setup_result = zanth::gfx::map_setup_result(static_cast<std::int32_t>(raw));
    context->chosen_api = zanth::gfx::map_graphics_api(application.chosenGraphicsAPI());
    const bool verbose = zanth::launch_options().verbose;
    if (raw != 0 || verbose) {
        std::printf("[zanth] Lumara setup result=%d chosen API=%s\n", static_cast<int>(raw),
                    zanth::gfx::api_name(application.chosenGraphicsAPI()));
        std::fflush(stdout);
    }
    if (context->setup_result != 0) {
        // Releasing the application is what makes valid() answer false. The context is still
        // handed out, so the caller can read the setup result and the chosen API from it.
        context->application_.reset();
        out = std::move(context);
        return;
    }

    zanth::gfx::current_rdram.store(application.core.RDRAM);
    const zanth::LaunchOptions& options = zanth::launch_options();
    // A negative option would wrap in the unsigned cast, -1 becoming 4294967295, so it is raised
    // to 0 first.
    application.presentQueue->captureWidth.exchange(static_cast<std::uint32_t>(std::max(0, options.present_width)));
    application.presentQueue->captureHeight.exchange(
        static_cast<std::uint32_t>(std::max(0, options.present_height)));
    context->setup_present_capture();
    if (!options.texture_packs.empty()) {
        zanth::gfx::load_texture_packs(*application.textureCache, options.texture_packs);
    }
    // Periodic dumps need both a folder and a positive interval; otherwise the queue's interval is
    // left alone.
    if (!options.dump_dir.empty() && options.present_dump_every > 0) {
        application.presentQueue->captureInterval.exchange(options.present_dump_every);
    }
    if (const auto set_application = zanth::gfx::context_services().set_latency_application) {
        set_application(&application);
    }
    report_effective_msaa(application, verbose);
    // Published only now, after the capture callback, texture packs and latency service are in
    // place, so a reader of the pointer does not meet a half-prepared application.
    zanth::gfx::current_application.exchange(&application);
    // The options built into the configuration above count as applied. Without this record the
    // first update_config would compare against older values and could ask for a needless rebuild
    // of the render targets.
    zanth::gfx::last_applied_options = zanth::gfx::AppliedOptions::current();
    zanth::gfx::follow_fullscreen_option(application);
    out = std::move(context);
}

bool ZanthLumaraContext::valid() {
    return application_ != nullptr;
}

bool ZanthLumaraContext::update_config(const drovik::renderer::GraphicsConfig& applied,
                                       const drovik::renderer::GraphicsConfig& fresh) {
    const bool reapply = zanth::settings::take_refresh_request();
    zanth::gfx::AppliedOptions& last = zanth::gfx::last_applied_options;
    const zanth::gfx::AppliedOptions now = zanth::gfx::AppliedOptions::current();
    const zanth::gfx::ConfigUpdate update = zanth::gfx::plan_config_update(applied, fresh, reapply, last, now);
    // Returning here leaves `last` untouched, so an option change that was not handed over still
    // shows as a difference in a later call.
    if (!update.apply || application_ == nullptr) return false;
    zanth::gfx::follow_fullscreen_option(*application_);
    zanth::gfx::build_lumara_config(application_->userConfig);
    // Works from userConfig, so the rebuild of that configuration has to come first.
    application_->updateUserConfig(update.size_changed);
    if (update.msaa_changed) {
        application_->updateMultisampling();
        // The sample count is read after updateMultisampling, since before it the count would
        // still be that of the old targets.
        report_effective_msaa(*application_, zanth::launch_options().verbose);
    }
    // `last` refers to the shared record, so this assignment is what the next call compares with.
    // Doing it earlier would also change the values the plan is made from.
    last = now;
    return true;
}

void ZanthLumaraContext::enable_present_early() {
    if (application_ == nullptr) return;
    application_->enhancementConfig.presentationMode = Lumara::EnhancementConfiguration::PresentationMode::PresentEarly;
    application_->updateEnhancementConfig();
}

void ZanthLumaraContext::send_dummy_workload(std::uint32_t frame_buffer) {
    // Counted before the null test, so the number includes requests that drew nothing.
    zanth::stats().dummy.fetch_add(1, std::memory_order_relaxed);
    if (application_ == nullptr) return;
    Lumara::State& state = *application_->state;
    state.beginDisplayListTimer();
    // The fill uses the colour image, mode and colour current when it is issued, so all three are
    // set before fillRect. The full sync then closes the work inside the timed span.
    state.rdp->setColorImage(0, 2, 320, frame_buffer);
    state.rdp->setOtherMode(0x00382C30, 0);
    state.rdp->setFillColor(0);
    // 320 x 240 pixels in 10.2 fixed point.
    state.rdp->fillRect(0, 0, 1280, 960);
    state.fullSync();
    state.endDisplayListTimer();
}

void ZanthLumaraContext::shutdown() {
    // The application is ended but still owned, so valid() stays true until the context is
    // destroyed.
    if (application_ != nullptr) application_->end();
}

std::uint32_t ZanthLumaraContext::get_display_framerate() {
    if (application_ == nullptr || application_->sharedResources == nullptr) return 0;
    // The rate is shared with the renderer and is read under the renderer's own settings mutex.
    // The 0 returned above means that no rate is available.
    std::lock_guard lock(application_->sharedResources->settingsMutex);
    return application_->sharedResources->displayRefreshRate;
}

float ZanthLumaraContext::get_resolution_scale() {
    // A constant: the resolution option does not change it.
    return 1.0f;
}
