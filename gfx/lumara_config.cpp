/*
 * Translates the graphics options into the renderer's configuration and works out how much of the
 * renderer a change touches. The context builds the configuration once before setup. On later
 * changes it first asks for a plan, comparing the options last applied with those in force, and
 * rebuilds the configuration only if the plan says to apply. The last printed summary is kept
 * under a lock, so repeated builds with unchanged options print nothing.
 */
#include "gfx/lumara_config.h"

#include "gfx/graphics_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zanth::gfx {

namespace {

using Config = Lumara::UserConfiguration;

std::mutex summary_lock;
std::string last_summary;

std::int32_t refresh_option() {
    const char* test = std::getenv("ZANTH_TEST_REFRESH");
    if (test == nullptr) return gfxopts::refresh;
    // Only the word "display" yields -1 here. A negative number is raised to 0, and text that is
    // no number also reads as 0, so both select the game's own rate.
    if (std::strcmp(test, "display") == 0) return -1;
    return std::max(0, std::atoi(test));
}

void log_summary_change() {
    const std::string summary = gfxopts::summary();
    std::lock_guard<std::mutex> guard(summary_lock);
    if (summary == last_summary) return;
    std::printf("[zanth] gfx: %s\n", summary.c_str());
    std::fflush(stdout);
    last_summary = summary;
}

} // namespace

void build_lumara_config(Config& config) {
    const float ratio = gfxopts::aspect_ratio_of(gfxopts::aspect);
    if (gfxopts::aspect == "expand") {
        config.aspectRatio = Config::AspectRatio::Expand;
    } else if (ratio > 0.0f) {
        config.aspectRatio = Config::AspectRatio::Manual;
        // The target is written in manual mode only; the other modes leave the number from an
        // earlier build in place.
        config.aspectTarget = static_cast<double>(ratio);
    } else {
        config.aspectRatio = Config::AspectRatio::Original;
    }

    if (gfxopts::hud == "original" || gfxopts::hud == "expand") {
        config.extAspectRatio = Config::AspectRatio::Expand;
    } else if (gfxopts::hud == "16:9") {
        config.extAspectRatio = Config::AspectRatio::Manual;
        config.extAspectTarget = 16.0 / 9.0;
    } else {
        config.extAspectRatio = Config::AspectRatio::Original;
    }

    if (gfxopts::res_scale >= 1) {
        config.resolution = Config::Resolution::Manual;
        config.resolutionMultiplier = static_cast<double>(gfxopts::res_scale);
        config.downsampleMultiplier = gfxopts::downsample >= 2 ? gfxopts::downsample : 1;
    } else {
        config.resolution = Config::Resolution::WindowIntegerScale;
        // The configuration is reused between builds, so a downsample factor from an earlier
        // manual scale has to be put back to 1.
        config.downsampleMultiplier = 1;
    }

    switch (gfxopts::msaa) {
    case 2: config.antialiasing = Config::Antialiasing::MSAA2X; break;
    case 4: config.antialiasing = Config::Antialiasing::MSAA4X; break;
    case 8: config.antialiasing = Config::Antialiasing::MSAA8X; break;
    default: config.antialiasing = Config::Antialiasing::None; break;
    }

    const std::int32_t refresh = refresh_option();
    if (refresh < 0) {
        config.refreshRate = Config::RefreshRate::Display;
    } else if (refresh == 0) {
        config.refreshRate = Config::RefreshRate::Original;
    } else {
        config.refreshRate = Config::RefreshRate::Manual;
    }
    // Stored in every mode: -1 with Display, 0 with Original, the rate itself with Manual.
    config.refreshRateTarget = refresh;

    log_summary_change();
}

AppliedOptions AppliedOptions::current() {
    return {gfxopts::res_scale, gfxopts::downsample, gfxopts::aspect, gfxopts::msaa};
}

ConfigUpdate plan_config_update(const drovik::renderer::GraphicsConfig& applied,
                                const drovik::renderer::GraphicsConfig& fresh, bool reapply_requested,
                                const AppliedOptions& last, const AppliedOptions& now) {
    ConfigUpdate update;
    // The flags stay false here even if `last` and `now` differ, so the caller has to test `apply`
    // first.
    if (applied == fresh && !reapply_requested) return update;
    update.apply = true;
    update.msaa_changed = now.msaa != last.msaa;
    // A multisampling change counts as a size change too: going from 2 to 4 samples alone sets all
    // three flags. A change outside these four options, such as the refresh rate, sets `apply`
    // alone.
    update.size_changed = now.res_scale != last.res_scale || now.downsample != last.downsample ||
                          now.aspect != last.aspect || update.msaa_changed;
    return update;
}

} // namespace zanth::gfx
