// The rules of Vulkan textures and views that need no device: usage and create flags, the clamping
// of view ranges, and which formats a view may take.
#include "ferrin/vulkan/texture.h"
#include "ferrin/vulkan/texture_view.h"

#include <gtest/gtest.h>

namespace texture_rules_test {

using ferrin::RenderFormat;
namespace Flag = ferrin::RenderTextureFlag;

TEST(TextureRules, UsageAndCreateFlags) {
    constexpr VkImageUsageFlags always =
        VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    EXPECT_EQ(ferrin::textureUsage(Flag::NONE), always);
    EXPECT_EQ(ferrin::textureUsage(Flag::RENDER_TARGET | Flag::UNORDERED_ACCESS),
              always | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
    EXPECT_EQ(ferrin::textureUsage(Flag::DEPTH_TARGET | Flag::STORAGE),
              always | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_STORAGE_BIT);

    ferrin::RenderTextureDesc desc;
    desc.format = RenderFormat::R8G8B8A8_UNORM;
    EXPECT_EQ(ferrin::textureCreateFlags(desc, true), 0u);
    desc.flags = Flag::CUBE;
    EXPECT_EQ(ferrin::textureCreateFlags(desc, true),
              VkImageCreateFlags(VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT));
    // Typeless textures are made to be viewed in their typed siblings.
    desc.format = RenderFormat::BC7_TYPELESS;
    EXPECT_EQ(ferrin::textureCreateFlags(desc, true),
              VkImageCreateFlags(VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT | VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT));
    // Custom sample locations need a depth target and a device that has them.
    desc.format = RenderFormat::D32_FLOAT;
    desc.flags = Flag::DEPTH_TARGET;
    desc.multisampling.sampleLocationsEnabled = true;
    EXPECT_EQ(ferrin::textureCreateFlags(desc, true),
              VkImageCreateFlags(VK_IMAGE_CREATE_SAMPLE_LOCATIONS_COMPATIBLE_DEPTH_BIT_EXT));
    EXPECT_EQ(ferrin::textureCreateFlags(desc, false), 0u);
    desc.flags = Flag::RENDER_TARGET;
    EXPECT_EQ(ferrin::textureCreateFlags(desc, true), 0u);
}

TEST(TextureRules, ViewRangesAreClampedToWhatTheTextureHasLeft) {
    ferrin::RenderTextureDesc texture;
    texture.mipLevels = 5;
    texture.arraySize = 6;
    const struct {
        std::uint32_t mipSlice, mipLevels, arrayIndex, arraySize;
        std::uint32_t levels, layers;
    } cases[] = {
        {2, UINT32_MAX, 1, UINT32_MAX, 3, 5}, // the all-ones defaults reach the last level and layer
        {0, UINT32_MAX, 0, UINT32_MAX, 5, 6},
        {1, 2, 2, 3, 2, 3},
        {4, 7, 5, 7, 1, 1},
        {5, UINT32_MAX, 0, 1, 0, 1}, // past the last level
        {0, 1, 6, UINT32_MAX, 1, 0}, // past the last layer
        {0, 0, 0, 1, 0, 1},
    };
    for (const auto& c : cases) {
        ferrin::RenderTextureViewDesc view;
        view.mipSlice = c.mipSlice;
        view.mipLevels = c.mipLevels;
        view.arrayIndex = c.arrayIndex;
        view.arraySize = c.arraySize;
        const ferrin::TextureViewExtent extent = ferrin::clampViewExtent(texture, view);
        EXPECT_EQ(extent.levelCount, c.levels) << c.mipSlice << " " << c.mipLevels;
        EXPECT_EQ(extent.layerCount, c.layers) << c.arrayIndex << " " << c.arraySize;
    }
}

TEST(TextureRules, ViewFormatsStayInTheImagesCompatibilityClass) {
    const struct {
        RenderFormat texture, view;
        bool mutableFormat, allowed;
    } cases[] = {
        {RenderFormat::R8G8B8A8_UNORM, RenderFormat::R8G8B8A8_UNORM, false, true},
        // The same Vulkan format needs nothing more.
        {RenderFormat::R8G8B8A8_UNORM, RenderFormat::R8G8B8A8_TYPELESS, false, true},
        {RenderFormat::R8G8B8A8_UNORM, RenderFormat::R8G8B8A8_UINT, false, false},
        {RenderFormat::R8G8B8A8_TYPELESS, RenderFormat::R8G8B8A8_UINT, true, true},
        {RenderFormat::R8G8B8A8_TYPELESS, RenderFormat::B8G8R8A8_UNORM, true, true},
        {RenderFormat::R8G8B8A8_TYPELESS, RenderFormat::R32_FLOAT, true, true},
        {RenderFormat::R8G8B8A8_TYPELESS, RenderFormat::R16_FLOAT, true, false},
        {RenderFormat::R32_TYPELESS, RenderFormat::D32_FLOAT, true, false},
        {RenderFormat::D32_FLOAT_S8_UINT, RenderFormat::D32_FLOAT_S8_UINT, false, true},
        {RenderFormat::BC1_TYPELESS, RenderFormat::BC1_UNORM_SRGB, true, true},
        {RenderFormat::BC7_TYPELESS, RenderFormat::BC6H_UF16, true, false},
        // A BC1 block and a 64-bit texel are the same size but not one class.
        {RenderFormat::BC1_TYPELESS, RenderFormat::R16G16B16A16_FLOAT, true, false},
        {RenderFormat::R8G8B8A8_TYPELESS, RenderFormat::UNKNOWN, true, false},
        {RenderFormat::UNKNOWN, RenderFormat::UNKNOWN, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ferrin::viewFormatAllowed(c.texture, c.view, c.mutableFormat), c.allowed)
            << static_cast<int>(c.texture) << " as " << static_cast<int>(c.view);
    }
}

} // namespace texture_rules_test
