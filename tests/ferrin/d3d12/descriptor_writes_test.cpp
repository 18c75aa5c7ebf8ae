// What a descriptor set writes for the buffers and textures bound to its slots.
#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/d3d12/descriptor_writes.h"

#include <gtest/gtest.h>

namespace descriptor_writes_test {

using ferrin::D3D12DescriptorWriteKind;
using ferrin::RenderFormat;
using Type = ferrin::RenderDescriptorRangeType;

// Checks the buffer and texture descriptors that are computed as plain values, so no Direct3D
// device is needed. Each table row goes through bufferDescriptor or textureDescriptor and the
// returned record is compared field by field. The slot type picks the kind of view, the bound
// resource and optional view fill in the rest, and the kind NONE tells that there is nothing to
// write. The tests share no state, and the view helper below supplies the texture views for the
// dimension tests.
TEST(D3D12DescriptorWrites, BufferViewsBySlotType) {
    const ferrin::RenderBufferStructuredView structured{48, 2};
    const RenderFormat rgba = RenderFormat::R32G32B32A32_FLOAT;
    struct Case {
        const char* what;
        Type type;
        std::uint64_t size;
        D3D12DescriptorWriteKind kind;
        std::uint64_t cbvSize;
        // The values expected in the descriptor. A field that does not apply to the kind must come
        // back as zero, so stale or mixed-up fields fail too.
        std::uint32_t format, elements, stride, flags, first;
    };
    using K = D3D12DescriptorWriteKind;
    // A size of 0 means the whole 1000-byte buffer. Constant buffers round up to multiples of 256:
    // 1000 gives 1024 and 100 gives 256. Element counts round down: 1000 / 16 is 62, 1000 / 48 is
    // 20, and 10 bytes hold two 4-byte words. Texture and sampler slots take no buffer.
    const Case cases[] = {
        {"constant, whole buffer", Type::CONSTANT_BUFFER, 0, K::CBV, 1024, 0, 0, 0, 0, 0},
        {"constant, 100 bytes", Type::CONSTANT_BUFFER, 100, K::CBV, 256, 0, 0, 0, 0, 0},
        {"formatted", Type::FORMATTED_BUFFER, 0, K::SRV, 0, 2, 1000 / 16, 0, 0, 0},
        {"read-write formatted", Type::READ_WRITE_FORMATTED_BUFFER, 64, K::UAV, 0, 2, 4, 0, 0, 0},
        {"structured", Type::STRUCTURED_BUFFER, 0, K::SRV, 0, 0, 1000 / 48, 48, 0, 2},
        {"read-write structured", Type::READ_WRITE_STRUCTURED_BUFFER, 96, K::UAV, 0, 0, 2, 48, 0, 2},
        {"byte address", Type::BYTE_ADDRESS_BUFFER, 0, K::SRV, 0, 39, 250, 0, 1, 0},
        {"read-write byte address", Type::READ_WRITE_BYTE_ADDRESS_BUFFER, 10, K::UAV, 0, 39, 2, 0, 1, 0},
        {"texture slot", Type::TEXTURE, 0, K::NONE, 0, 0, 0, 0, 0, 0},
        {"sampler slot", Type::SAMPLER, 0, K::NONE, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Both the structured view and the format are passed for each slot type, so the rows also
        // prove that a type ignores the one it does not use.
        const ferrin::D3D12BufferDescriptor d =
            ferrin::bufferDescriptor(c.type, 1000, c.size, &structured, &rgba);
        EXPECT_EQ(d.kind, c.kind) << c.what;
        EXPECT_EQ(d.sizeInBytes, c.cbvSize) << c.what;
        EXPECT_EQ(d.format, c.format) << c.what;
        EXPECT_EQ(d.numElements, c.elements) << c.what;
        EXPECT_EQ(d.structureByteStride, c.stride) << c.what;
        EXPECT_EQ(d.flags, c.flags) << c.what;
        EXPECT_EQ(d.firstElement, c.first) << c.what;
        // The component mapping belongs to shader resource views; the other kinds must leave it at
        // zero.
        EXPECT_EQ(d.componentMapping, c.kind == K::SRV ? ferrin::d3d12DefaultComponentMapping : 0u) << c.what;
    }
}

// A structured slot needs a stride and a formatted slot needs a format. Without them no element
// count can be worked out, so the result is NONE and not a half-filled view.
TEST(D3D12DescriptorWrites, BufferViewsWithoutWhatTheyNeedWriteNothing) {
    // The element count is the size divided by the stride, so a zero stride must be caught before
    // the division, just like a missing view.
    const ferrin::RenderBufferStructuredView noStride{0, 0};
    EXPECT_EQ(ferrin::bufferDescriptor(Type::STRUCTURED_BUFFER, 64, 0, nullptr, nullptr).kind,
              D3D12DescriptorWriteKind::NONE);
    EXPECT_EQ(ferrin::bufferDescriptor(Type::READ_WRITE_STRUCTURED_BUFFER, 64, 0, &noStride, nullptr).kind,
              D3D12DescriptorWriteKind::NONE);
    EXPECT_EQ(ferrin::bufferDescriptor(Type::FORMATTED_BUFFER, 64, 0, nullptr, nullptr).kind,
              D3D12DescriptorWriteKind::NONE);
}

// Builds a view whose mip and format values differ from zero and from each other, so that a
// swapped or forgotten field shows up in the checks.
ferrin::D3D12TextureViewDescription view(ferrin::RenderTextureViewDimension dimension,
                                         std::uint32_t arraySize, std::uint32_t arrayIndex = 0) {
    ferrin::D3D12TextureViewDescription v;
    v.dimension = dimension;
    v.format = 28;
    v.mipSlice = 1;
    v.mipLevels = 3;
    v.arraySize = arraySize;
    v.arrayIndex = arrayIndex;
    v.componentMapping = 0x1688;
    return v;
}

// The dimension comes from three inputs: the view's own dimension, its layer count, and the sample
// count of the texture.
TEST(D3D12DescriptorWrites, TextureViewDimensions) {
    using V = ferrin::RenderTextureViewDimension;
    using S = ferrin::D3D12SrvDimension;
    using U = ferrin::D3D12UavDimension;
    ferrin::RenderTextureDesc single;
    ferrin::RenderTextureDesc multisampled;
    multisampled.multisampling.sampleCount = ferrin::RenderSampleCount::COUNT_4;
    struct Case {
        const char* what;
        const ferrin::RenderTextureDesc* texture;
        ferrin::D3D12TextureViewDescription view;
        // Zero stands for an unknown dimension, and the loop then expects the kind NONE.
        std::uint32_t srv, uav;
    };
    // The two dimension enumerations are different types, so the parameter is generic and one
    // helper serves both columns.
    auto n = [](auto dimension) { return static_cast<std::uint32_t>(dimension); };
    // More than one layer selects the array form. Six layers of a cube view make one plain cube,
    // and a cube has no read-write form, hence its 0.
    const Case cases[] = {
        {"1D", &single, view(V::TEXTURE_1D, 1), n(S::TEXTURE1D), n(U::TEXTURE1D)},
        {"1D array", &single, view(V::TEXTURE_1D, 2), n(S::TEXTURE1DARRAY), n(U::TEXTURE1DARRAY)},
        {"2D", &single, view(V::TEXTURE_2D, 1), n(S::TEXTURE2D), n(U::TEXTURE2D)},
        {"2D array", &single, view(V::TEXTURE_2D, 4), n(S::TEXTURE2DARRAY), n(U::TEXTURE2DARRAY)},
        {"2D multisampled", &multisampled, view(V::TEXTURE_2D, 1), n(S::TEXTURE2DMS), n(U::TEXTURE2D)},
        {"2D multisampled array", &multisampled, view(V::TEXTURE_2D, 3), n(S::TEXTURE2DMSARRAY),
         n(U::TEXTURE2DARRAY)},
        {"3D", &single, view(V::TEXTURE_3D, 1), n(S::TEXTURE3D), n(U::TEXTURE3D)},
        {"cube", &single, view(V::TEXTURE_CUBE, 6), n(S::TEXTURECUBE), 0},
        {"unknown", &single, view(V::UNKNOWN, 1), 0, 0},
    };
    for (const Case& c : cases) {
        const ferrin::D3D12TextureDescriptor read =
            ferrin::textureDescriptor(Type::TEXTURE, c.texture, &c.view);
        EXPECT_EQ(read.dimension, c.srv) << c.what;
        EXPECT_EQ(read.kind, c.srv ? D3D12DescriptorWriteKind::SRV : D3D12DescriptorWriteKind::NONE)
            << c.what;
        const ferrin::D3D12TextureDescriptor write =
            ferrin::textureDescriptor(Type::READ_WRITE_TEXTURE, c.texture, &c.view);
        EXPECT_EQ(write.dimension, c.uav) << c.what;
        EXPECT_EQ(write.kind, c.uav ? D3D12DescriptorWriteKind::UAV : D3D12DescriptorWriteKind::NONE)
            << c.what;
    }

    // Twelve layers starting at layer 6 are two cubes, 12 / 6. The first slice stays counted in
    // layers, so it remains 6.
    const ferrin::D3D12TextureViewDescription cubes = view(V::TEXTURE_CUBE, 12, 6);
    const ferrin::D3D12TextureDescriptor cubeArray =
        ferrin::textureDescriptor(Type::TEXTURE, &single, &cubes);
    EXPECT_EQ(cubeArray.dimension, n(S::TEXTURECUBEARRAY));
    EXPECT_EQ(cubeArray.firstArraySlice, 6u);
    EXPECT_EQ(cubeArray.arraySize, 2u);
    EXPECT_EQ(cubeArray.mostDetailedMip, 1u);
    EXPECT_EQ(cubeArray.mipLevels, 3u);
    EXPECT_EQ(cubeArray.format, 28u);
}

TEST(D3D12DescriptorWrites, MissingTexturesAndViews) {
    ferrin::RenderTextureDesc texture;
    // A read slot without a texture still gets a view, marked as a null resource. There is no
    // resource to take a format or dimension from, so the descriptor has to name both itself.
    const ferrin::D3D12TextureDescriptor nullRead =
        ferrin::textureDescriptor(Type::TEXTURE, nullptr, nullptr);
    EXPECT_EQ(nullRead.kind, D3D12DescriptorWriteKind::SRV);
    EXPECT_TRUE(nullRead.nullResource);
    EXPECT_EQ(nullRead.format, 41u); // R32_FLOAT
    EXPECT_EQ(nullRead.dimension, static_cast<std::uint32_t>(ferrin::D3D12SrvDimension::TEXTURE2D));
    // Unlike the read slot, an empty read-write slot writes nothing.
    EXPECT_EQ(ferrin::textureDescriptor(Type::READ_WRITE_TEXTURE, nullptr, nullptr).kind,
              D3D12DescriptorWriteKind::NONE);
    // With a texture but no view, the flag asks for the resource's default view, for reading and
    // for writing alike.
    EXPECT_TRUE(ferrin::textureDescriptor(Type::TEXTURE, &texture, nullptr).defaultView);
    const ferrin::D3D12TextureDescriptor ownUav =
        ferrin::textureDescriptor(Type::READ_WRITE_TEXTURE, &texture, nullptr);
    EXPECT_EQ(ownUav.kind, D3D12DescriptorWriteKind::UAV);
    EXPECT_TRUE(ownUav.defaultView);
    // A texture offered to a buffer slot is refused by the slot type, even though the texture
    // itself is valid.
    EXPECT_EQ(ferrin::textureDescriptor(Type::CONSTANT_BUFFER, &texture, nullptr).kind,
              D3D12DescriptorWriteKind::NONE);
}

} // namespace descriptor_writes_test
