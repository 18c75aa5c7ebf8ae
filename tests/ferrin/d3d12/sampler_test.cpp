// Sampler descriptions: filters, address modes, anisotropy, comparison and border colours.
#include "ferrin/d3d12/sampler.h"

#include <gtest/gtest.h>

namespace sampler_test {

using ferrin::RenderFilter;
using ferrin::RenderMipmapMode;
using ferrin::RenderSamplerDesc;

// The filter is a sum of bits: 0x10 for linear minification, 0x04 for linear magnification, 0x01
// for linear mipmaps and 0x80 for comparison. Linear everywhere with comparison is thus 0x15 +
// 0x80 = 0x95.
TEST(D3D12Samplers, FiltersFromTheThreeChoicesOrAnisotropy) {
    struct Case {
        RenderFilter min, mag;
        RenderMipmapMode mip;
        bool anisotropy, comparison;
        std::uint32_t filter, maxAnisotropy;
    };
    const RenderFilter N = RenderFilter::NEAREST, L = RenderFilter::LINEAR;
    const RenderMipmapMode MN = RenderMipmapMode::NEAREST, ML = RenderMipmapMode::LINEAR;
    // Anisotropy overrides the three filter choices: all NEAREST still gives 0x55, or 0xD5 with
    // comparison. The limit of 16 is the description's own default, since the test sets none, and
    // it drops to 1 when anisotropy is off. UNKNOWN counts as nearest, so only the magnification
    // bit 0x04 remains in the last case.
    const Case cases[] = {
        {N, N, MN, false, false, 0x00, 1},
        {L, L, ML, false, false, 0x15, 1},
        {L, N, MN, false, false, 0x10, 1},
        {N, L, ML, false, false, 0x05, 1},
        {L, L, ML, false, true, 0x95, 1},
        {N, N, MN, true, false, 0x55, 16},
        {N, N, MN, true, true, 0xD5, 16},
        {RenderFilter::UNKNOWN, L, RenderMipmapMode::UNKNOWN, false, false, 0x04, 1},
    };
    for (const Case& c : cases) {
        RenderSamplerDesc desc;
        desc.minFilter = c.min;
        desc.magFilter = c.mag;
        desc.mipmapMode = c.mip;
        desc.anisotropyEnabled = c.anisotropy;
        desc.comparisonEnabled = c.comparison;
        const ferrin::D3D12SamplerDescription sampler = ferrin::samplerDescription(desc);
        EXPECT_EQ(sampler.filter, c.filter) << std::hex << c.filter;
        EXPECT_EQ(sampler.maxAnisotropy, c.maxAnisotropy) << std::hex << c.filter;
    }
}

// One description is changed step by step, so each later check also carries the settings made
// before it.
TEST(D3D12Samplers, AddressModesComparisonAndBorders) {
    using A = ferrin::RenderTextureAddressMode;
    using D = ferrin::D3D12TextureAddressMode;
    RenderSamplerDesc desc;
    desc.addressU = A::MIRROR_ONCE;
    desc.addressV = A::BORDER;
    desc.addressW = A::UNKNOWN;
    desc.comparisonFunc = ferrin::RenderComparisonFunction::ALWAYS;
    desc.borderColor = ferrin::RenderBorderColor::OPAQUE_BLACK;
    desc.mipLODBias = -0.5f;
    desc.minLOD = 1.0f;
    desc.maxLOD = 4.0f;
    ferrin::D3D12SamplerDescription sampler = ferrin::samplerDescription(desc);
    EXPECT_EQ(sampler.addressU, D::MIRROR_ONCE);
    EXPECT_EQ(sampler.addressV, D::BORDER);
    // An UNKNOWN address mode falls back to WRAP.
    EXPECT_EQ(sampler.addressW, D::WRAP);
    // Without comparison the function is NEVER whatever was asked.
    EXPECT_EQ(sampler.comparisonFunc, ferrin::D3D12ComparisonFunc::NEVER);
    // Opaque black differs from the transparent fallback only in alpha, so channel 3 is the one
    // that tells them apart.
    EXPECT_EQ(sampler.borderColor[0], 0.0f);
    EXPECT_EQ(sampler.borderColor[3], 1.0f);
    EXPECT_EQ(sampler.mipLODBias, -0.5f);
    EXPECT_EQ(sampler.minLOD, 1.0f);
    EXPECT_EQ(sampler.maxLOD, 4.0f);

    desc.comparisonEnabled = true;
    EXPECT_EQ(ferrin::samplerDescription(desc).comparisonFunc, ferrin::D3D12ComparisonFunc::ALWAYS);
    // A value outside the enumeration must not reach the D3D12 description; it becomes NEVER even
    // with comparison enabled.
    desc.comparisonFunc = static_cast<ferrin::RenderComparisonFunction>(9);
    EXPECT_EQ(ferrin::samplerDescription(desc).comparisonFunc, ferrin::D3D12ComparisonFunc::NEVER);

    desc.borderColor = ferrin::RenderBorderColor::UNKNOWN;
    sampler = ferrin::samplerDescription(desc);
    for (float channel : sampler.borderColor) EXPECT_EQ(channel, 0.0f);

    desc.shaderVisibility = 3;
    desc.borderColor = ferrin::RenderBorderColor::OPAQUE_WHITE;
    // The sampler object keeps the visibility and the border colour's enumerator beside the
    // converted description, which holds the colour only as four floats.
    const ferrin::D3D12Sampler object(desc);
    EXPECT_EQ(object.shaderVisibility(), 3u);
    EXPECT_EQ(object.borderColor(), ferrin::RenderBorderColor::OPAQUE_WHITE);
    for (float channel : object.description().borderColor) EXPECT_EQ(channel, 1.0f);
}

} // namespace sampler_test
