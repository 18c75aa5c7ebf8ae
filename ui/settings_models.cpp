// The settings pages' models, built once on the menu's context when the renderer comes up.
#include "ui/settings_models.h"

#include "ui/controls_page.h"
#include "ui/graphics_option_setter.h"
#include "ui/menu_host.h"
#include "ui/menu_state.h"

#include "gfx/current_application.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/graphics_options.h"
#include "gfx/hud_anchoring.h"
#include "host/settings.h"
#include "input/presets.h"
#include "platform/utf8.h"

#include <cstdio>
#include <mutex>
#include <string_view>

namespace zanth::ui {

// Assigned as the last step of building each model. A model whose name was already taken leaves
// its handle unset here, which is why users test the handle first.
doc::ModelHandle controls_model_handle;
doc::ModelHandle graphics_model_handle;

namespace {

constexpr std::string_view game_title = "Orlavel";

// Creates the model and lists its handle; an invalid constructor (the name existed) is not listed.
doc::DataModelConstructor create_listed(doc::Context& context, const std::string& name) {
    doc::DataModelConstructor model = context.create_data_model(name);
    // Listed before any variable is bound. Callers test the returned constructor themselves and
    // bind nothing when it is invalid.
    if (model) model_handles().push_back(model.model_handle());
    return model;
}

// Binds no setter, so the variable is for reading. The getter is moved into the stored lambda
// because it runs long after this call's parameters are gone.
void bind_bool(doc::DataModelConstructor& model, const std::string& name, std::function<bool()> get) {
    model.bind_func(name, [get = std::move(get)](doc::Value& out) { out = doc::Value(get()); });
}

// A graphics variable whose setter hands its text to the option of that key.
void bind_graphics(doc::DataModelConstructor& model, const std::string& name, std::function<std::string()> get,
                   std::string key) {
    // The variable's name and the option's key may differ: "gfx_preset" writes the option
    // "preset".
    bind_string(model, name, std::move(get),
                [key = std::move(key)](const std::string& value) { set_graphics_option(key, value); });
}

// Negative means follow the display and 0 the original rate; a positive rate is shown as its
// number, so 60 gives "60".
std::string refresh_text() {
    if (gfxopts::refresh < 0) return "display";
    if (gfxopts::refresh == 0) return "original";
    return std::to_string(gfxopts::refresh);
}

void build_general(doc::Context& context) {
    doc::DataModelConstructor model = create_listed(context, "general_model");
    if (!model) return;
    bind_onoff(model, "skip_intro", &settings::skip_intro, &settings::set_skip_intro);
    bind_onoff(model, "show_fps", &settings::show_fps, &settings::set_show_fps);
}

void build_controls(doc::Context& context) {
    doc::DataModelConstructor model = create_listed(context, "controls_model");
    if (!model) return;
    bind_string(model, "preset", &input::current_preset, &on_controls_preset);
    model.bind_func("config_dir", [](doc::Value& out) {
        out = doc::Value(platform::path_to_utf8(menu_state().settings_folder));
    });
    // Derived from the preset's name on each read, so nothing here notices a change by itself;
    // on_controls_preset marks it dirty.
    bind_bool(model, "preset_is_custom", [] { return input::current_preset() == "custom"; });
    bind_controls_page(model);
    controls_model_handle = model.model_handle();
}

void build_graphics(doc::Context& context) {
    doc::DataModelConstructor model = create_listed(context, "graphics_model");
    if (!model) return;
    bind_graphics(model, "gfx_preset", &gfxopts::current_preset_name, "preset");
    bind_bool(model, "gfx_preset_is_custom", [] { return gfxopts::current_preset_name() == "custom"; });
    bind_graphics(model, "aspect", [] { return gfxopts::aspect; }, "aspect");
    bind_graphics(model, "hud", [] { return gfxopts::hud; }, "hud");
    bind_bool(model, "show_hud", &hud::supported);
    // Stored as a flag but shown as a word; the setter passes the document's word on as it is.
    bind_graphics(model, "split", [] { return std::string(gfxopts::split_wide ? "wide" : "original"); }, "split");
    bind_graphics(model, "border", [] { return gfxopts::border; }, "border");
    bind_graphics(model, "draw_distance", &drawdist::mode_name, "draw_distance");
    bind_bool(model, "show_dd", &drawdist::supported);
    bind_graphics(model, "msaa", [] { return std::to_string(gfxopts::msaa); }, "msaa");
    // True when the count in effect differs from the chosen one, for example 8 chosen and 4 shown.
    bind_bool(model, "msaa_lowered", [] { return gfxopts::shown_msaa() != gfxopts::msaa; });
    model.bind_func("msaa_in_effect", [](doc::Value& out) {
        // A count of 4 reads "in effect: 4x"; 0 and 1 both read "in effect: off".
        const std::int32_t samples = gfxopts::shown_msaa();
        out = doc::Value(samples < 2 ? std::string("in effect: off") : "in effect: " + std::to_string(samples) + "x");
    });
    // Bound by hand rather than through bind_graphics because the words differ from the option's
    // values: "fullscreen" is stored as "1" and any other text as "0". The lock is held for the
    // read alone, not while the option is set.
    bind_string(
        model, "window_mode",
        [] {
            // Alt+Enter flips the option on the main thread.
            std::lock_guard lock(gfxopts::options_mutex());
            return std::string(gfxopts::fullscreen ? "fullscreen" : "windowed");
        },
        [](const std::string& value) { set_graphics_option("fullscreen", value == "fullscreen" ? "1" : "0"); });
    bind_graphics(model, "res_scale", [] { return std::to_string(gfxopts::res_scale); }, "res_scale");
    bind_graphics(model, "refresh", &refresh_text, "refresh");
    // A constant, unlike show_hud and show_dd, which ask their subsystem.
    bind_bool(model, "show_msaa", [] { return true; });
    graphics_model_handle = model.model_handle();
}

void build_sound(doc::Context& context) {
    doc::DataModelConstructor model = create_listed(context, "sound_model");
    if (!model) return;
    // The document works in whole percent. The conversion to int cuts off the fraction, so a
    // product of 69.99 would read as 69; with the half added it becomes 70.49 and reads as 70.
    model.bind_func(
        "main_volume",
        // In single precision with the half added, so that every stored 0..100 reads back as itself.
        [](doc::Value& out) { out = doc::Value(static_cast<int>(settings::volume() * 100.0f + 0.5f)); },
        [](const doc::Value& value) {
            // The setter takes the percentage while volume() returns a fraction: 70 goes in and
            // about 0.7 comes back.
            settings::set_volume(static_cast<int>(value.to_int()));
            settings::save();
        });
}

} // namespace

void bind_onoff(doc::DataModelConstructor& model, const std::string& name, std::function<bool()> get,
                std::function<void(bool)> set) {
    model.bind_func(
        name, [get = std::move(get)](doc::Value& out) { out = doc::Value(get() ? "On" : "Off"); },
        [set = std::move(set)](const doc::Value& value) {
            set(value.to_string() == "On");
            // Saving has to follow the set, or the file would keep the old value.
            settings::save();
            settings::request_refresh();
        });
}

// Saves nothing itself; storing the new value is up to the setter passed in.
void bind_string(doc::DataModelConstructor& model, const std::string& name, std::function<std::string()> get,
                 std::function<void(const std::string&)> set) {
    model.bind_func(
        name, [get = std::move(get)](doc::Value& out) { out = doc::Value(get()); },
        [set = std::move(set)](const doc::Value& value) { set(value.to_string()); });
}

bool follow_graphics_changes() {
    // Starts at a value that is no sample count, so the first call already sees a change.
    static std::int32_t seen_msaa = -1;
    static std::uint32_t seen_toggles = 0;
    // Each value is read once and the same copy is compared and remembered, so a change arriving
    // in between is caught by the next call.
    const std::int32_t effective = gfxopts::effective_msaa.load();
    const std::uint32_t toggles = gfx::fullscreen_toggles.load();
    if (effective == seen_msaa && toggles == seen_toggles) return false;
    // Remembered even when there is no model yet. Nothing is lost by that, because a model built
    // later reads the current values through its getters.
    seen_msaa = effective;
    seen_toggles = toggles;
    if (!graphics_model_handle) return false;
    // All are marked because one change touches several variables: the sample count feeds both
    // msaa_lowered and msaa_in_effect.
    graphics_model_handle.dirty_all_variables();
    return true;
}

void build_models(doc::Context& context) {
    doc::DataModelConstructor app = create_listed(context, "app_model");
    if (app) app.bind_func("game_title", [](doc::Value& out) { out = doc::Value(std::string(game_title)); });
    build_general(context);
    build_controls(context);
    build_graphics(context);
    build_sound(context);
}

void on_controls_preset(const std::string& name) {
    // "Custom" names the bindings as they stand, not a layout to apply: choosing it again (a click on
    // the option shown) leaves them as they are.
    if (name == "custom") return;
    disarm_reset_all();
    const std::string reply = input::apply_preset(name);
    std::printf("[zanth] settings: controls preset %s -> %s\n", name.c_str(), reply.c_str());
    // Flushed so that the line shows at once even when the output goes to a file or pipe.
    std::fflush(stdout);
    // Marked after the preset is applied, so the getter sees the new name. This happens whatever
    // the reply says, since the reply is just logged.
    if (controls_model_handle) controls_model_handle.dirty_variable("preset_is_custom");
}

} // namespace zanth::ui
