// Frame pacing: how many frames consecutive workloads stand for and their weights, against a table
// computed exactly with fractions by frame_pacing_table.py; and the rules around it.
#include "lumara/frame/frame_pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace frame_pacing_test {

using Lumara::FramePacing;
using Lumara::FramePlan;
using Lumara::FrameWeights;

// Checks how many frames each workload is given and between which weights they are drawn. A plan
// adds a workload's ticks and fixes its frame count; nextWeights is then called once per planned
// frame and consumes ticks as it goes. Ticks left over stay in the FramePacing object, so the
// result for a workload depends on those before it. The remaining tests cover what resets the
// ticks, what skips frames and what happens without interpolation.
struct ExpectedWorkload {
    uint32_t target;
    uint32_t rate;
    uint32_t workload; // index in the run of consecutive workloads
    std::vector<std::pair<double, double>> weights;
};

// Printed by frame_pacing_table.py.
const std::vector<ExpectedWorkload> expectedWorkloads = {
    {60, 30, 0, {{0.000000000, 0.500000000}, {0.500000000, 1.000000000}}},
    {60, 30, 1, {{0.000000000, 0.500000000}, {0.500000000, 1.000000000}}},
    {60, 30, 2, {{0.000000000, 0.500000000}, {0.500000000, 1.000000000}}},
    {144,
     30,
     0,
     {{0.000000000, 0.208333333},
      {0.208333333, 0.416666667},
      {0.416666667, 0.625000000},
      {0.625000000, 0.833333333}}},
    {144,
     30,
     1,
     {{0.000000000, 0.041666667},
      {0.041666667, 0.250000000},
      {0.250000000, 0.458333333},
      {0.458333333, 0.666666667},
      {0.666666667, 0.875000000}}},
    {144,
     30,
     2,
     {{0.000000000, 0.083333333},
      {0.083333333, 0.291666667},
      {0.291666667, 0.500000000},
      {0.500000000, 0.708333333},
      {0.708333333, 0.916666667}}},
    {60, 20, 0, {{0.000000000, 0.333333333}, {0.333333333, 0.666666667}, {0.666666667, 1.000000000}}},
    {60, 20, 1, {{0.000000000, 0.333333333}, {0.333333333, 0.666666667}, {0.666666667, 1.000000000}}},
    {60, 20, 2, {{0.000000000, 0.333333333}, {0.333333333, 0.666666667}, {0.666666667, 1.000000000}}},
    {120, 50, 0, {{0.000000000, 0.416666667}, {0.416666667, 0.833333333}}},
    {120, 50, 1, {{0.000000000, 0.250000000}, {0.250000000, 0.666666667}}},
    {120, 50, 2, {{0.000000000, 0.083333333}, {0.083333333, 0.500000000}, {0.500000000, 0.916666667}}},
};

// Takes the pacing by reference so that the remainder carries into the next call. 120 over 50 adds
// 120 ticks and spends 50 a frame: two frames leave 20, so the next workload's first frame ends at
// (50 - 20) / 120 = 0.25.
std::vector<FrameWeights> renderWorkload(FramePacing& pacing, uint32_t target, uint32_t rate) {
    const FramePlan plan = pacing.plan(target, rate, true);
    std::vector<FrameWeights> weights;
    for (uint32_t i = 0; i < plan.frames; ++i) weights.push_back(pacing.nextWeights(plan, false, 0.0f));
    return weights;
}

TEST(FramePacing, ConsecutiveWorkloadsMatchTheExactTable) {
    FramePacing pacing;
    for (const ExpectedWorkload& expected : expectedWorkloads) {
        SCOPED_TRACE(testing::Message()
                     << expected.target << "/" << expected.rate << " workload " << expected.workload);
        // Index 0 starts a new run without leftover ticks, so the rows of a run have to stay
        // together and in order.
        if (expected.workload == 0) pacing = FramePacing();
        const std::vector<FrameWeights> weights = renderWorkload(pacing, expected.target, expected.rate);
        // Stops the test on a different count, as the loop below indexes both lists with one
        // index.
        ASSERT_EQ(weights.size(), expected.weights.size());
        for (size_t i = 0; i < weights.size(); ++i) {
            // The table is printed to nine decimals, so the weights are compared within a
            // tolerance.
            EXPECT_NEAR(weights[i].previous, expected.weights[i].first, 1e-6) << "frame " << i;
            EXPECT_NEAR(weights[i].current, expected.weights[i].second, 1e-6) << "frame " << i;
        }
    }
}

