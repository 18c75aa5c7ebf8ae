// Descriptor sets on this back end: binding slots and their places in the two runs, the runs taken
// from the heaps and given back, and a set that could not get its runs.
#include "ferrin/d3d12/descriptor_set_layout.h"
#include "ferrin/d3d12/sampler.h"

#include "tests/ferrin/d3d12/descriptor_ranges.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace descriptor_set_layout_test {

using ferrin::D3D12DescriptorRun;
using ferrin::RenderDescriptorRange;
using Type = ferrin::RenderDescriptorRangeType;

using d3d12_test::range;
using d3d12_test::setOf;

// Follows a descriptor set from its description to the places it occupies in the heaps. A layout
// turns the ranges into numbered slots, each with a position in either the view run or the sampler
// run, and allocates nothing itself. The runs object takes those two stretches from the heaps when
// it is built and returns them when it is destroyed, and heap indices and table bindings come from
// the layout and the runs together. If either run cannot be had, the set counts as incomplete and
// gives out neither indices nor bindings.
TEST(D3D12DescriptorSetLayout, SlotsTakeTheNextPlaceOfTheirRun) {
    const std::vector<RenderDescriptorRange> ranges = {range(Type::CONSTANT_BUFFER, 1),
                                                       range(Type::SAMPLER, 2), range(Type::TEXTURE, 3)};
    const ferrin::D3D12DescriptorSetLayout layout(setOf(ranges));
    // One constant buffer and three textures share the view run; the samplers are counted apart.
    EXPECT_EQ(layout.viewCount(), 4u);
    EXPECT_EQ(layout.samplerCount(), 2u);
    struct Expected {
        Type type;
        D3D12DescriptorRun run;
        std::uint32_t position;
    };
    // Each run counts its own positions: the samplers in the middle start at 0 in their run, and
    // the textures after them go on at 1, directly behind the constant buffer.
    const Expected expected[] = {
        {Type::CONSTANT_BUFFER, D3D12DescriptorRun::VIEW, 0}, {Type::SAMPLER, D3D12DescriptorRun::SAMPLER, 0},
        {Type::SAMPLER, D3D12DescriptorRun::SAMPLER, 1},      {Type::TEXTURE, D3D12DescriptorRun::VIEW, 1},
        {Type::TEXTURE, D3D12DescriptorRun::VIEW, 2},         {Type::TEXTURE, D3D12DescriptorRun::VIEW, 3}};
    ASSERT_EQ(layout.slots().size(), 6u);
    for (std::uint32_t i = 0; i < 6; ++i) {
        const auto slot = layout.locate(i);
        ASSERT_TRUE(slot) << i;
        EXPECT_EQ(slot->type, expected[i].type) << i;
        EXPECT_EQ(slot->run, expected[i].run) << i;
        EXPECT_EQ(slot->position, expected[i].position) << i;
    }
    // Past the last slot of a set without a boundless range there is no place.
    EXPECT_FALSE(layout.locate(6));
}

TEST(D3D12DescriptorSetLayout, ABoundlessRangeIsOneSlotWhoseElementsFollowIt) {
    const std::vector<RenderDescriptorRange> only = {range(Type::TEXTURE, 1)};
    // The boundless size replaces the count of 1 in the range, so the view run has 4096 places
    // although only one slot is listed.
    const ferrin::D3D12DescriptorSetLayout boundless(setOf(only, true, 4096));
    EXPECT_EQ(boundless.slots().size(), 1u);
    EXPECT_EQ(boundless.viewCount(), 4096u);
    EXPECT_EQ(boundless.locate(10)->position, 10u);
    EXPECT_EQ(boundless.locate(4095)->position, 4095u);
    // Elements end with the declared size: 4095 is the last, and 4096 has no place.
    EXPECT_FALSE(boundless.locate(4096));

    const std::vector<RenderDescriptorRange> afterBuffer = {range(Type::CONSTANT_BUFFER, 2),
                                                            range(Type::TEXTURE, 1)};
    // Two buffers and eight elements make 10 views. Index 2 is the first texture and index 9 = 2 +
    // 7 the last; both belong to the same slot.
    const ferrin::D3D12DescriptorSetLayout mixed(setOf(afterBuffer, true, 8));
    EXPECT_EQ(mixed.viewCount(), 10u);
    EXPECT_EQ(mixed.locate(2)->position, 2u);
    EXPECT_EQ(mixed.locate(9)->position, 9u);
    EXPECT_EQ(mixed.locate(9)->type, Type::TEXTURE);
    EXPECT_FALSE(mixed.locate(10));

    // Size 0: the slot is there, its run has no room.
    const ferrin::D3D12DescriptorSetLayout empty(setOf(only, true, 0));
    EXPECT_EQ(empty.slots().size(), 1u);
    EXPECT_EQ(empty.viewCount(), 0u);
    EXPECT_FALSE(empty.locate(0));
}

