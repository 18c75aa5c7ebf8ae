// The debugger's framebuffer and draw-call limits as the workload thread applies them.
#include "lumara/frame/view_limits.h"
#include "lumara/inspector/debugger.h"

#include "debugger_workload.h"

#include <gtest/gtest.h>

namespace view_limits_test {

using Lumara::Projection;

// Each view index names the last item kept, and -1 sets no limit. Draw calls are counted across
// pairs in order, so index 12 keeps 13 calls: the first pair's 10 and 3 of the second's.
TEST(ViewLimitsTest, PairsAndADrawCallBudgetCountedOverThePairs) {
    zanth::test::DebuggerWorkload frame;
    frame.addPair();
    frame.addProjection(Projection::Perspective);
    for (int i = 0; i < 6; i++) frame.addCall();
    frame.addProjection(Projection::Rectangle);
    for (int i = 0; i < 4; i++) frame.addCall();
    frame.addPair();
    frame.addProjection(Projection::Rectangle);
    for (int i = 0; i < 5; i++) frame.addCall();

    const struct {
        // An index past the last pair, such as 7 here, keeps both pairs.
        int32_t lastPair;
        int32_t lastDrawCall;
        uint32_t pairs;
        // One entry per kept pair; a pair the budget never reaches stays listed with 0.
        std::vector<uint32_t> calls;
    } cases[] = {
        {-1, -1, 2, {10, 5}}, {-1, 4, 2, {5, 0}},   {-1, 0, 2, {1, 0}},
        {-1, 12, 2, {10, 3}}, {-1, 15, 2, {10, 5}}, {0, -1, 1, {10}},
        {0, 12, 1, {10}},     {1, 9, 2, {10, 0}},   {7, -1, 2, {10, 5}},
    };
    Lumara::Debugger debugger;
    for (const auto& c : cases) {
        debugger.viewFramebufferIndex = c.lastPair;
        debugger.viewDrawCallIndex = c.lastDrawCall;
        // viewLimits is given only the workload, so the indices must be copied into it first,
        // replacing the previous case's.
        debugger.copySnapshot(frame.workload, false);
        const Lumara::ViewLimits limits = Lumara::viewLimits(frame.workload);
        EXPECT_EQ(limits.pairCount, c.pairs) << c.lastPair << " " << c.lastDrawCall;
        EXPECT_EQ(limits.pairDrawCalls, c.calls) << c.lastPair << " " << c.lastDrawCall;
    }
}

} // namespace view_limits_test
