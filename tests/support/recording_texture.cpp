/*
 * Allocates zeroed bytes for each mip level of each array slice when a texture is made, and finds
 * them again by a flat index. The constructor's loop order and the index formula in subresource
 * must agree, or copies would reach the wrong level.
 */
#include "tests/support/recording_texture.h"

#include "ferrin/render_format.h"

#include <algorithm>

namespace ferrin_recording {

namespace {

std::uint32_t atLevel(std::uint32_t size, std::uint32_t mipLevel) {
    // Shifting a 32-bit value by 32 or more is undefined, hence the test. A size of 5 gives 2 at
    // level 1, and 0 raised to 1 at level 3.
    return std::max(1u, mipLevel < 32 ? size >> mipLevel : 0u);
}

} // namespace

RecordingTexture::RecordingTexture(RecordingJournal& journal, const ferrin::RenderTextureDesc& textureDesc)
    : desc(textureDesc) {
    if (desc.width == 0 || desc.height == 0 || desc.mipLevels == 0 || desc.arraySize == 0) {
        journal.fault("createTexture: a texture without texels");
        // Leaves no subresources, so a later call to subresource throws std::out_of_range.
        return;
    }
    const bool blocks = ferrin::isBlockCompressedFormat(desc.format);
    const std::uint64_t unit = ferrin::renderFormatSize(desc.format);
    for (std::uint32_t arrayIndex = 0; arrayIndex < desc.arraySize; ++arrayIndex) {
        for (std::uint32_t level = 0; level < desc.mipLevels; ++level) {
            std::uint64_t width = levelWidth(level);
            std::uint64_t height = levelHeight(level);
            if (blocks) {
                // Rounds up to whole blocks: 5 texels need 2 blocks, and a 1-texel level still
                // takes one.
                width = (width + 3) / 4;
                height = (height + 3) / 4;
            }
            subresources_.emplace_back(width * height * levelDepth(level) * unit);
        }
    }
}

std::unique_ptr<ferrin::RenderTextureView>
RecordingTexture::createTextureView(const ferrin::RenderTextureViewDesc& viewDesc) {
    return std::make_unique<RecordingTextureView>(this, viewDesc);
}

std::uint32_t RecordingTexture::levelWidth(std::uint32_t mipLevel) const {
    return atLevel(desc.width, mipLevel);
}

std::uint32_t RecordingTexture::levelHeight(std::uint32_t mipLevel) const {
    return atLevel(desc.height, mipLevel);
}

std::uint32_t RecordingTexture::levelDepth(std::uint32_t mipLevel) const {
    return atLevel(desc.depth, mipLevel);
}

std::vector<std::uint8_t>& RecordingTexture::subresource(std::uint32_t mipLevel, std::uint32_t arrayIndex) {
    // With 3 mip levels, slice 1 at level 2 is entry 5. at() checks only the combined index, so
    // mipLevel must be below desc.mipLevels: level 3 of slice 0 would land on slice 1, level 0.
    return subresources_.at(std::size_t(arrayIndex) * desc.mipLevels + mipLevel);
}

} // namespace ferrin_recording
