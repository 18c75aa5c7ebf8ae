// The graphics options as the renderer's user configuration, and what a change of them asks of it.
#pragma once

#include "lumara/app/user_configuration.h"
#include "runtime/graphics_config.h"

#include <cstdint>
#include <string>

namespace zanth::gfx {

// Fills aspect, HUD aspect, resolution, multisampling and refresh from the graphics options; fields
// it does not name keep their values. ZANTH_TEST_REFRESH ("display" or a rate, 0 for the game's own)
// overrides the refresh option. Logs the options summary line when it changed since the last call.
void build_lumara_config(Lumara::UserConfiguration& config);

// The options whose change the renderer must be told of, as they were last applied to it. Fullscreen
// is not among them: the window itself says whether it is (follow_fullscreen_option).
struct AppliedOptions {
    std::int32_t res_scale = 0;
    std::int32_t downsample = 0;
    std::string aspect;
    std::int32_t msaa = 0;

    // The graphics options in force now.
    static AppliedOptions current();
};

// What one configuration change asks of the renderer.
struct ConfigUpdate {
    bool apply = false;        // false: nothing changed and no re-apply was asked for
    bool size_changed = false; // handed to updateUserConfig: the render targets are rebuilt
    bool msaa_changed = false; // multisampling is rebuilt
};

ConfigUpdate plan_config_update(const drovik::renderer::GraphicsConfig& applied,
                                const drovik::renderer::GraphicsConfig& fresh, bool reapply_requested,
                                const AppliedOptions& last, const AppliedOptions& now);

} // namespace zanth::gfx
