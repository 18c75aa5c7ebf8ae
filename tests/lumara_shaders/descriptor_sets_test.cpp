// Descriptor-set classes: dense descriptor indices in binding order, the common raster set with and
// without ray tracing, the texture array's boundless range, immutable samplers shared with the
// library, and sets created on a device.
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/raster_descriptor_sets.h"
#include "lumara/shaders/shader_library.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

namespace descriptor_sets_test {

using ferrin::RenderDescriptorRangeType;

// Compares what the descriptor-set classes describe with fixed index and binding numbers, and
// reads back the sets that a recording device creates. SetUp fills the linear and nearest sampler
// groups of the library first, because the constructors that receive the library take their
// immutable samplers from it. Sets built with a null device are checked through their description
// and index members alone; sets built with device_ are also checked through get(). GoogleTest
// makes a new fixture for each test, so a capability changed in one test does not reach another.
class DescriptorSets : public ::testing::Test {
protected:
    void SetUp() override {
        library_.linearSamplers.setup(device_, ferrin::RenderFilter::LINEAR, true);
        library_.nearestSamplers.setup(device_, ferrin::RenderFilter::NEAREST, false);
    }

    // Declared before library_, so it is destroyed after it and the samplers the library holds are
    // released while the device still exists.
    ferrin_recording::RecordingDevice device_;
    Lumara::ShaderLibrary library_{false, false};
};

// Index and binding differ by one in this set: indices run from 0 to 20 and bindings from 1 to 21,
// so srcLookAtIndices at index 11 has binding 12.
TEST_F(DescriptorSets, TheVertexStageSetNumbersItsTwentyOneBindingsFromZero) {
    const Lumara::RSPProcessDescriptorSet set;
    const auto& desc = set.description();
    // Fatal on a mismatch, because the loop below reads 21 elements through a raw pointer.
    ASSERT_EQ(desc.descriptorRangesCount, 21u);
    for (std::uint32_t i = 0; i < 21; ++i) {
        EXPECT_EQ(desc.descriptorRanges[i].binding, i + 1);
        EXPECT_EQ(desc.descriptorRanges[i].count, 1u);
    }
    EXPECT_EQ(set.srcPos, 0u);
    EXPECT_EQ(set.srcLookAtIndices, 11u);
    EXPECT_EQ(set.rspViewportVector, 12u);
    EXPECT_EQ(set.worldTransforms, 17u);
    EXPECT_EQ(set.dstCol, 20u);
    // Indices 11 and 12 lie on either side of the change from formatted to structured buffers, so
    // a range added or lost before them shows up here as well.
    EXPECT_EQ(desc.descriptorRanges[11].type, RenderDescriptorRangeType::FORMATTED_BUFFER);
    EXPECT_EQ(desc.descriptorRanges[12].type, RenderDescriptorRangeType::STRUCTURED_BUFFER);
    EXPECT_EQ(desc.descriptorRanges[18].type, RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER);
    // The set was built without a device, so there is a layout to read but no device object behind
    // it.
    EXPECT_EQ(set.get(), nullptr);
}

// The optional range sits at index 25 with binding 26. Without it the later ranges move down one
// index but keep their bindings, so code must take an index from the set instance and not assume
// one number for both variants.
TEST_F(DescriptorSets, TheCommonRasterSetShiftsOnlyTheIndicesAfterTheAccelerationStructure) {
    const Lumara::RasterCommonDescriptorSet plain(nullptr, library_, false);
    const Lumara::RasterCommonDescriptorSet traced(nullptr, library_, true);
    EXPECT_EQ(plain.description().descriptorRangesCount, 66u);
    EXPECT_EQ(traced.description().descriptorRangesCount, 67u);
    // These indices lie below 25, ahead of the optional range, so both variants must give the same
    // numbers.
    for (const auto* set : {&plain, &traced}) {
        EXPECT_EQ(set->FrParams, 0u);
        EXPECT_EQ(set->instanceRDPParams, 1u);
        EXPECT_EQ(set->DynamicRenderParams, 5u);
        EXPECT_EQ(set->gLinearWrapWrapSampler, 6u);
        EXPECT_EQ(set->gNearestClampClampSampler, 23u);
        EXPECT_EQ(set->RtParams, 24u);
    }
    // Binding 27 is the range after RtParams (and after the acceleration structure when present).
    EXPECT_EQ(plain.description().descriptorRanges[25].binding, 27u);
    EXPECT_EQ(traced.description().descriptorRanges[25].binding, 26u);
    EXPECT_EQ(traced.description().descriptorRanges[25].type, RenderDescriptorRangeType::ACCELERATION_STRUCTURE);
    EXPECT_EQ(traced.description().descriptorRanges[26].binding, 27u);
    // The plain set skips binding 26, so from index 25 on a binding is its index plus two: 27 at
    // index 25 and 67 at index 65. The traced set has one more range in front, which makes its
    // indices one higher.
    EXPECT_EQ(plain.gDiffuse + 1, traced.gDiffuse);
    EXPECT_EQ(plain.description().descriptorRanges[plain.gDiffuse].binding, 49u);
    EXPECT_EQ(plain.description().descriptorRanges[plain.gDepth].binding, 60u);
    EXPECT_EQ(plain.description().descriptorRanges[65].binding, 67u);
    EXPECT_EQ(plain.description().descriptorRanges[65].type, RenderDescriptorRangeType::TEXTURE);

    // The samplers are the library's own objects, in set order.
    EXPECT_EQ(plain.description().descriptorRanges[6].immutableSampler[0], library_.linearSamplers.wrapWrap.get());
    EXPECT_EQ(plain.description().descriptorRanges[14].immutableSampler[0],
              library_.linearSamplers.clampClamp.get());
    EXPECT_EQ(plain.description().descriptorRanges[15].immutableSampler[0],
              library_.nearestSamplers.wrapWrap.get());
    // Element 0 is the same sampler object in both sets, while the check after it shows that each
    // set keeps its own array to point at it.
    EXPECT_EQ(plain.description().descriptorRanges[15].immutableSampler[0],
              traced.description().descriptorRanges[15].immutableSampler[0]);
    EXPECT_NE(plain.description().descriptorRanges[15].immutableSampler,
              traced.description().descriptorRanges[15].immutableSampler);
}

// The range count is the fixed size of the array in the layout, 8192, and the capacity travels
// separately as boundlessRangeSize. A capacity of 1 therefore changes the second number and leaves
// the first alone.
TEST_F(DescriptorSets, ATextureArrayOfCapacityOneStillDeclaresTheWholeArray) {
    const Lumara::TextureArrayDescriptorSet set(&device_, 1);
    const auto& desc = set.description();
    ASSERT_EQ(desc.descriptorRangesCount, 1u);
    EXPECT_EQ(desc.descriptorRanges[0].count, 8192u);
    EXPECT_TRUE(desc.lastRangeIsBoundless);
    EXPECT_EQ(desc.boundlessRangeSize, 1u);
    EXPECT_EQ(set.capacity, 1u);
    EXPECT_EQ(set.gTextures, 0u);
    // Both names give index 0: the set has a single range, and the two are aliases for it.
    EXPECT_EQ(set.gTMEM, 0u);
    // get() returns a base pointer. The cast gives null both for a missing set and for one of
    // another type, so the assertion below covers both.
    const auto* created = dynamic_cast<ferrin_recording::RecordingDescriptorSet*>(set.get());
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->lastRangeIsBoundless);
    EXPECT_EQ(created->boundlessRangeSize, 1u);
}

