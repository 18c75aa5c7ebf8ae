// The render-target and depth-stencil views of framebuffer attachments.
#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/d3d12/framebuffer_views.h"

#include <gtest/gtest.h>

namespace framebuffer_views_test {

using ferrin::RenderFormat;
using ferrin::RenderTextureDesc;
using ferrin::RenderTextureViewDesc;
using D = ferrin::RenderTextureDimension;
using V = ferrin::RenderTextureViewDimension;

// Checks how a texture description and an optional view turn into a render-target or depth-stencil
// view description. This helper builds the textures; the tests pass them to renderTargetView or
// depthStencilView and compare the returned numbers. Without a view the texture decides
// everything, starting at mip 0 and layer 0; with one, the view's format, mip and layers take
// over. A dimension of 0 means that the combination has no such view.
RenderTextureDesc texture(D dimension, std::uint32_t layers, std::uint32_t samples = 1) {
    RenderTextureDesc desc;
    desc.dimension = dimension;
    desc.arraySize = layers;
    desc.mipLevels = 4;
    desc.multisampling.sampleCount = samples;
    desc.format = RenderFormat::R8G8B8A8_UNORM;
    return desc;
}

TEST(D3D12FramebufferViews, RenderTargetDimensions) {
    using R = ferrin::D3D12RtvDimension;
    struct Case {
        const char* what;
        RenderTextureDesc texture;
        std::uint32_t dimension;
    };
    auto n = [](R r) { return static_cast<std::uint32_t>(r); };
    // The layer count picks the array form and the sample count the multisampled form, and both
    // can apply at once, as with 3 layers and 2 samples.
    const Case cases[] = {
        {"1D", texture(D::TEXTURE_1D, 1), n(R::TEXTURE1D)},
        {"1D array", texture(D::TEXTURE_1D, 2), n(R::TEXTURE1DARRAY)},
        {"2D", texture(D::TEXTURE_2D, 1), n(R::TEXTURE2D)},
        {"2D multisampled", texture(D::TEXTURE_2D, 1, 4), n(R::TEXTURE2DMS)},
        {"2D array", texture(D::TEXTURE_2D, 3), n(R::TEXTURE2DARRAY)},
        {"2D multisampled array", texture(D::TEXTURE_2D, 3, 2), n(R::TEXTURE2DMSARRAY)},
        {"3D", texture(D::TEXTURE_3D, 1), n(R::TEXTURE3D)},
        {"unknown", texture(D::UNKNOWN, 1), n(R::UNKNOWN)},
    };
    for (const Case& c : cases) {
        // A null view asks for the whole texture at its first mip, although the helper gives each
        // texture four mips.
        const ferrin::D3D12TargetViewDescription target = ferrin::renderTargetView(c.texture, nullptr);
        EXPECT_EQ(target.dimension, c.dimension) << c.what;
        EXPECT_EQ(target.format, 28u) << c.what;
        EXPECT_EQ(target.mipSlice, 0u) << c.what;
        EXPECT_EQ(target.firstArraySlice, 0u) << c.what;
        EXPECT_EQ(target.arraySize, c.texture.arraySize) << c.what;
        // Depth slices matter for 3D targets alone, so wSize is 1 there and 0 for the other
        // dimensions.
        EXPECT_EQ(target.wSize, c.dimension == n(R::TEXTURE3D) ? 1u : 0u) << c.what;
    }
}

TEST(D3D12FramebufferViews, AViewChoosesFormatMipAndLayers) {
    const RenderTextureDesc layered = texture(D::TEXTURE_2D, 6);
    RenderTextureViewDesc view;
    view.dimension = V::TEXTURE_2D;
    view.format = RenderFormat::R8G8B8A8_UINT;
    view.mipSlice = 2;
    // Layer 4 of 6 leaves 6 - 4 = 2 layers, so the requested 5 becomes 2; a longer range would run
    // past the texture.
    view.arrayIndex = 4;
    view.arraySize = 5; // clamped to the two layers left
    const ferrin::D3D12TargetViewDescription target = ferrin::renderTargetView(layered, &view);
    EXPECT_EQ(target.format, 30u);
    EXPECT_EQ(target.dimension, static_cast<std::uint32_t>(ferrin::D3D12RtvDimension::TEXTURE2DARRAY));
    EXPECT_EQ(target.mipSlice, 2u);
    EXPECT_EQ(target.firstArraySlice, 4u);
    EXPECT_EQ(target.arraySize, 2u);

    // Render targets have no cube dimension, so a cube view gives 0 even on a texture with six
    // layers.
    view.dimension = V::TEXTURE_CUBE;
    EXPECT_EQ(ferrin::renderTargetView(layered, &view).dimension, 0u);
}

TEST(D3D12FramebufferViews, DepthStencilViews) {
    using S = ferrin::D3D12DsvDimension;
    RenderTextureDesc depth = texture(D::TEXTURE_2D, 1);
    depth.format = RenderFormat::D32_FLOAT_S8_UINT;
    // The combined format must become the depth-stencil format here, not the typeless one used for
    // the resource.
    ferrin::D3D12TargetViewDescription target = ferrin::depthStencilView(depth, nullptr, false);
    EXPECT_EQ(target.format, 20u); // D32_FLOAT_S8X24_UINT
    EXPECT_EQ(target.dimension, static_cast<std::uint32_t>(S::TEXTURE2D));
    EXPECT_EQ(target.flags, 0u);
    EXPECT_EQ(ferrin::depthStencilView(depth, nullptr, true).flags, ferrin::D3D12DsvFlag::READ_ONLY_DEPTH);

    depth.arraySize = 2;
    depth.multisampling.sampleCount = 4;
    EXPECT_EQ(ferrin::depthStencilView(depth, nullptr, false).dimension,
              static_cast<std::uint32_t>(S::TEXTURE2DMSARRAY));
    // The sample count is still 4 from the step above, yet a 1D texture has no multisampled form,
    // so the plain array form is expected.
    depth.dimension = D::TEXTURE_1D;
    EXPECT_EQ(ferrin::depthStencilView(depth, nullptr, false).dimension,
              static_cast<std::uint32_t>(S::TEXTURE1DARRAY));
    // Depth-stencil views have no 3D dimension.
    depth.dimension = D::TEXTURE_3D;
    EXPECT_EQ(ferrin::depthStencilView(depth, nullptr, false).dimension, 0u);

    RenderTextureViewDesc view;
    view.dimension = V::TEXTURE_2D;
    view.format = RenderFormat::D32_FLOAT;
    // The texture has a colour format from the helper, so the 40 expected below can come only from
    // the view.
    const RenderTextureDesc single = texture(D::TEXTURE_2D, 1);
    target = ferrin::depthStencilView(single, &view, false);
    EXPECT_EQ(target.format, 40u);
    EXPECT_EQ(target.dimension, static_cast<std::uint32_t>(S::TEXTURE2D));
}

} // namespace framebuffer_views_test
