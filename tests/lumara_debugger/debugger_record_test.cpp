// The debugger record: its construction defaults, the snapshot the renderer's threads read, the
// camera taken over from a projection, and the names its tree and pick popup show.
#include "lumara/frame/color_packing.h"
#include "lumara/frame/present.h"
#include "lumara/inspector/debugger.h"

#include "debugger_workload.h"

#include <gtest/gtest.h>

namespace debugger_record_test {

using Lumara::Debugger;
using Lumara::DrawCallIndices;
using Lumara::Projection;

TEST(DebuggerRecordTest, ConstructionDefaults) {
    const Debugger debugger;
    EXPECT_EQ(debugger.focusLoadOperation, -1);
    EXPECT_EQ(debugger.focusTile, -1);
    EXPECT_EQ(debugger.focusCall, DrawCallIndices{});
    EXPECT_EQ(debugger.hoveredCall, DrawCallIndices{});
    EXPECT_FALSE(debugger.callHovered);
    EXPECT_FALSE(debugger.focusRequested);
    EXPECT_TRUE(debugger.pickedCalls.empty());
    EXPECT_FALSE(debugger.paused);
    EXPECT_FALSE(debugger.viewDepthBuffer);
    EXPECT_EQ(debugger.viewFramebufferIndex, -1);
    EXPECT_EQ(debugger.viewFramebufferAddress, 0u);
    EXPECT_EQ(debugger.viewDrawCallIndex, -1);
    EXPECT_EQ(debugger.interpolationWeight, 1.0f);
    EXPECT_FALSE(debugger.camera.enabled);
    EXPECT_FALSE(debugger.viewTransformGroups);
    EXPECT_FALSE(debugger.viewNativeSamplers);
    // Opaque magenta at half alpha, packed the same way as the colours of the colouring pass.
    EXPECT_EQ(Debugger::highlightColor, Lumara::float4ToRGBA32({1.0f, 0.0f, 1.0f, 0.5f}));
}

TEST(DebuggerRecordTest, IndicesOrderByPairThenProjectionThenCall) {
    // In each pair of indices the smaller side has the larger later fields where it can, so an
    // order that compared the fields in another sequence would fail.
    EXPECT_LT((DrawCallIndices{0, 5, 9}), (DrawCallIndices{1, 0, 0}));
    EXPECT_LT((DrawCallIndices{1, 0, 9}), (DrawCallIndices{1, 1, 0}));
    // The fields are unsigned: 0xFFFFFFFF is the largest call index, not -1, and sorts after 0.
    EXPECT_LT((DrawCallIndices{1, 1, 0}), (DrawCallIndices{1, 1, 0xFFFFFFFFu}));
}

TEST(DebuggerRecordTest, SnapshotCarriesTheSettingsIntoWorkloadAndPresent) {
    Debugger debugger;
    debugger.viewDepthBuffer = true;
    debugger.viewFramebufferIndex = 2;
    debugger.viewFramebufferAddress = 0x80123400;
    debugger.viewDrawCallIndex = 17;
    debugger.interpolationWeight = 0.25f;
    debugger.camera.enabled = true;
    // In the row-vector layout m[12] is the x translation. View and inverse get opposite signs so
    // that a swapped copy is noticed.
    debugger.camera.viewMatrix.m[12] = 5.0f;
    debugger.camera.invViewMatrix.m[12] = -5.0f;
    debugger.camera.projMatrix.m[11] = -1.0f;
    debugger.camera.nearPlane = 3.0f;
    debugger.camera.farPlane = 300.0f;

    zanth::test::DebuggerWorkload frame;
    // The second argument sets the workload's repeat flag, 1 for true. The call with false below
    // must write 0 again, not leave the old value.
    debugger.copySnapshot(frame.workload, true);
    const Lumara::Workload& w = frame.workload;
    EXPECT_EQ(w.inspectorView.word0, 1);
    EXPECT_EQ(w.inspectorView.lastPair, 2);
    // The cast compares the bits as unsigned, since 0x80123400 is above the largest signed 32-bit
    // value.
    EXPECT_EQ(static_cast<uint32_t>(w.inspectorView.word2), 0x80123400u);
    EXPECT_EQ(w.inspectorView.lastDrawCall, 17);
    EXPECT_EQ(w.pauseWeight, 0.25f);
    // The enabled flag is read through load(), unlike the plain matrices beside it.
    EXPECT_TRUE(w.camera.enabled.load());
    EXPECT_EQ(w.camera.view.m[12], 5.0f);
    EXPECT_EQ(w.camera.inverseView.m[12], -5.0f);
    EXPECT_EQ(w.camera.projection.m[11], -1.0f);
    EXPECT_EQ(w.camera.inspectorValues[0], 3.0f);
    EXPECT_EQ(w.camera.inspectorValues[1], 300.0f);
    EXPECT_EQ(w.repeat, 1);
    debugger.copySnapshot(frame.workload, false);
    EXPECT_EQ(w.repeat, 0);

    Lumara::Present present;
    debugger.copySnapshot(present);
    EXPECT_EQ(present.alternativeAddress, 0x80123400u);
    // Validity follows the viewed pair's index and not the address: at index -1 the present gets
    // no valid alternative, although the debugger still holds 0x80123400.
    EXPECT_TRUE(present.alternativeValid);
    debugger.viewFramebufferIndex = -1;
    debugger.copySnapshot(present);
    EXPECT_FALSE(present.alternativeValid);
}

TEST(DebuggerRecordTest, CameraFromProjectionTakesItsTransformAndIgnoresMissingOnes) {
    zanth::test::DebuggerWorkload frame;
    frame.addPair();
    frame.addProjection(Projection::Rectangle);
    // The second argument picks the projection's entry in the matrix lists. Here projection 1 uses
    // entry 1, and only that entry has a translation.
    frame.addProjection(Projection::Perspective, 1);
    frame.workload.viewMatrices.assign(2, Lumara::Matrix4::identity());
    frame.workload.projMatrices.assign(2, Lumara::Matrix4{});
    frame.workload.viewMatrices[1].m[13] = 7.0f;
    // A perspective projection with near 2, far 100 and a vertical field of view of 90 degrees.
    Lumara::Matrix4& p = frame.workload.projMatrices[1];
    p.m[0] = 1.0f;
    p.m[5] = 1.0f;
    // With near n and far f, element 10 is -(f + n) / (f - n) and element 14 is -2fn / (f - n).
    // Going back, near = m14 / (m10 - 1) = (-400/98) / (-200/98) = 2 and far = m14 / (m10 + 1) =
    // (-400/98) / (-4/98) = 100.
    p.m[10] = -102.0f / 98.0f;
    p.m[11] = -1.0f;
    p.m[14] = -400.0f / 98.0f;

    Debugger debugger;
    // Pair 0 has no projection 5, and the next call names a pair that does not exist. Both must
    // leave the camera disabled and its view at the identity.
    debugger.setCameraFromProjection(frame.workload, 0, 5);
    debugger.setCameraFromProjection(frame.workload, 3, 0);
    EXPECT_FALSE(debugger.camera.enabled);
    EXPECT_EQ(debugger.camera.viewMatrix.m[13], 0.0f);

    debugger.setCameraFromProjection(frame.workload, 0, 1);
    EXPECT_TRUE(debugger.camera.enabled);
    EXPECT_EQ(debugger.camera.groupIndex, 0u);
    EXPECT_EQ(debugger.camera.viewMatrix.m[13], 7.0f);
    // The view is a pure translation of 7 along y, so its inverse is the same translation negated.
    EXPECT_NEAR(debugger.camera.invViewMatrix.m[13], -7.0f, 1e-6f);
    EXPECT_NEAR(debugger.camera.nearPlane, 2.0f, 1e-4f);
    EXPECT_NEAR(debugger.camera.farPlane, 100.0f, 1e-2f);
    // The field of view is 2 * atan(1 / m5), and with m5 = 1 that is pi / 2.
    EXPECT_NEAR(debugger.camera.fovRadians, 1.5707963f, 1e-5f);
}

TEST(DebuggerRecordTest, NamesOfPairsProjectionsAndCalls) {
    zanth::test::DebuggerWorkload frame;
    frame.addPair();
    frame.addProjection(Projection::Rectangle);
    frame.addCall();
    frame.addPair();
    frame.addProjection(Projection::Triangle);
    frame.addCall();
    frame.addPair();
    // Types 1 to 4 have names, and 9 stands for any type without one.
    for (uint32_t type : {1u, 2u, 3u, 4u, 9u}) frame.addProjection(type);
    for (int i = 0; i < 15; i++) frame.addCall();

    EXPECT_EQ(Debugger::framebufferPairName(12), "Framebuffers #12");
    EXPECT_EQ(Debugger::drawCallLabel(frame.workload, {2, 0, 14}),
              "Framebuffers #2 - Perspective #0 - Call #14");
    const char* expected[] = {"Perspective #0", "Orthographic #1", "Rectangle #2", "Triangle #3",
                              "Unknown #4"};
    // The number is the projection's position within its pair, not a count per type: the only
    // orthographic projection is #1 because it comes second.
    for (uint32_t c = 0; c < 5; c++) EXPECT_EQ(Debugger::projectionName(frame.workload, 2, c), expected[c]);
    EXPECT_EQ(Debugger::projectionName(frame.workload, 1, 0), "Triangle #0");
}

TEST(DebuggerRecordTest, HighlightTintsOnlyAnExistingCall) {
    zanth::test::DebuggerWorkload frame;
    frame.addPair();
    frame.addProjection(Projection::Rectangle);
    frame.addCall();
    frame.addCall();
    Debugger::highlightDrawCall(frame.workload, {0, 0, 1});
    // Each of these three calls goes out of range at a different level: call 2 of two, projection
    // 1 of one, and pair 4 of one. None may write anywhere.
    Debugger::highlightDrawCall(frame.workload, {0, 0, 2});
    Debugger::highlightDrawCall(frame.workload, {0, 1, 0});
    Debugger::highlightDrawCall(frame.workload, {4, 0, 0});
    EXPECT_EQ(frame.call(0, 0, 0).highlightColor, 0u);
    EXPECT_EQ(frame.call(0, 0, 1).highlightColor, Debugger::highlightColor);
}

} // namespace debugger_record_test

