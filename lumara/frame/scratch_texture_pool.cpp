/*
 * Lends out pairs of textures, one for changed values and one for the flags that mark changes,
 * each with a descriptor set for reading and one for writing. A pair is claimed by useTexturePair,
 * looked up by id, and given back by release or, for all pairs at once, by resetUsage, which also
 * advances the frame counter. Giving a pair back keeps its textures for reuse; only releaseStale
 * destroys pairs, judging their age by that counter and their cost by the running byte total.
 */
#include "lumara/frame/scratch_texture_pool.h"

#include "lumara/frame/render_target.h"
#include "lumara/frame/render_worker.h"

#include "ferrin/render_format.h"

namespace Lumara {

namespace {

std::unique_ptr<ferrin::RenderTexture> createScratchTexture(ferrin::RenderDevice* device,
                                                            ferrin::RenderFormat format, uint32_t width,
                                                            uint32_t height) {
    ferrin::RenderTextureDesc desc;
    desc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    // Both usages are needed because the passes write these textures from shaders.
    desc.flags = ferrin::RenderTextureFlag::STORAGE | ferrin::RenderTextureFlag::UNORDERED_ACCESS;
    return device->createTexture(desc);
}

} // namespace

ScratchTexturePair& ScratchTexturePool::useTexturePair(RenderWorker* worker, bool isDepth, uint32_t width,
                                                       uint32_t height, bool hdr) {
    // Rounding comes before the search, so requests of slightly different sizes can share a pair.
    const uint32_t w = roundedSize(width);
    const uint32_t h = roundedSize(height);
    for (auto& [id, pair] : pairs_) {
        // A pair in use is passed over even when it fits, so two claims within a frame get
        // separate textures.
        if (!pair.inUse && (pair.isDepth != 0) == isDepth && pair.width == w && pair.height == h) {
            pair.inUse = true;
            pair.lastUsedFrame = frame_;
            return pair;
        }
    }

    // Ids count up instead of being reused, so the id of a destroyed pair does not lead to a newer
    // one.
    const uint64_t id = nextId_++;
    ScratchTexturePair& pair = pairs_[id];
    pair.id = id;
    pair.isDepth = isDepth ? 1 : 0;
    pair.width = w;
    pair.height = h;
    ferrin::RenderDevice* device = worker->device;
    // Depth values take one 32-bit float whatever the HDR flag; colour follows the render targets'
    // format.
    const ferrin::RenderFormat valueFormat =
        isDepth ? ferrin::RenderFormat::R32_FLOAT : RenderTarget::colorBufferFormat(hdr);
    pair.valueTexture = createScratchTexture(device, valueFormat, w, h);
    // The passes write and read the flags as normalised floats, so the image's format is one too.
    pair.changedTexture = createScratchTexture(device, ferrin::RenderFormat::R8_UNORM, w, h);

    pair.readSet = std::make_unique<FbChangesDrawDescriptorSet>(device);
    pair.writeSet = std::make_unique<FbChangesOutputDescriptorSet>(device);
    using ferrin::RenderTextureLayout;
    // The colour and depth slots get the same value texture, so one set layout serves both kinds
    // of pair. The bindings are made once and stay valid because the textures live as long as the
    // pair.
    if (ferrin::RenderDescriptorSet* set = pair.readSet->get()) {
        set->setTexture(pair.readSet->gColor, pair.valueTexture.get(), RenderTextureLayout::SHADER_READ,
                        nullptr);
        set->setTexture(pair.readSet->gDepth, pair.valueTexture.get(), RenderTextureLayout::SHADER_READ,
                        nullptr);
        set->setTexture(pair.readSet->gBoolean, pair.changedTexture.get(), RenderTextureLayout::SHADER_READ,
                        nullptr);
    }
    // The same textures bound for writing, in the general layout instead of the shader-read one;
    // the textures must be moved between the two layouts around their use.
    if (ferrin::RenderDescriptorSet* set = pair.writeSet->get()) {
        set->setTexture(pair.writeSet->gOutputChangeColor, pair.valueTexture.get(),
                        RenderTextureLayout::GENERAL, nullptr);
        set->setTexture(pair.writeSet->gOutputChangeDepth, pair.valueTexture.get(),
                        RenderTextureLayout::GENERAL, nullptr);
        set->setTexture(pair.writeSet->gOutputChangeBoolean, pair.changedTexture.get(),
                        RenderTextureLayout::GENERAL, nullptr);
    }
    // The added 1 is the flag texture's byte per pixel: a 640 by 480 depth pair takes 307,200 * 5
    // = 1,536,000 bytes. The first factor is widened so that the product is computed in 64 bits.
    pair.memoryBytes = uint64_t{w} * h * (ferrin::renderFormatSize(valueFormat) + 1);
    memoryBytes_ += pair.memoryBytes;
    pair.inUse = true;
    pair.lastUsedFrame = frame_;
    return pair;
}

ScratchTexturePair* ScratchTexturePool::find(uint64_t id) {
    auto it = pairs_.find(id);
    return it == pairs_.end() ? nullptr : &it->second;
}

void ScratchTexturePool::release(uint64_t id) {
    // An unknown id is ignored, so a pair that has since been destroyed may be released again.
    if (ScratchTexturePair* pair = find(id)) {
        pair->inUse = false;
    }
}

void ScratchTexturePool::resetUsage() {
    for (auto& [id, pair] : pairs_) {
        pair.inUse = false;
    }
    // Pairs age by these resets, so a pair left unclaimed becomes one frame older with each call.
    ++frame_;
}

size_t ScratchTexturePool::releaseStale(uint64_t budget, uint64_t staleFrames) {
    size_t released = 0;
    // Destroys one pair per round, the one unused longest, and stops as soon as the total fits the
    // budget, so stale pairs within it survive.
    while (memoryBytes_ > budget) {
        auto oldest = pairs_.end();
        for (auto it = pairs_.begin(); it != pairs_.end(); ++it) {
            const ScratchTexturePair& pair = it->second;
            // The stamp is taken from the same counter and cannot be ahead of it, so the
            // difference does not wrap. With staleFrames 0, any idle pair qualifies.
            if (!pair.inUse && frame_ - pair.lastUsedFrame >= staleFrames &&
                (oldest == pairs_.end() || pair.lastUsedFrame < oldest->second.lastUsedFrame)) {
                oldest = it;
            }
        }
        // What remains is in use or too recent, so the total may stay above the budget.
        if (oldest == pairs_.end()) {
            break;
        }
        // The size must be read before the erase, which ends the iterator's validity.
        memoryBytes_ -= oldest->second.memoryBytes;
        pairs_.erase(oldest);
        ++released;
    }
    return released;
}

} // namespace Lumara