TEST_F(DescriptorSets, ATextureArrayNeverHoldsMoreThanTheDeviceLetsAStageRead) {
    // Must be lowered before the sets are built, since the constructor works out the capacity:
    // 1501 is cut to 1000, while 999 is under the limit and stays.
    device_.capabilities.maxBoundlessTextures = 1000;
    const Lumara::TextureArrayDescriptorSet bounded(&device_, 1501);
    EXPECT_EQ(bounded.capacity, 1000u);
    EXPECT_EQ(bounded.description().boundlessRangeSize, 1000u);
    const Lumara::TextureArrayDescriptorSet within(&device_, 999);
    EXPECT_EQ(within.capacity, 999u);
    // Without a device the set only describes the layout, at the capacity asked.
    const Lumara::TextureArrayDescriptorSet described(nullptr, 1501);
    EXPECT_EQ(described.description().boundlessRangeSize, 1501u);

    // Null means the device is supported; otherwise the function returns the reason as text, which
    // is why the next check compares characters and not pointers.
    EXPECT_EQ(Lumara::TextureArrayDescriptorSet::unsupportedReason(device_.capabilities), nullptr);
    device_.capabilities.descriptorIndexing = false;
    EXPECT_STREQ(Lumara::TextureArrayDescriptorSet::unsupportedReason(device_.capabilities),
                 "the device lacks descriptor indexing");
}

