#include "ui/render_hooks.h"

#include "lumara/frame/render_hooks.h"

namespace zanth::ui {

void install_render_hooks() {
    // No menu draws yet: registering empty slots keeps the renderer from calling anything.
    Lumara::setRenderHooks(nullptr, nullptr, nullptr);
}

} // namespace zanth::ui
