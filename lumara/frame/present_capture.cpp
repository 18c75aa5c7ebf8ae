// Reading a presented frame back for the host: the frame drawn again through the video-output pass
// into a B8G8R8A8 texture of the capture size, copied to a readback buffer and handed to the callback.
#include "lumara/frame/present_queue.h"
#include "lumara/frame/render_hooks.h"
#include "lumara/frame/render_worker.h"

namespace Lumara {

void PresentQueue::capture(RenderTarget* image, const Present& present, const Settings& settings,
                           uint64_t presentCount, bool presentedToWindow, bool withCallback, bool withMenus) {
    uint32_t width = captureWidth.load();
    uint32_t height = captureHeight.load();
    // One missing dimension discards both, so a host that sets only the width gets the swap
    // chain's size. If that has a zero side too, nothing is captured.
    if (width == 0 || height == 0) {
        width = context_.swapChain->getWidth();
        height = context_.swapChain->getHeight();
    }
    if (width == 0 || height == 0) return;

    ferrin::RenderDevice& device = *context_.device;
    if (!captureTexture_ || width != captureTextureWidth_ || height != captureTextureHeight_) {
        // The framebuffer refers to the old texture, so it goes before the texture is replaced.
        captureFramebuffer_.reset();
        ferrin::RenderTextureDesc desc;
        desc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
        desc.width = width;
        desc.height = height;
        desc.depth = 1;
        desc.mipLevels = 1;
        desc.arraySize = 1;
        desc.format = ferrin::RenderFormat::B8G8R8A8_UNORM;
        desc.flags = ferrin::RenderTextureFlag::RENDER_TARGET;
        captureTexture_ = device.createTexture(desc);
        const ferrin::RenderTexture* attachments[] = {captureTexture_.get()};
        ferrin::RenderFramebufferDesc framebufferDesc;
        framebufferDesc.colorAttachments = attachments;
        framebufferDesc.colorAttachmentsCount = 1;
        captureFramebuffer_ = device.createFramebuffer(framebufferDesc);
        // Rows are rounded up to a multiple of 256 bytes: 1366 pixels take 5464 bytes and get a
        // pitch of 5632. The host must step by rowPitch, not by 4 * width.
        captureRowPitch_ = (4 * width + 255) & ~255u;
        captureReadback_ = device.createBuffer(
            {uint64_t{height} * captureRowPitch_, ferrin::RenderHeapType::READBACK, ferrin::RenderBufferFlag::NONE});
        captureTextureWidth_ = width;
        captureTextureHeight_ = height;
    }
    if (!captureTexture_ || !captureFramebuffer_ || !captureReadback_) return;

    RenderWorker& worker = *context_.worker;
    ferrin::RenderCommandList& list = *worker.commandList;
    list.begin();
    // prepareSource records onto the worker's list, so it has to follow begin(), and it comes
    // before the capture framebuffer is bound.
    const Source source = prepareSource(image);
    const ferrin::RenderTextureBarrier toTarget{captureTexture_.get(), ferrin::RenderTextureLayout::COLOR_WRITE};
    list.barriers(ferrin::RenderBarrierStage::GRAPHICS, nullptr, 0, &toTarget, 1);
    list.setFramebuffer(captureFramebuffer_.get());
    // Opaque black stays wherever the video and the menus do not draw.
    list.clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, 0);
    drawVideo(source, present, settings, width, height);
    if (withMenus) {
        if (RenderHookDraw draw = getRenderHookDraw()) draw(&list, captureFramebuffer_.get());
    }
    // Without a callback the frame is still drawn and executed, but there is no readback and
    // capturesTaken does not move.
    if (!withCallback) {
        executeOnWorker();
        return;
    }

    const ferrin::RenderTextureBarrier toSource{captureTexture_.get(), ferrin::RenderTextureLayout::COPY_SOURCE};
    const ferrin::RenderBufferBarrier toWrite{captureReadback_.get(), ferrin::RenderBufferAccess::WRITE};
    list.barriers(ferrin::RenderBarrierStage::COPY, &toWrite, 1, &toSource, 1);
    ferrin::RenderTextureCopyLocation destination;
    destination.buffer = captureReadback_.get();
    destination.type = ferrin::RenderTextureCopyType::PLACED_FOOTPRINT;
    // The footprint takes its row length in texels, hence the pitch divided by the 4 bytes of a
    // pixel: 5632 becomes 1408.
    destination.placedFootprint = {ferrin::RenderFormat::B8G8R8A8_UNORM, width, height, 1, captureRowPitch_ / 4, 0};
    ferrin::RenderTextureCopyLocation from;
    from.texture = captureTexture_.get();
    from.type = ferrin::RenderTextureCopyType::SUBRESOURCE;
    list.copyTextureRegion(destination, from, 0, 0, 0, nullptr);
    // The buffer turns readable only after the copy is recorded; the map below relies on this
    // order.
    const ferrin::RenderBufferBarrier toHost{captureReadback_.get(), ferrin::RenderBufferAccess::READ};
    list.barriers(ferrin::RenderBarrierStage::COPY, &toHost, 1, nullptr, 0);
    executeOnWorker();

    const auto* pixels = static_cast<const uint8_t*>(captureReadback_->map(0, nullptr));
    if (pixels == nullptr) return;
    Capture frame;
    // Points straight into the mapped buffer, which is unmapped right after the callback, so a
    // host that keeps the frame must copy it.
    frame.pixels = pixels;
    frame.width = width;
    frame.height = height;
    frame.rowPitch = captureRowPitch_;
    frame.presentCount = presentCount;
    frame.presentedToWindow = presentedToWindow;
    // The address and video size come from the present's registers and describe the console's
    // image; they can differ from the capture's width and height.
    frame.framebufferAddress = present.vi.framebufferAddress();
    const VI::Size size = present.vi.screenSize();
    frame.videoWidth = size.width;
    frame.videoHeight = size.height;
    frame.videoPixelSize = present.vi.pixelSizeCode();
    CaptureCallback callback;
    {
        // The callback is copied under the lock and run outside it, so it may call
        // setCaptureCallback itself, and a slow one does not block whoever replaces it. If the
        // host has cleared it meanwhile, the call is skipped but the frame still counts as taken.
        std::lock_guard lock(captureMutex_);
        callback = captureCallback_;
    }
    if (callback) callback(frame);
    captureReadback_->unmap(0, nullptr);
    capturesTaken++;
}

} // namespace Lumara