TEST(D3D12DescriptorSetLayout, SamplersAloneTakeNoViewRunAndImmutableSamplersTakeNoPlace) {
    const std::vector<RenderDescriptorRange> samplers = {range(Type::SAMPLER, 3)};
    const ferrin::D3D12DescriptorSetLayout samplerSet(setOf(samplers));
    EXPECT_EQ(samplerSet.viewCount(), 0u);
    EXPECT_EQ(samplerSet.samplerCount(), 3u);

    const ferrin::D3D12Sampler sampler{ferrin::RenderSamplerDesc{}};
    // One pointer for each of the two samplers the range counts.
    const ferrin::RenderSampler* immutable[] = {&sampler, &sampler};
    std::vector<RenderDescriptorRange> ranges = {range(Type::TEXTURE, 1), range(Type::SAMPLER, 2),
                                                 range(Type::TEXTURE, 1)};
    ranges[1].immutableSampler = immutable;
    const ferrin::D3D12DescriptorSetLayout layout(setOf(ranges));
    EXPECT_EQ(layout.viewCount(), 2u);
    EXPECT_EQ(layout.samplerCount(), 0u);
    // Immutable samplers keep their slot numbers but have no place in a run. The numbering after
    // them is therefore unchanged: the second texture is still index 3, while its position in the
    // view run is 1.
    EXPECT_EQ(layout.slots().size(), 4u);
    EXPECT_FALSE(layout.locate(1));
    EXPECT_FALSE(layout.locate(2));
    EXPECT_EQ(layout.locate(3)->position, 1u);
}

TEST(D3D12DescriptorSetLayout, AnEmptySetHasNoSlots) {
    const ferrin::D3D12DescriptorSetLayout layout(setOf({}));
    EXPECT_TRUE(layout.slots().empty());
    EXPECT_FALSE(layout.locate(0));
}

// Gives each test two fresh heaps, small enough that a single set can exhaust either of them and
// that the free counts are easy to work out.
class D3D12DescriptorSetRunsTest : public ::testing::Test {
protected:
    ferrin::D3D12DescriptorAllocator viewHeap{64};
    ferrin::D3D12DescriptorAllocator samplerHeap{8};
};

