// The pipeline-layout builder: empty layouts, pointers that survive the arrays' growth, copies of
// immutable-sampler arrays, and reuse.
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/pipeline_layout_builder.h"
#include "lumara/shaders/shader_library.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pipeline_layout_builder_test {

using ferrin::RenderDescriptorRangeType;
using Lumara::PipelineLayoutBuilder;

// Drives PipelineLayoutBuilder through its cycle of begin, adding push constants and descriptor
// sets, end, and reading the description. The builder gathers ranges and sampler pointers in
// arrays of its own, so the tests compare contents with the source sets and also check that the
// pointers differ. They cover an empty layout, growth over many sets, sources destroyed after end,
// and a second begin on a used builder.
TEST(PipelineLayoutBuilder, AnEmptyLayoutHasBothCountsZeroAndNoArrays) {
    PipelineLayoutBuilder builder;
    builder.begin(false, false);
    EXPECT_TRUE(builder.isOpen());
    builder.end();
    EXPECT_FALSE(builder.isOpen());
    const auto& desc = builder.getPipelineLayoutDesc();
    EXPECT_EQ(desc.pushConstantRangesCount, 0u);
    EXPECT_EQ(desc.pushConstantRanges, nullptr);
    EXPECT_EQ(desc.descriptorSetDescsCount, 0u);
    EXPECT_EQ(desc.descriptorSetDescs, nullptr);
    EXPECT_FALSE(desc.isLocal);
    EXPECT_FALSE(desc.allowInputLayout);
}

// A pointer into a growing array goes stale when the array moves, so this test adds enough sets to
// force growth and then follows the pointers of the finished description.
TEST(PipelineLayoutBuilder, EverySetPointsAtItsOwnRangesAfterTheArraysGrew) {
    ferrin_recording::RecordingDevice device;
    Lumara::ShaderLibrary library(false, false);
    library.linearSamplers.setup(device, ferrin::RenderFilter::LINEAR, true);
    library.nearestSamplers.setup(device, ferrin::RenderFilter::NEAREST, false);

    // Many sets first, so that the range and set arrays move while the builder collects them; the
    // sets with immutable samplers come last.
    std::vector<std::unique_ptr<Lumara::DescriptorSetBase>> sets;
    // Twenty sets of 21 ranges give 420 ranges before the two sets with samplers are added at
    // indices 20 and 21.
    for (int i = 0; i < 20; ++i) {
        sets.push_back(std::make_unique<Lumara::RSPProcessDescriptorSet>());
    }
    sets.push_back(std::make_unique<Lumara::PostProcessDescriptorSet>(nullptr, library));
    sets.push_back(std::make_unique<Lumara::BicubicDescriptorSet>(nullptr, library));

    PipelineLayoutBuilder builder;
    builder.begin(false, true);
    builder.addPushConstant({0, 0, 0, 16, ferrin::RenderShaderStageFlag::COMPUTE});
    for (std::size_t i = 0; i < sets.size(); ++i) {
        // The return value is the set's position in the layout, counted from 0 in the order of the
        // calls.
        EXPECT_EQ(builder.addDescriptorSet(sets[i]->description()), i);
    }
    builder.end();

    // Read after end(), when the builder has stopped collecting and its arrays no longer move.
    const auto& desc = builder.getPipelineLayoutDesc();
    EXPECT_TRUE(desc.allowInputLayout);
    ASSERT_EQ(desc.pushConstantRangesCount, 1u);
    EXPECT_EQ(desc.pushConstantRanges[0].size, 16u);
    ASSERT_EQ(desc.descriptorSetDescsCount, sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const auto& original = sets[i]->description();
        const auto& copy = desc.descriptorSetDescs[i];
        ASSERT_EQ(copy.descriptorRangesCount, original.descriptorRangesCount);
        // Equal contents behind different addresses prove a copy; equal addresses would tie the
        // layout to the lifetime of the source set.
        EXPECT_NE(copy.descriptorRanges, original.descriptorRanges) << "set " << i << " is not the builder's copy";
        for (std::uint32_t r = 0; r < copy.descriptorRangesCount; ++r) {
            EXPECT_EQ(copy.descriptorRanges[r].binding, original.descriptorRanges[r].binding);
            EXPECT_EQ(copy.descriptorRanges[r].type, original.descriptorRanges[r].type);
        }
    }
    // The sampler arrays are the builder's copies and outlive the sets they came from.
    const auto& bicubic = desc.descriptorSetDescs[21];
    const ferrin::RenderSampler* expected = library.nearestSamplers.clampClamp.get();
    const ferrin::RenderSampler* const* copied = bicubic.descriptorRanges[2].immutableSampler;
    ASSERT_NE(copied, nullptr);
    // Has to come before sets.clear(), because it still reads the source set's description.
    EXPECT_NE(copied, sets[21]->description().descriptorRanges[2].immutableSampler);
    // Destroys the source sets and the sampler arrays they own. The sampler objects belong to the
    // library, which is still alive, so the copied pointers must go on giving the same samplers.
    sets.clear();
    EXPECT_EQ(copied[0], expected);
    EXPECT_EQ(desc.descriptorSetDescs[20].descriptorRanges[4].immutableSampler[0],
              library.linearSamplers.clampClamp.get());
}

// Covers two kinds of reuse: one finished description creating two layouts, and one builder
// starting again after end().
TEST(PipelineLayoutBuilder, TwoLayoutsFromOneDescriptionAreAlikeAndBeginStartsAfresh) {
    ferrin_recording::RecordingDevice device;
    const Lumara::FbWriteBufferDescriptorSet buffer;
    const Lumara::FbWriteTextureDescriptorSet texture;
    PipelineLayoutBuilder builder;
    builder.begin(false, false);
    builder.addPushConstant({0, 0, 0, 36, ferrin::RenderShaderStageFlag::COMPUTE});
    builder.addDescriptorSet(buffer.description());
    builder.addDescriptorSet(texture.description());
    builder.end();
    auto first = device.createPipelineLayout(builder.getPipelineLayoutDesc());
    // Uses the same description a second time without another begin or end, so creating the first
    // layout must not have used it up.
    auto second = device.createPipelineLayout(builder.getPipelineLayoutDesc());
    const auto& a = static_cast<const ferrin_recording::RecordingPipelineLayout&>(*first);
    const auto& b = static_cast<const ferrin_recording::RecordingPipelineLayout&>(*second);
    EXPECT_EQ(a.descriptorSetCount, 2u);
    EXPECT_EQ(b.descriptorSetCount, 2u);
    ASSERT_EQ(a.pushConstantRanges.size(), 1u);
    ASSERT_EQ(b.pushConstantRanges.size(), 1u);
    EXPECT_EQ(a.pushConstantRanges[0].size, b.pushConstantRanges[0].size);

    // Nothing is added this time, so the two sets and one push constant of the first layout must
    // drop to zero, and isLocal must follow the new argument.
    builder.begin(true, false);
    builder.end();
    EXPECT_TRUE(builder.getPipelineLayoutDesc().isLocal);
    EXPECT_EQ(builder.getPipelineLayoutDesc().descriptorSetDescsCount, 0u);
    EXPECT_EQ(builder.getPipelineLayoutDesc().pushConstantRangesCount, 0u);
}

} // namespace pipeline_layout_builder_test