TEST_F(DescriptorSets, SetsWithSamplersTakeTheLibrarysOrTheGivenOne) {
    // Keeps the dense index, used to find the range, apart from the binding expected inside it,
    // because the two need not be equal.
    struct Case {
        const Lumara::DescriptorSetBase* set;
        std::uint32_t samplerIndex;
        std::uint32_t binding;
        const ferrin::RenderSampler* sampler;
    };
    const Lumara::BicubicDescriptorSet bicubic(nullptr, library_);
    const Lumara::ComposeDescriptorSet compose(nullptr, library_);
    const Lumara::TextureFilterDescriptorSet filter(nullptr, library_);
    const Lumara::PostProcessDescriptorSet post(nullptr, library_);
    // Takes the sampler itself instead of the library, so the caller chooses the filter and border
    // mode.
    const Lumara::VideoInterfaceDescriptorSet video(nullptr, library_.nearestSamplers.borderBorder.get());
    const Case cases[] = {
        {&bicubic, bicubic.gSampler, 3, library_.nearestSamplers.clampClamp.get()},
        {&compose, compose.gSampler, 0, library_.linearSamplers.clampClamp.get()},
        {&filter, filter.gSampler, 3, library_.nearestSamplers.clampClamp.get()},
        {&post, post.gSampler, 4, library_.linearSamplers.clampClamp.get()},
        {&video, video.gSampler, 2, library_.nearestSamplers.borderBorder.get()},
    };
    for (const Case& c : cases) {
        const auto& range = c.set->description().descriptorRanges[c.samplerIndex];
        EXPECT_EQ(range.type, RenderDescriptorRangeType::SAMPLER);
        EXPECT_EQ(range.binding, c.binding);
        // Fatal, because the next line reads through this pointer, which would be null for a range
        // without immutable samplers.
        ASSERT_NE(range.immutableSampler, nullptr);
        EXPECT_EQ(range.immutableSampler[0], c.sampler);
    }
    EXPECT_EQ(compose.gDiffuse, 2u);
    EXPECT_EQ(compose.gTransparent, 7u);
}

TEST_F(DescriptorSets, ASetMadeWithADeviceIsCreatedFromItsDescription) {
    const Lumara::FbChangesOutputDescriptorSet set(&device_);
    const auto* created = dynamic_cast<ferrin_recording::RecordingDescriptorSet*>(set.get());
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(created->ranges.size(), 3u);
    // Here index and binding agree, since this set's bindings start at 0, unlike those of the
    // vertex stage set.
    EXPECT_EQ(created->ranges[2].binding, 2u);
    EXPECT_EQ(created->ranges[2].type, RenderDescriptorRangeType::READ_WRITE_TEXTURE);
    EXPECT_EQ(set.gOutputChangeBoolean, 2u);
}

} // namespace descriptor_sets_test
