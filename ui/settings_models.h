// The data models of the settings pages: the game's title, the general, controls, graphics and sound
// settings. The models hold no copies: every variable is a getter that reads the owning subsystem and
// a setter that hands the new value back to it. The model, variable and value names are what the menu
// documents bind to.
#pragma once

#include "ui/doc/context.h"
#include "ui/doc/data_model.h"

#include <functional>
#include <string>

namespace zanth::ui {

// Empty until their model is built; setters and the controls page mark variables dirty through them.
extern doc::ModelHandle controls_model_handle;
extern doc::ModelHandle graphics_model_handle;

// An on/off variable: the document sees "On" or "Off"; setting it passes true only for exactly "On",
// then rewrites general.cfg and asks the renderer to re-apply the settings, also when nothing changed.
void bind_onoff(doc::DataModelConstructor& model, const std::string& name, std::function<bool()> get,
                std::function<void(bool)> set);

// A string variable passed through unchanged both ways.
void bind_string(doc::DataModelConstructor& model, const std::string& name, std::function<std::string()> get,
                 std::function<void(const std::string&)> set);

// Marks the graphics model's variables changed when a value the graphics page shows changed outside
// the menu since the last call: the renderer's sample count in effect (the renderer applies a choice
// after the menu set it), or the fullscreen option that Alt+Enter flipped, also while the page is
// open. Once per drawn frame; true when it marked them.
bool follow_graphics_changes();

// Builds "app_model", "general_model", "controls_model", "graphics_model" and "sound_model" on the
// menu's context and lists their handles in `model_handles`. A name the context already has is
// skipped (the context logs it); the others are still built.
void build_models(doc::Context& context);

// Setter of the controls page's "preset": applies the bindings preset and logs the reply.
void on_controls_preset(const std::string& name);

} // namespace zanth::ui