namespace debugger_record_test {

TEST(DebuggerWarningsTest, ChoosingAWarningFocusesWhatItNames) {
    zanth::test::DebuggerWorkload frame;
    frame.addPair();
    frame.addProjection(Lumara::Projection::Rectangle);
    Lumara::DrawCall call;
    // The first call covers load operations 0 to 2 and tiles 0 and 1. Start and count form a
    // half-open range, so load 3 is not part of it.
    call.loadIndex = 0;
    call.loadCount = 3;
    call.tileIndex = 0;
    call.tileCount = 2;
    frame.addCall(call);
    frame.addPair();
    frame.addProjection(Lumara::Projection::Perspective);
    frame.addProjection(Lumara::Projection::Perspective);
    call.loadIndex = 2; // shares load operation 2 with the first call: the later call wins
    call.loadCount = 2;
    call.tileIndex = 2;
    // The second call covers loads 2 and 3 and tile 2, so only load 2 belongs to both calls. It
    // sits in the second projection of pair 1, which makes its indices {1, 1, 0}.
    call.tileCount = 1;
    frame.addCall(call);
    Lumara::Workload& w = frame.workload;
    w.warnings.resize(4);
    w.warnings[0].kind = Lumara::Workload::Warning::LoadOperation;
    w.warnings[0].index = 2;
    w.warnings[1].kind = Lumara::Workload::Warning::TextureTile;
    w.warnings[1].index = 1;
    w.warnings[2].kind = Lumara::Workload::Warning::BlenderWithoutFastPath;
    // This kind of warning names its draw call directly, as pair, projection and call, so no range
    // has to be searched.
    w.warnings[2].position[0] = 1;
    w.warnings[2].position[1] = 1;
    w.warnings[2].position[2] = 0;
    w.warnings[3].kind = Lumara::Workload::Warning::LoadOperation;
    w.warnings[3].index = 9; // in no draw call's range

    Lumara::Debugger debugger;
    // Warning 3 exists but names load 9, which no call covers, and warning 4 is past the end of
    // the list. Neither may request a focus or change the focused load.
    debugger.focusWarning(w, 3);
    debugger.focusWarning(w, 4);
    EXPECT_FALSE(debugger.focusRequested);
    EXPECT_EQ(debugger.focusLoadOperation, -1);

    debugger.focusWarning(w, 0);
    EXPECT_TRUE(debugger.focusRequested);
    EXPECT_EQ(debugger.focusLoadOperation, 2);
    // Load 2 lies in both ranges, 0 to 2 and 2 to 3, and the later call is chosen.
    EXPECT_EQ(debugger.focusCall, (DrawCallIndices{1, 1, 0}));

    debugger.focusWarning(w, 1);
    EXPECT_EQ(debugger.focusTile, 1);
    // Tile 1 lies only in the first call's range, so the focus moves back from the call chosen
    // before.
    EXPECT_EQ(debugger.focusCall, (DrawCallIndices{0, 0, 0}));

    debugger.focusWarning(w, 2);
    EXPECT_EQ(debugger.focusCall, (DrawCallIndices{1, 1, 0}));
    // A warning about a whole call clears both the load and the tile, so the tile 1 focused just
    // before does not linger.
    EXPECT_EQ(debugger.focusLoadOperation, -1);
    EXPECT_EQ(debugger.focusTile, -1);
}

} // namespace debugger_record_test
