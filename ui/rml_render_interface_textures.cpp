// Textures of the menus' render interface: pixels uploaded through the staging buffer on the copy
// queue, images loaded from queued bytes, and the texture map by handle.
#include "ui/rml_render_interface_impl.h"

#include "lumara/textures/texture.h"
#include "lumara/textures/texture_cache.h"

#include <cstring>

namespace zanthui {

namespace {

// Unit in bytes to which uploadTexture rounds each row's size in the staging buffer.
constexpr std::uint64_t pitchAlignment = 256;

} // namespace

// Blocks the caller until the GPU has finished copyList_, which must already be ended. Both upload
// paths depend on the wait: uploadTexture overwrites or replaces staging_ on its next call, and
// LoadTexture frees its upload buffer right afterwards.
void RmlRenderInterface_Lumara_impl::submitCopyAndWait() {
    const ferrin::RenderCommandList* lists[] = {copyList_.get()};
    copyQueue_->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, copyFence_.get());
    copyQueue_->waitForCommandFence(copyFence_.get());
}

// Takes ownership of the texture and stores it beside the descriptor set that refers to it, so the
// two live and die together. An entry already held under the same handle is replaced.
void RmlRenderInterface_Lumara_impl::addTexture(zanth::doc::TextureHandle handle,
                                                std::unique_ptr<ferrin::RenderTexture> texture) {
    TextureEntry entry;
    entry.set = std::make_unique<MenuTextureSet>(device_);
    entry.set->get()->setTexture(entry.set->gTexture, texture.get(), ferrin::RenderTextureLayout::SHADER_READ,
                                 nullptr);
    // The set has to be written before this move, because the move leaves `texture` null.
    entry.texture = std::move(texture);
    textures_[handle] = std::move(entry);
}

