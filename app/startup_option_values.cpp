// The command line's values that only later steps apply, checked before the settings folder is made.
#include "app/startup.h"

#include "gfx/graphics_options.h"
#include "input/presets.h"
#include "platform/utf8.h"

#include <cstdio>

namespace zanth::startup {

// Only asks whether the values would be accepted. They are applied later, by
// read_graphics_settings and read_controls, once the settings folder is known. The first rejected
// value ends the check, so a command line with two bad options reports just the earlier one.
StepResult check_option_values(const Startup& startup) {
    for (const GraphicsOverride& option : startup.values.graphics_overrides) {
        if (!gfxopts::accepts_option(option.key, option.value)) {
            std::fprintf(stderr, "bad --%s %s\n", option.key.c_str(),
                         platform::escaped_text(option.value).c_str());
            return 2;
        }
    }
    if (startup.values.controls_preset) {
        const std::string& name = *startup.values.controls_preset;
        const std::string error = input::preset_name_error(name);
        // The check answers in text, and an empty text means that the name is accepted.
        if (!error.empty()) {
            std::fprintf(stderr, "[zanth] input: --controls-preset %s: %s\n",
                         platform::escaped_text(name).c_str(), platform::escaped_text(error).c_str());
            return 2;
        }
    }
    return std::nullopt;
}

} // namespace zanth::startup
