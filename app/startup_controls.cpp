/*
 * Loads the saved bindings and then applies the preset, an order that lets the preset go over the
 * file.
 */
#include "app/startup_controls.h"

#include "input/controls_file.h"
#include "input/presets.h"
#include "platform/utf8.h"

#include <cstdio>

namespace zanth::startup {

StepResult read_controls(const Startup& startup) {
    input::load_controls(startup.values.settings_folder);
    if (!startup.values.controls_preset) return std::nullopt;
    const std::string& name = *startup.values.controls_preset;
    const std::string reply = input::apply_preset(name);
    // The preset call answers in text; a reply that begins with "err" selects both the error
    // stream and status 2.
    const bool failed = reply.starts_with("err");
    std::fprintf(failed ? stderr : stdout, "[zanth] input: --controls-preset %s: %s\n",
                 platform::escaped_text(name).c_str(), platform::escaped_text(reply).c_str());
    std::fflush(failed ? stderr : stdout);
    if (failed) return 2;
    return std::nullopt;
}

} // namespace zanth::startup