// Expects `pixels` to hold width * height * 4 bytes with no padding between rows. On a false
// return the texture map is unchanged.
bool RmlRenderInterface_Lumara_impl::uploadTexture(zanth::doc::TextureHandle handle,
                                                   const std::uint8_t* pixels, std::uint32_t width,
                                                   std::uint32_t height) {
    if (width == 0 || height == 0 || width > maxTextureSide || height > maxTextureSide) return false;
    ferrin::RenderTextureDesc desc;
    desc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.format = ferrin::RenderFormat::R8G8B8A8_UNORM;
    std::unique_ptr<ferrin::RenderTexture> texture = device_->createTexture(desc);
    if (texture == nullptr) return false;

    // Widened before multiplying, so the product is computed in 64 bits.
    const std::uint64_t rowBytes = std::uint64_t(width) * 4;
    // Rounds the row up to the next multiple of the alignment. A width of 100 gives 400 bytes and
    // a pitch of 512; a width of 64 gives 256 bytes and stays at 256.
    const std::uint64_t pitch = (rowBytes + pitchAlignment - 1) / pitchAlignment * pitchAlignment;
    const std::uint64_t bytes = pitch * height;
    // The buffer grows but does not shrink, and is allocated half as large again as needed, so a
    // slightly bigger image later fits without a new one. A 100 by 100 image needs 51200 bytes and
    // gets 76800.
    if (bytes > stagingCapacity_) {
        // The previous upload has finished: nothing reads the old staging buffer any more.
        const std::uint64_t capacity = bytes * 3 / 2;
        staging_ =
            device_->createBuffer({capacity, ferrin::RenderHeapType::UPLOAD, ferrin::RenderBufferFlag::NONE});
        // Zero after a failed allocation makes the next upload try again instead of mapping a null
        // buffer.
        stagingCapacity_ = staging_ != nullptr ? capacity : 0;
        if (staging_ == nullptr) return false;
    }
    auto* mapped = static_cast<std::uint8_t*>(staging_->map(0, nullptr));
    if (mapped == nullptr) return false;
    // Without padding the source and staging layouts are identical and one copy does; otherwise
    // each row starts at a multiple of the pitch in staging but of rowBytes in the source.
    if (rowBytes == pitch) {
        std::memcpy(mapped, pixels, bytes);
    } else {
        for (std::uint32_t row = 0; row < height; ++row) {
            std::memcpy(mapped + row * pitch, pixels + row * rowBytes, rowBytes);
        }
    }
    staging_->unmap(0, nullptr);

    copyList_->begin();
    const ferrin::RenderTextureBarrier barrier{texture.get(), ferrin::RenderTextureLayout::COPY_DEST};
    copyList_->barriers(ferrin::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
    ferrin::RenderTextureCopyLocation destination;
    destination.texture = texture.get();
    destination.type = ferrin::RenderTextureCopyType::SUBRESOURCE;
    ferrin::RenderTextureCopyLocation source;
    source.buffer = staging_.get();
    source.type = ferrin::RenderTextureCopyType::PLACED_FOOTPRINT;
    // The footprint's row width is in texels, not bytes: a pitch of 512 is passed as 128.
    source.placedFootprint = {ferrin::RenderFormat::R8G8B8A8_UNORM,  width, height, 1,
                              static_cast<std::uint32_t>(pitch / 4), 0};
    copyList_->copyTextureRegion(destination, source, 0, 0, 0, nullptr);
    copyList_->end();
    submitCopyAndWait();

    addTexture(handle, std::move(texture));
    return true;
}

// An empty size succeeds with handle 0 and no texture. Otherwise a handle is used up even when the
// upload fails, so it is not given out again.
bool RmlRenderInterface_Lumara_impl::GenerateTexture(zanth::doc::TextureHandle& handle,
                                                     const std::uint8_t* pixels,
                                                     zanth::doc::Size2i dimensions) {
    if (dimensions.width <= 0 || dimensions.height <= 0) {
        handle = 0;
        return true;
    }
    handle = nextHandle_++;
    return uploadTexture(handle, pixels, static_cast<std::uint32_t>(dimensions.width),
                         static_cast<std::uint32_t>(dimensions.height));
}

void RmlRenderInterface_Lumara_impl::ReleaseTexture(zanth::doc::TextureHandle handle) {
    // Handle 0 has no texture behind it and handle 1 is shared by all sources LoadTexture could
    // not find, so neither may be erased on behalf of one user.
    if (handle > 1) textures_.erase(handle);
}

void RmlRenderInterface_Lumara_impl::queueImage(ImageFromBytes image) {
    std::lock_guard lock(imageQueueMutex_);
    imageQueue_.push_back(std::move(image));
}

void RmlRenderInterface_Lumara_impl::drainImageQueue() {
    std::vector<ImageFromBytes> queued;
    {
        std::lock_guard lock(imageQueueMutex_);
        // Swapping keeps the lock short: queueImage can go on adding while the images are sorted
        // into the map.
        queued.swap(imageQueue_);
    }
    for (ImageFromBytes& image : queued) {
        // The name is copied first because moving the image would take its name along. A later
        // image of the same name replaces the earlier one.
        std::string name = image.name;
        images_[name] = std::move(image);
    }
}

// Picks up newly queued images first, so one queued before this call is found. An unknown source
// is no failure: it gets handle 1 and a size of 1 by 1. A found image stays in images_ and can be
// loaded again.
bool RmlRenderInterface_Lumara_impl::LoadTexture(zanth::doc::TextureHandle& handle,
                                                 zanth::doc::Size2i& dimensions, const std::string& source) {
    drainImageQueue();
    auto found = images_.find(source);
    if (found == images_.end()) {
        handle = 1;
        dimensions = {1, 1};
        return true;
    }
    const ImageFromBytes& image = found->second;
    std::unique_ptr<ferrin::RenderBuffer> upload;
    std::unique_ptr<Lumara::Texture> loaded;
    copyList_->begin();
    // Kind 0 leaves format and size to the texture cache's loader. Other kinds are raw pixels of
    // four bytes, so the stated size is checked against the data: 64 by 32 needs at least 8192
    // bytes.
    if (image.kind == 0) {
        loaded = Lumara::TextureCache::loadTextureFromBytes(device_, copyList_.get(), image.bytes.data(),
                                                            image.bytes.size(), upload);
    } else if (image.width > 0 && image.height > 0 && image.width <= maxTextureSide &&
               image.height <= maxTextureSide &&
               image.bytes.size() >= std::uint64_t(image.width) * image.height * 4) {
        loaded = std::make_unique<Lumara::Texture>();
        loaded->setRGBA32(device_, copyList_.get(), image.bytes.data(), image.width, image.height,
                          image.width * 4, upload);
    }
    copyList_->end();
    submitCopyAndWait();
    // The upload buffer must outlive the GPU's copy, so it is released after the wait.
    upload.reset();
    if (loaded == nullptr || loaded->texture == nullptr) return false;

    handle = nextHandle_++;
    dimensions = {static_cast<int>(loaded->width), static_cast<int>(loaded->height)};
    addTexture(handle, std::move(loaded->texture));
    return true;
}

} // namespace zanthui
