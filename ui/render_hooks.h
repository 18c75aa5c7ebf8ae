// Hands the menus' three render hooks to the renderer: called once by the renderer context's factory,
// before the renderer application is set up.
#pragma once

namespace zanth::ui {

void install_render_hooks();

} // namespace zanth::ui