TEST_F(D3D12DescriptorSetRunsTest, RunsAreTakenWrittenBoundAndGivenBack) {
    // Taking five descriptors first makes the set's run start at 5, so a heap index that forgot to
    // add the run's offset would show.
    ASSERT_EQ(viewHeap.allocate(5), 0u); // something before the set
    const std::vector<RenderDescriptorRange> ranges = {range(Type::TEXTURE, 3), range(Type::SAMPLER, 2)};
    const ferrin::D3D12DescriptorSetLayout layout(setOf(ranges));
    {
        // Lives in its own scope, because the runs go back to the heaps when the object is
        // destroyed.
        const ferrin::D3D12DescriptorSetRuns runs(layout, viewHeap, samplerHeap);
        ASSERT_TRUE(runs.complete());
        EXPECT_EQ(runs.viewOffset(), 5u);
        EXPECT_EQ(runs.viewCount(), 3u);
        EXPECT_EQ(runs.samplerOffset(), 0u);
        EXPECT_EQ(runs.samplerCount(), 2u);
        // Slot 2 has position 2 in the view run, which starts at 5, hence 7. Slot 4 is the second
        // sampler, at position 1 of a run that starts at 0.
        EXPECT_EQ(runs.heapIndex(layout, 2, D3D12DescriptorRun::VIEW), 7u);
        EXPECT_EQ(runs.heapIndex(layout, 4, D3D12DescriptorRun::SAMPLER), 1u);
        // A write into the other heap than the slot's would land on another slot's descriptor.
        EXPECT_FALSE(runs.heapIndex(layout, 4, D3D12DescriptorRun::VIEW));
        EXPECT_FALSE(runs.heapIndex(layout, 0, D3D12DescriptorRun::SAMPLER));

        // The two numbers are the root parameters for the view table and the sampler table, in
        // that order; each table starts at the first descriptor of its run.
        const ferrin::D3D12DescriptorTableBindings tables = ferrin::descriptorTableBindings(runs, 2, 3);
        ASSERT_EQ(tables.count, 2u);
        EXPECT_EQ(tables.tables[0].rootParameterIndex, 2u);
        EXPECT_EQ(tables.tables[0].firstDescriptor, 5u);
        EXPECT_EQ(tables.tables[1].rootParameterIndex, 3u);
        EXPECT_EQ(tables.tables[1].run, D3D12DescriptorRun::SAMPLER);
        // 64 - 5 - 3 = 56 views and 8 - 2 = 6 samplers are left while the set lives.
        EXPECT_EQ(viewHeap.freeCount(), 56u);
        EXPECT_EQ(samplerHeap.freeCount(), 6u);
    }
    // Only the set's three views came back; the five taken at the start are still held.
    EXPECT_EQ(viewHeap.freeCount(), 59u);
    EXPECT_EQ(samplerHeap.freeCount(), 8u);
}

TEST_F(D3D12DescriptorSetRunsTest, ASetWithoutItsRunsIsNeitherWrittenNorBound) {
    // 65 views are one more than the whole view heap, while the one sampler would fit.
    const std::vector<RenderDescriptorRange> tooManyViews = {range(Type::TEXTURE, 65),
                                                             range(Type::SAMPLER, 1)};
    const ferrin::D3D12DescriptorSetLayout viewLayout(setOf(tooManyViews));
    ::testing::internal::CaptureStderr();
    {
        const ferrin::D3D12DescriptorSetRuns runs(viewLayout, viewHeap, samplerHeap);
        EXPECT_FALSE(runs.complete());
        EXPECT_EQ(runs.viewCount(), 0u);
        EXPECT_EQ(runs.samplerCount(), 0u); // not attempted
        // Views are taken first, so their failure must leave the sampler heap untouched.
        EXPECT_EQ(samplerHeap.freeCount(), 8u);
        EXPECT_FALSE(runs.heapIndex(viewLayout, 0, D3D12DescriptorRun::VIEW));
        EXPECT_EQ(ferrin::descriptorTableBindings(runs, 0, 1).count, 0u);
    }
    // The output is read after the scope has closed, so it also covers the refused index, the
    // empty bindings and the destructor. The comparison is exact, which means the message appears
    // once and without a line break.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Allocator was unable to find free space for the set.");

    // The view run fits, the sampler run does not: the view run is held until the set goes, but
    // the set is not used.
    const std::vector<RenderDescriptorRange> tooManySamplers = {range(Type::TEXTURE, 4),
                                                                range(Type::SAMPLER, 9)};
    const ferrin::D3D12DescriptorSetLayout samplerLayout(setOf(tooManySamplers));
    ::testing::internal::CaptureStderr();
    {
        const ferrin::D3D12DescriptorSetRuns runs(samplerLayout, viewHeap, samplerHeap);
        // Having one of its two runs is not enough for a set to count as complete.
        EXPECT_FALSE(runs.complete());
        EXPECT_EQ(runs.viewCount(), 4u);
        EXPECT_EQ(runs.samplerCount(), 0u);
        // Slot 0 does have a descriptor in the view run held here, but no index is given out, so a
        // half-allocated set cannot be written in part.
        EXPECT_FALSE(runs.heapIndex(samplerLayout, 0, D3D12DescriptorRun::VIEW));
        EXPECT_EQ(ferrin::descriptorTableBindings(runs, 0, 1).count, 0u);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Allocator was unable to find free space for the set.");
    // The four views held by the incomplete set were returned with it, so a failed set leaks
    // nothing from the view heap.
    EXPECT_EQ(viewHeap.freeCount(), 64u);
}

} // namespace descriptor_set_layout_test
