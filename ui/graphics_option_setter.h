// The one way the settings menu changes a graphics option: apply it to the host's graphics options,
// store them in "graphics.cfg", and let the running renderer pick the change up.
#pragma once

#include "runtime/graphics_config.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace zanth::ui {

// The services the setter calls, in the order it calls them.
struct GraphicsSetterServices {
    bool (*apply_option)(std::string_view key, std::string_view value);
    bool (*save)(const std::filesystem::path& path);
    void (*request_refresh)();
    drovik::renderer::GraphicsConfig (*current_config)();
    void (*apply_config)(const drovik::renderer::GraphicsConfig& config);
};

// The host's graphics options, the general settings' refresh flag and the runtime's configuration.
const GraphicsSetterServices& host_graphics_services();

// "preset" with "custom" does nothing; a value the option rejects changes and writes nothing. An
// accepted one is saved to the settings folder's "graphics.cfg" first, then the refresh flag is
// raised, then the runtime's configuration is re-submitted (queueing an update for the renderer),
// a preset is logged, and every graphics variable is marked for reading again.
void set_graphics_option(const std::string& key, const std::string& value);
void set_graphics_option(const std::string& key, const std::string& value, const GraphicsSetterServices& services);

} // namespace zanth::ui
