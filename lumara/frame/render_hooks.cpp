#include "lumara/frame/render_hooks.h"

#include <atomic>

namespace Lumara {

namespace {
// Read by the renderer's threads while the main thread may register.
std::atomic<RenderHookInit> g_init{nullptr};
std::atomic<RenderHookDraw> g_draw{nullptr};
std::atomic<RenderHookDeinit> g_deinit{nullptr};
} // namespace

void setRenderHooks(RenderHookInit init, RenderHookDraw draw, RenderHookDeinit deinit) {
    g_init.store(init);
    g_draw.store(draw);
    g_deinit.store(deinit);
}

RenderHookInit getRenderHookInit() {
    return g_init.load();
}

RenderHookDraw getRenderHookDraw() {
    return g_draw.load();
}

RenderHookDeinit getRenderHookDeinit() {
    return g_deinit.load();
}

} // namespace Lumara
