// A swap chain on a window: acquired, rendered to, presented and waited on once per frame, and
// resized when needsResize answers true.
#pragma once

#include "ferrin/render_forward.h"
#include "ferrin/render_window.h"

#include <cstdint>

namespace ferrin {

class RenderSwapChain {
public:
    virtual ~RenderSwapChain() = default;

    // True when the image was queued (a suboptimal swap chain still counts as presented).
    virtual bool present(std::uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                         std::uint32_t waitSemaphoreCount) = 0;
    // Blocks until no more than maxFrameLatency frames are queued.
    virtual void wait() = 0;
    // Recreates the images after the window changed size.
    virtual bool resize() = 0;
    virtual bool needsResize() const = 0;
    virtual void setVsyncEnabled(bool enabled) = 0;
    virtual bool isVsyncEnabled() const = 0;
    virtual std::uint32_t getWidth() const = 0;
    virtual std::uint32_t getHeight() const = 0;
    // Owned by the swap chain.
    virtual RenderTexture* getTexture(std::uint32_t textureIndex) = 0;
    virtual std::uint32_t getTextureCount() const = 0;
    // Writes the index of the next image and signals the semaphore once it is ready.
    virtual bool acquireTexture(RenderCommandSemaphore* signalSemaphore, std::uint32_t* textureIndex) = 0;
    virtual RenderWindow getWindow() const = 0;
    // True when the window has no area (minimised).
    virtual bool isEmpty() const = 0;
    // Hz; 0 when unknown.
    virtual std::uint32_t getRefreshRate() const = 0;
};

} // namespace ferrin
