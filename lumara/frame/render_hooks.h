// The three hooks through which the menus draw with the renderer: one after the device is created,
// one into every presented frame, one before the renderer's objects are released. The menus register
// them from above; each slot may be empty, and callers test it before calling.
#pragma once

#include "ferrin/render_forward.h"

namespace Lumara {

using RenderHookInit = void (*)(ferrin::RenderInterface* renderInterface, ferrin::RenderDevice* device);
// The list records the presented image's frame; the framebuffer is the one it draws into.
using RenderHookDraw = void (*)(ferrin::RenderCommandList* commandList,
                                ferrin::RenderFramebuffer* framebuffer);
using RenderHookDeinit = void (*)();

// Replaces all three slots at once; null empties a slot.
void setRenderHooks(RenderHookInit init, RenderHookDraw draw, RenderHookDeinit deinit);

RenderHookInit getRenderHookInit();
RenderHookDraw getRenderHookDraw();
RenderHookDeinit getRenderHookDeinit();

} // namespace Lumara
