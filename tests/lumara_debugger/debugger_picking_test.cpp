// Cursor picking over a small frame: rectangles by containment and frame order, triangles by
// barycentric depth, one entry per draw call, and stale or damaged indices skipped.
#include "lumara/inspector/debugger.h"

#include "debugger_workload.h"

#include <gtest/gtest.h>

namespace debugger_picking_test {

using Lumara::Debugger;
using Lumara::DrawCallIndices;
using Lumara::Float4;
using Lumara::Projection;
using zanth::test::DebuggerWorkload;

Lumara::DrawCall rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Lumara::DrawCall call;
    call.rect = Lumara::FixedRect(left, top, right, bottom);
    call.triangleCount = 2;
    return call;
}

// Two screen triangles over the square (0, 0) to (100, 100), at depths z0 and z1, as one draw call
// of a perspective projection. Returns the first face index.
uint32_t addSquare(DebuggerWorkload& frame, float z0, float z1) {
    Lumara::Workload& w = frame.workload;
    const uint32_t firstVertex = static_cast<uint32_t>(w.screenPositions.size());
    const uint32_t firstIndex = static_cast<uint32_t>(w.faceIndices.size());
    w.screenPositions.push_back({0, 0, z0, 1});
    w.screenPositions.push_back({100, 0, z0, 1});
    w.screenPositions.push_back({0, 100, z0, 1});
    w.screenPositions.push_back({100, 100, z1, 1});
    for (uint32_t v : {0u, 1u, 2u, 1u, 3u, 2u}) w.faceIndices.push_back(firstVertex + v);
    return firstIndex;
}

TEST(DebuggerPickingTest, LaterRectanglesComeFirstAndMissesChangeNothing) {
    DebuggerWorkload frame;
    frame.addPair();
    frame.addProjection(Projection::Rectangle);
    frame.addCall(rectangle(0, 0, 400, 400));       // pixels 0 to 100
    frame.addCall(rectangle(800, 800, 1200, 1200)); // far away
    frame.addPair();
    frame.addProjection(Projection::Rectangle);
    frame.addCall(rectangle(40, 40, 200, 200)); // pixels 10 to 50, inclusive edges

    Debugger debugger;
    debugger.pickedCalls = {{7, 7, 7}};
    EXPECT_FALSE(debugger.pickDrawCalls(frame.workload, Float4{150.0f, 150.0f, 0, 0}));
    ASSERT_EQ(debugger.pickedCalls.size(), 1u);

    // 50.1 pixels rounds to the quarter-pixel 200, on the small rectangle's edge.
    EXPECT_TRUE(debugger.pickDrawCalls(frame.workload, Float4{50.1f, 20.0f, 0, 0}));
    EXPECT_EQ(debugger.pickedCalls, (std::vector<DrawCallIndices>{{1, 0, 0}, {0, 0, 0}}));
    EXPECT_TRUE(debugger.pickDrawCalls(frame.workload, Float4{50.2f, 20.0f, 0, 0}));
    EXPECT_EQ(debugger.pickedCalls, (std::vector<DrawCallIndices>{{0, 0, 0}}));
}

TEST(DebuggerPickingTest, TrianglesSortByBarycentricDepthWithOneEntryPerCall) {
    DebuggerWorkload frame;
    frame.addPair();
    frame.addProjection(Projection::Perspective);
    Lumara::DrawCall call;
    call.triangleCount = 2;
    call.faceIndexStart = addSquare(frame, 0.6f, 0.6f);
    frame.addCall(call);
    // The second call slopes: its first triangle is at 0.2, the corner (100, 100) at 0.9.
    call.faceIndexStart = addSquare(frame, 0.2f, 0.9f);
    frame.addCall(call);
    // Behind the far plane: never picked.
    call.faceIndexStart = addSquare(frame, 1.5f, 1.5f);
    frame.addCall(call);

    Debugger debugger;
    ASSERT_TRUE(debugger.pickDrawCalls(frame.workload, Float4{20.0f, 20.0f, 0, 0}));
    EXPECT_EQ(debugger.pickedCalls, (std::vector<DrawCallIndices>{{0, 0, 1}, {0, 0, 0}}));
    // Near (100, 100) only the second triangles cover the cursor: the sloped call lies behind.
    ASSERT_TRUE(debugger.pickDrawCalls(frame.workload, Float4{95.0f, 95.0f, 0, 0}));
    EXPECT_EQ(debugger.pickedCalls, (std::vector<DrawCallIndices>{{0, 0, 0}, {0, 0, 1}}));
    // On the shared diagonal both triangles of a call pass: still one entry each.
    ASSERT_TRUE(debugger.pickDrawCalls(frame.workload, Float4{50.0f, 50.0f, 0, 0}));
    EXPECT_EQ(debugger.pickedCalls.size(), 2u);
}

TEST(DebuggerPickingTest, RawTrianglesReadTheRawVertexList) {
    DebuggerWorkload frame;
    frame.addPair();
    frame.addProjection(Projection::Triangle);
    for (float v : {0.f, 0.f, 0.3f, 1.f, 60.f, 0.f, 0.3f, 1.f, 0.f, 60.f, 0.3f, 1.f}) {
        frame.workload.rectPositions.push_back(v);
    }
    Lumara::DrawCall call;
    call.triangleCount = 1;
    call.rawFaceIndexStart = 0;
    frame.addCall(call);
    Debugger debugger;
    EXPECT_TRUE(debugger.pickDrawCalls(frame.workload, Float4{10.0f, 10.0f, 0, 0}));
    EXPECT_FALSE(debugger.pickDrawCalls(frame.workload, Float4{50.0f, 50.0f, 0, 0}));
}

TEST(DebuggerPickingTest, IndicesOutsideTheirListsAreSkipped) {
    DebuggerWorkload frame;
    frame.addPair();
    frame.addProjection(Projection::Perspective);
    Lumara::DrawCall call;
    call.triangleCount = 2;
    call.faceIndexStart = addSquare(frame, 0.5f, 0.5f);
    frame.workload.faceIndices[1] = 1000; // the first triangle names a vertex that does not exist
    frame.addCall(call);
    call.faceIndexStart = 4; // its second triangle runs past the index list
    frame.addCall(call);
    frame.addProjection(Projection::Triangle);
    call.triangleCount = 3; // claims more raw vertices than there are
    call.rawFaceIndexStart = 0;
    frame.addCall(call);

    Debugger debugger;
    EXPECT_FALSE(debugger.pickDrawCalls(frame.workload, Float4{10.0f, 10.0f, 0, 0}));
    ASSERT_TRUE(debugger.pickDrawCalls(frame.workload, Float4{90.0f, 90.0f, 0, 0}));
    EXPECT_EQ(debugger.pickedCalls, (std::vector<DrawCallIndices>{{0, 0, 0}}));
}

TEST(DebuggerPickingTest, FindingACallChecksEveryIndex) {
    DebuggerWorkload frame;
    frame.addPair();
    frame.addProjection(Projection::Rectangle);
    frame.addCall();
    EXPECT_NE(Debugger::findDrawCall(frame.workload, {0, 0, 0}), nullptr);
    for (const DrawCallIndices& stale :
         {DrawCallIndices{1, 0, 0}, DrawCallIndices{0, 1, 0}, DrawCallIndices{0, 0, 1}}) {
        EXPECT_EQ(Debugger::findDrawCall(frame.workload, stale), nullptr);
    }
}

} // namespace debugger_picking_test
