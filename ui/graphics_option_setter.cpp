#include "ui/graphics_option_setter.h"

#include "ui/menu_state.h"
#include "ui/settings_models.h"

#include "gfx/graphics_options.h"
#include "host/settings.h"

#include <cstdio>

namespace zanth::ui {

const GraphicsSetterServices& host_graphics_services() {
    static const GraphicsSetterServices services{
        &gfxopts::apply_option, &gfxopts::save, &settings::request_refresh,
        &drovik::renderer::current_graphics_config, &drovik::renderer::apply_graphics_config};
    return services;
}

void set_graphics_option(const std::string& key, const std::string& value) {
    set_graphics_option(key, value, host_graphics_services());
}

void set_graphics_option(const std::string& key, const std::string& value, const GraphicsSetterServices& services) {
    if (key == "preset" && value == "custom") return;
    if (!services.apply_option(key, value)) return;
    services.save(menu_state().settings_folder / "graphics.cfg");
    // The flag goes up before the update is queued, so the update always finds it.
    services.request_refresh();
    services.apply_config(services.current_config());
    if (key == "preset") {
        std::printf("[zanth] settings: graphics preset %s\n", value.c_str());
        std::fflush(stdout);
    }
    // One change can change several shown values: a preset sets six options, any option can make
    // the preset read "custom".
    if (graphics_model_handle) graphics_model_handle.dirty_all_variables();
}

} // namespace zanth::ui
