// Textures of the recording device: one byte array per subresource (array slice and mip level), which
// executed texture copies read and write, and the layout the last barrier moved the texture to.
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/render_texture.h"
#include "tests/support/recording_journal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ferrin_recording {

class RecordingTexture final : public ferrin::RenderTexture {
public:
    RecordingTexture(RecordingJournal& journal, const ferrin::RenderTextureDesc& desc);

    std::unique_ptr<ferrin::RenderTextureView>
    createTextureView(const ferrin::RenderTextureViewDesc& desc) override;
    void setName(const std::string& textureName) override { name = textureName; }

    // Width, height and depth of a mip level, in texels (at least 1).
    std::uint32_t levelWidth(std::uint32_t mipLevel) const;
    std::uint32_t levelHeight(std::uint32_t mipLevel) const;
    std::uint32_t levelDepth(std::uint32_t mipLevel) const;
    // The bytes of one subresource: rows of levelWidth texels, tightly packed (blocks of 4×4 texels
    // for the block-compressed formats).
    std::vector<std::uint8_t>& subresource(std::uint32_t mipLevel, std::uint32_t arrayIndex);

    const ferrin::RenderTextureDesc desc;
    std::string name;
    ferrin::RenderTextureLayout layout = ferrin::RenderTextureLayout::UNKNOWN;

private:
    std::vector<std::vector<std::uint8_t>> subresources_; // arrayIndex * mipLevels + mipLevel
};

class RecordingTextureView final : public ferrin::RenderTextureView {
public:
    RecordingTextureView(const RecordingTexture* viewedTexture, const ferrin::RenderTextureViewDesc& viewDesc)
        : texture(viewedTexture), desc(viewDesc) {}

    const RecordingTexture* const texture;
    const ferrin::RenderTextureViewDesc desc;
};

} // namespace ferrin_recording