TEST(FramePacing, TheTicks144Over30LeaveCarryTheRemainder) {
    FramePacing pacing;
    renderWorkload(pacing, 144, 30);
    // The workload adds 144 ticks and each frame takes 30: four frames use 120 and 24 remain.
    EXPECT_EQ(pacing.accumulatedTicks() - pacing.consumedTicks(), 24);
}

TEST(FramePacing, ATargetAtOrBelowTheGameRateGivesOneFullFrameAndResetsTheTicks) {
    for (uint32_t target : {30u, 20u}) {
        FramePacing pacing;
        // Leaves 24 ticks behind first, so that the zeros expected below show a reset and not just
        // a fresh object.
        renderWorkload(pacing, 144, 30);
        const FramePlan plan = pacing.plan(target, 30, true);
        EXPECT_EQ(plan.frames, 1u);
        EXPECT_FALSE(plan.interpolating);
        const FrameWeights weights = pacing.nextWeights(plan, false, 0.0f);
        EXPECT_EQ(weights.previous, 0.0f);
        EXPECT_EQ(weights.current, 1.0f);
        EXPECT_EQ(pacing.accumulatedTicks(), 0);
        EXPECT_EQ(pacing.consumedTicks(), 0);
    }
}

TEST(FramePacing, NoTargetOrNoPlaceToInterpolateGivesOneFrame) {
    FramePacing pacing;
    // A target of 0 and a game rate of 0 each fall back to a single frame; the case between them
    // has usable rates but is not allowed to interpolate.
    EXPECT_EQ(pacing.plan(0, 30, true).frames, 1u);
    EXPECT_FALSE(pacing.plan(60, 30, false).interpolating);
    EXPECT_EQ(pacing.plan(60, 0, true).frames, 1u);
}

TEST(FramePacing, ARepeatIsDrawnAtItsPauseWeight) {
    FramePacing pacing;
    const FramePlan plan = pacing.plan(60, 30, false);
    // For a repeat the pause weight becomes the current weight and the previous one gets the rest,
    // 1 - 0.25 = 0.75.
    const FrameWeights weights = pacing.nextWeights(plan, true, 0.25f);
    EXPECT_FLOAT_EQ(weights.previous, 0.75f);
    EXPECT_FLOAT_EQ(weights.current, 0.25f);
}

TEST(FramePacing, DeltaTime) {
    // Without any rate the step falls back to a thirtieth of a second. Otherwise it follows the
    // game rate, or the target rate when interpolating.
    EXPECT_EQ(FramePacing::deltaTime(0, 0, false), 0.033333335f);
    EXPECT_EQ(FramePacing::deltaTime(60, 30, false), 1.0f / 30.0f);
    EXPECT_EQ(FramePacing::deltaTime(60, 30, true), 1.0f / 60.0f);
}

TEST(FramePacing, BeingBehindRendersOneFrameFewer) {
    FramePacing pacing;
    renderWorkload(pacing, 60, 20);
    // Holds for one plan only: the next workload has two frames and the one after it three again.
    pacing.setBehind();
    const std::vector<FrameWeights> weights = renderWorkload(pacing, 60, 20);
    ASSERT_EQ(weights.size(), 2u);
    // The skipped frame's ticks are consumed: the two frames left end the window.
    EXPECT_NEAR(weights[0].previous, 1.0 / 3.0, 1e-6);
    // Of the thirds 0 to 1/3, 1/3 to 2/3 and 2/3 to 1 the first is skipped, so the motion still
    // ends at the full current weight.
    EXPECT_NEAR(weights[1].current, 1.0, 1e-6);
    EXPECT_EQ(renderWorkload(pacing, 60, 20).size(), 3u);
}

TEST(FramePacing, DroppedAndAbandonedFramesConsumeTheirTicks) {
    FramePacing pacing;
    const FramePlan plan = pacing.plan(60, 20, true);
    // The plan adds 60 ticks at 20 per frame: one frame is drawn, one dropped and one abandoned,
    // which uses up all 60.
    pacing.nextWeights(plan, false, 0.0f);
    pacing.dropFrame();
    pacing.abandon(1);
    EXPECT_EQ(pacing.consumedTicks(), pacing.accumulatedTicks());
    // With nothing left over or owed, the next workload gets its usual three frames.
    EXPECT_EQ(pacing.plan(60, 20, true).frames, 3u);
}

} // namespace frame_pacing_test
