/*
 * Registers the menus' init, draw and deinit hooks with the renderer in one call.
 */
#include "ui/render_hooks.h"

#include "lumara/frame/render_hooks.h"
#include "ui/menu_host.h"

namespace zanth::ui {

void install_render_hooks() {
    Lumara::setRenderHooks(&render_hook_init, &render_hook_draw, &render_hook_deinit);
}

} // namespace zanth::ui
