// Buffers, textures and texture views as the platform describes them: formats, sizes, flags, the
// states resources start in, view ranges and component mappings.
#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/d3d12/dxgi_formats.h"
#include "ferrin/d3d12/pool_description.h"
#include "ferrin/d3d12/resource_description.h"
#include "ferrin/d3d12/texture_view_description.h"

#include <gtest/gtest.h>

namespace resource_description_test {

using ferrin::RenderBufferDesc;
using ferrin::RenderFormat;
namespace BufferFlag = ferrin::RenderBufferFlag;
namespace State = ferrin::D3D12ResourceState;

// One render format maps to up to three platform formats: one for the resource, one for shader
// reads and one for the depth-stencil view. The combined format uses 19, 21 and 20 for them, so
// the three functions can't stand in for each other.
TEST(D3D12Formats, TheCombinedDepthFormatAndTheViewsOfDepth) {
    EXPECT_EQ(ferrin::toDxgiFormat(RenderFormat::D32_FLOAT_S8_UINT), 19u);
    EXPECT_EQ(ferrin::toDxgiShaderReadFormat(RenderFormat::D32_FLOAT_S8_UINT), 21u);
    EXPECT_EQ(ferrin::toDxgiDepthStencilFormat(RenderFormat::D32_FLOAT_S8_UINT), 20u);
    EXPECT_EQ(ferrin::toDxgiShaderReadFormat(RenderFormat::D32_FLOAT), 41u);
    EXPECT_EQ(ferrin::toDxgiShaderReadFormat(RenderFormat::D16_UNORM), 55u);
    EXPECT_EQ(ferrin::toDxgiDepthStencilFormat(RenderFormat::D32_FLOAT), 40u);
    // A number that is no known format must come back as INVALID from both lookups, whether it is
    // 75 or as large as 1000.
    EXPECT_EQ(ferrin::toDxgiFormat(static_cast<RenderFormat>(75)), ferrin::DxgiFormat::INVALID);
    EXPECT_EQ(ferrin::toDxgiShaderReadFormat(static_cast<RenderFormat>(1000)), ferrin::DxgiFormat::INVALID);
}

// Each row follows one buffer through three functions: its resource description, its starting
// state and its heap type. The text in what is printed on failure to tell which row broke.
TEST(D3D12Buffers, SizesFlagsAndStartingStates) {
    struct Case {
        const char* what;
        std::uint64_t size;
        ferrin::RenderHeapType heap;
        std::uint32_t flags;
        std::uint64_t width;
        std::uint32_t resourceFlags;
        std::uint32_t state;
        ferrin::D3D12HeapType d3d12Heap;
    };
    using H = ferrin::RenderHeapType;
    using D = ferrin::D3D12HeapType;
    constexpr std::uint32_t uav = ferrin::D3D12ResourceFlag::ALLOW_UNORDERED_ACCESS;
    // Only constant buffers are rounded, up to a multiple of 256: 100 becomes 256, 256 stays, and
    // a vertex buffer of 100 stays 100. Unordered access is allowed for UNORDERED_ACCESS, scratch
    // and acceleration structure buffers, but not for STORAGE alone. The state comes from the heap
    // for upload and read-back, because D3D12 requires GENERIC_READ and COPY_DEST there. An
    // acceleration structure must start in its own state, since D3D12 doesn't let it transition
    // into that state later. An unknown heap type falls back to DEFAULT.
    const Case cases[] = {
        {"constant buffer of 100", 100, H::DEFAULT, BufferFlag::CONSTANT, 256, 0, State::COMMON, D::DEFAULT},
        {"constant buffer of 256", 256, H::DEFAULT, BufferFlag::CONSTANT, 256, 0, State::COMMON, D::DEFAULT},
        {"vertex buffer unrounded", 100, H::DEFAULT, BufferFlag::VERTEX, 100, 0, State::COMMON, D::DEFAULT},
        {"storage alone: no UAV", 64, H::DEFAULT, BufferFlag::STORAGE, 64, 0, State::COMMON, D::DEFAULT},
        {"unordered access", 64, H::DEFAULT, BufferFlag::UNORDERED_ACCESS, 64, uav, State::COMMON,
         D::DEFAULT},
        {"scratch", 64, H::DEFAULT, BufferFlag::ACCELERATION_STRUCTURE_SCRATCH, 64, uav, State::COMMON,
         D::DEFAULT},
        {"acceleration structure", 64, H::DEFAULT, BufferFlag::ACCELERATION_STRUCTURE, 64, uav,
         State::RAYTRACING_ACCELERATION_STRUCTURE, D::DEFAULT},
        {"upload", 64, H::UPLOAD, BufferFlag::NONE, 64, 0, State::GENERIC_READ, D::UPLOAD},
        {"read-back", 64, H::READBACK, BufferFlag::NONE, 64, 0, State::COPY_DEST, D::READBACK},
        {"GPU upload", 64, H::GPU_UPLOAD, BufferFlag::NONE, 64, 0, State::COMMON, D::GPU_UPLOAD},
        {"unknown heap", 64, H::UNKNOWN, BufferFlag::NONE, 64, 0, State::COMMON, D::DEFAULT},
    };
    for (const Case& c : cases) {
        RenderBufferDesc desc;
        desc.size = c.size;
        desc.heapType = c.heap;
        desc.flags = c.flags;
        const ferrin::D3D12ResourceDescription resource = ferrin::bufferResourceDescription(desc);
        // D3D12 accepts a buffer only with a row-major layout and no format, so these values hold
        // for every row whatever its flags.
        EXPECT_EQ(resource.dimension, ferrin::D3D12ResourceDimension::BUFFER) << c.what;
        EXPECT_EQ(resource.width, c.width) << c.what;
        EXPECT_EQ(resource.flags, c.resourceFlags) << c.what;
        EXPECT_EQ(resource.layout, ferrin::D3D12TextureLayout::ROW_MAJOR) << c.what;
        EXPECT_EQ(resource.format, 0u) << c.what;
        EXPECT_EQ(ferrin::bufferInitialState(desc), c.state) << c.what;
        EXPECT_EQ(ferrin::toD3D12HeapType(c.heap), c.d3d12Heap) << c.what;
    }
}

TEST(D3D12Textures, DimensionsSizesAndFlags) {
    // Depth and array size are set to different values to show which one is used: a 3D texture
    // takes its depth, 16, and ignores the array size, 4.
    ferrin::RenderTextureDesc volume;
    volume.dimension = ferrin::RenderTextureDimension::TEXTURE_3D;
    volume.width = 64;
    volume.height = 32;
    volume.depth = 16;
    volume.arraySize = 4;
    volume.mipLevels = 7;
    volume.format = RenderFormat::R16G16B16A16_FLOAT;
    volume.flags = ferrin::RenderTextureFlag::STORAGE | ferrin::RenderTextureFlag::UNORDERED_ACCESS;
    const ferrin::D3D12ResourceDescription v = ferrin::textureResourceDescription(volume);
    EXPECT_EQ(v.dimension, ferrin::D3D12ResourceDimension::TEXTURE3D);
    EXPECT_EQ(v.width, 64u);
    EXPECT_EQ(v.height, 32u);
    EXPECT_EQ(v.depthOrArraySize, 16u);
    EXPECT_EQ(v.mipLevels, 7u);
    EXPECT_EQ(v.format, 10u);
    EXPECT_EQ(v.layout, ferrin::D3D12TextureLayout::UNKNOWN);
    // STORAGE adds no flag of its own; the single flag here comes from UNORDERED_ACCESS.
    EXPECT_EQ(v.flags, ferrin::D3D12ResourceFlag::ALLOW_UNORDERED_ACCESS);

    // The 2D counterpart of the volume: the shared field now takes the array size, 6, and the
    // depth of 9 is ignored.
    ferrin::RenderTextureDesc target;
    target.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
    target.arraySize = 6;
    target.depth = 9;
    target.multisampling.sampleCount = ferrin::RenderSampleCount::COUNT_4;
    target.textureArrangement = ferrin::RenderTextureArrangement::ROW_MAJOR;
    target.format = RenderFormat::D32_FLOAT_S8_UINT;
    target.flags = ferrin::RenderTextureFlag::RENDER_TARGET | ferrin::RenderTextureFlag::DEPTH_TARGET |
                   ferrin::RenderTextureFlag::CUBE;
    const ferrin::D3D12ResourceDescription t = ferrin::textureResourceDescription(target);
    EXPECT_EQ(t.dimension, ferrin::D3D12ResourceDimension::TEXTURE2D);
    EXPECT_EQ(t.depthOrArraySize, 6u);
    EXPECT_EQ(t.sampleCount, 4u);
    // A depth target keeps the resource format 19 rather than the depth-stencil format 20, so that
    // both depth and shader-read views can be made of it.
    EXPECT_EQ(t.format, 19u);
    // The layout follows the requested arrangement; the volume above left it at its default and
    // got UNKNOWN.
    EXPECT_EQ(t.layout, ferrin::D3D12TextureLayout::ROW_MAJOR);
    // CUBE leaves no trace in the resource flags. The exact comparison would fail if it added a
    // bit.
    EXPECT_EQ(t.flags, ferrin::D3D12ResourceFlag::ALLOW_RENDER_TARGET |
                           ferrin::D3D12ResourceFlag::ALLOW_DEPTH_STENCIL);

    // A description with no dimension set yields UNKNOWN instead of being taken for a 2D texture.
    ferrin::RenderTextureDesc unknown;
    EXPECT_EQ(ferrin::textureResourceDescription(unknown).dimension, ferrin::D3D12ResourceDimension::UNKNOWN);
}

// The count of a view is cut to what remains after its start, separately for mips and layers. With
// 5 mips, a view from mip 2 asking for 10 gets 5 - 2 = 3.
TEST(D3D12TextureViews, RangesAreClampedToWhatTheTextureHas) {
    ferrin::RenderTextureDesc texture;
    texture.mipLevels = 5;
    texture.arraySize = 6;
    texture.format = RenderFormat::D32_FLOAT;
    struct Case {
        std::uint32_t mipSlice, mipLevels, arrayIndex, arraySize;
        std::uint32_t expectedMips, expectedLayers;
    };
    // UINT32_MAX works as "all the rest". A start at or past the end gives 0: from mip 9 of 5, a
    // plain unsigned 5 - 9 would wrap to a huge count. A requested count of 0 stays 0 and doesn't
    // mean "all".
    const Case cases[] = {
        {2, 10, 0, UINT32_MAX, 3, 6}, {0, UINT32_MAX, 4, 1, 5, 1}, {4, 1, 5, 9, 1, 1},
        {5, 1, 6, 1, 0, 0},           {9, 2, 100, 3, 0, 0},        {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ferrin::RenderTextureViewDesc view;
        view.format = RenderFormat::D32_FLOAT;
        view.mipSlice = c.mipSlice;
        view.mipLevels = c.mipLevels;
        view.arrayIndex = c.arrayIndex;
        view.arraySize = c.arraySize;
        const ferrin::D3D12TextureViewDescription d = ferrin::textureViewDescription(texture, view);
        EXPECT_EQ(d.mipLevels, c.expectedMips) << c.mipSlice << " " << c.mipLevels;
        EXPECT_EQ(d.arraySize, c.expectedLayers) << c.arrayIndex << " " << c.arraySize;
        // Only the counts are clamped. The start is passed on unchanged even when it lies outside
        // the texture, so an empty view is recognised by its count and not by its start.
        EXPECT_EQ(d.mipSlice, c.mipSlice);
        EXPECT_EQ(d.arrayIndex, c.arrayIndex);
        // The view asks for the depth format but gets the colour format that shaders can read.
        EXPECT_EQ(d.format, ferrin::DxgiFormat::R32_FLOAT);
    }
}

// Each component takes three bits, red lowest, and 0x1000 is set in every encoding. Identity is 0
// | 1 << 3 | 2 << 6 | 3 << 9 = 0x688, which gives 0x1688 with that bit.
TEST(D3D12TextureViews, ComponentMappings) {
    using S = ferrin::RenderSwizzle;
    struct Case {
        ferrin::RenderComponentMapping mapping;
        std::uint32_t encoded;
    };
    // IDENTITY depends on its position: in green it encodes 1, the same as G. ZERO is 4 and ONE is
    // 5. The unknown swizzle 99 stands in the alpha position and encodes 3, so it is treated like
    // IDENTITY.
    const Case cases[] = {
        {{S::IDENTITY, S::IDENTITY, S::IDENTITY, S::IDENTITY}, 0x1688},
        {{S::R, S::G, S::B, S::A}, 0x1688},
        {{S::B, S::G, S::R, S::A}, 0x2 | 1 << 3 | 0 << 6 | 3 << 9 | 0x1000},
        {{S::R, S::R, S::R, S::ONE}, 0 | 0 << 3 | 0 << 6 | 5 << 9 | 0x1000},
        {{S::ZERO, S::IDENTITY, S::A, static_cast<S>(99)}, 4 | 1 << 3 | 3 << 6 | 3 << 9 | 0x1000},
    };
    for (const Case& c : cases) EXPECT_EQ(ferrin::shaderComponentMapping(c.mapping), c.encoded);
    // An empty mapping must equal the platform default, so callers that set no mapping get the
    // channels unchanged.
    EXPECT_EQ(ferrin::shaderComponentMapping({}), ferrin::d3d12DefaultComponentMapping);
}

// The second argument decides about the custom upload heap, but only for GPU_UPLOAD pools. The
// same description is used with true and false to show that the argument alone makes the
// difference.
TEST(D3D12Pools, HeapsFlagsAndTheUnifiedMemoryUploadHeap) {
    ferrin::RenderPoolDesc desc;
    desc.heapType = ferrin::RenderHeapType::GPU_UPLOAD;
    desc.useLinearAlgorithm = true;
    desc.allowOnlyBuffers = true;
    desc.minBlockCount = 1;
    desc.maxBlockCount = 4;
    ferrin::D3D12PoolDescription pool = ferrin::poolDescription(desc, true);
    EXPECT_TRUE(pool.linearAlgorithm);
    EXPECT_TRUE(pool.customUploadHeap);
    EXPECT_EQ(pool.heapFlags, ferrin::D3D12HeapFlag::ALLOW_ONLY_BUFFERS);
    EXPECT_EQ(pool.minBlockCount, 1u);
    EXPECT_EQ(pool.maxBlockCount, 4u);
    pool = ferrin::poolDescription(desc, false);
    EXPECT_FALSE(pool.customUploadHeap);
    // Without the custom heap, the pool still asks for the GPU_UPLOAD heap type.
    EXPECT_EQ(pool.heapType, ferrin::D3D12HeapType::GPU_UPLOAD);

    // The reset clears the linear algorithm and buffers-only settings of the first pool, which
    // would otherwise show up in the checks below.
    desc = {};
    desc.heapType = ferrin::RenderHeapType::UPLOAD;
    pool = ferrin::poolDescription(desc, true);
    // The argument is true here too, yet an ordinary upload pool doesn't get a custom heap.
    EXPECT_FALSE(pool.customUploadHeap);
    EXPECT_FALSE(pool.linearAlgorithm);
    EXPECT_EQ(pool.heapType, ferrin::D3D12HeapType::UPLOAD);
    EXPECT_EQ(pool.heapFlags, ferrin::D3D12HeapFlag::NONE);
}

} // namespace resource_description_test
