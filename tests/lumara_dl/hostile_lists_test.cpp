// Display lists a game or a mod can send that once crashed or exhausted the renderer: a frame that
// begins with a textured draw under the last frame's state, lists that branch back over their
// geometry, within a frame or across full syncs, and one that branches back over a full sync.
#include "tests/lumara_dl/processor_fixture.h"

namespace hostile_lists_test {

using namespace lumara_test;

// F3DEX2 encodings of the commands below.
constexpr uint32_t SETCIMG = 0xFF10013F, SETCOMBINE = 0xFCFFFF00, TEXTURE = 0xD7000002, TEXRECT = 0xE4280078,
                   RDPHALF_2 = 0xF1000000, FULLSYNC = 0xE9000000, VTX = 0x01008010, TRI2 = 0x06000204,
                   RDPPIPESYNC = 0xE7000000, SETTILESIZE = 0xF2000000;

class HostileListsTest : public DisplayListProcessorTest {
protected:
    HostileListsTest() { emulator.renderToRAM = false; }
};

TEST_F(HostileListsTest, FrameStartingWithATexturedDrawUnderTheLastFramesStateGetsItsOwnTiles) {
    write(0x100, {{SETCIMG, 0x1000},
                  {SETCOMBINE, 0x0005793C},
                  {TEXTURE, 0x0006FFFF},
                  {TEXRECT, 0},
                  {RDPHALF_1, 0},
                  {RDPHALF_2, 0x04000400},
                  {FULLSYNC, 0},
                  {ENDDL, 0}});
    for (int task = 0; task < 3; task++) {
        runTask(0x100);
        const Lumara::Workload& handed = queue.workloads()[queue.previousWriteCursor()];
        ASSERT_EQ(handed.drawCallCount, 1u) << "task " << task;
        const Lumara::DrawCall& call = handed.framebufferPairs[0].projections[0].drawCalls[0];
        ASSERT_GT(call.tileCount, 0u) << "task " << task;
        EXPECT_LE(call.tileIndex + call.tileCount, handed.drawCallTiles.size()) << "task " << task;
    }
}

TEST_F(HostileListsTest, ListBranchingBackOverItsGeometryIsDroppedAtItsBoundWithOneLine) {
    // Eight vertices, two triangles, and a branch back to the vertices.
    write(0x200, {{SETCIMG, 0x1000}, {VTX, 0x0400}, {TRI2, 0x00000406}, {DL_BRANCH, 0x0208}});
    testing::internal::CaptureStderr();
    runTask(0x200);
    const std::string messages = testing::internal::GetCapturedStderr();

    constexpr uint64_t bound = Lumara::DisplayListProcessor::MaxGeometryPerList;
    EXPECT_GT(workload().vertexCount(), bound);
    EXPECT_LT(workload().vertexCount(), bound + 256 * 8);
    EXPECT_LT(visitCount, Lumara::DisplayListProcessor::MaxCommandsPerList);
    EXPECT_EQ(messages, "[lumara] display list 0x00000200 of graphics task 1 dropped after " +
                            std::to_string(visitCount) + " commands: it added more than 262,144 vertices\n");

    // The next task is walked as usual.
    visits.clear();
    write(0x300, {{ENDDL, 0}});
    runTask(0x300);
    EXPECT_EQ(visitedAddresses(), std::vector<uint32_t>{0x300});
}

TEST_F(HostileListsTest, GeometryCountsAcrossTheFullSyncsOfAList) {
    // A leaf of eight vertices and two triangles under four levels of eight calls: 32,768 vertices a
    // frame, each frame well under the bound, and a branch back over the full sync that ends it.
    write(0x2000, {{VTX, 0x0400}, {TRI2, 0x00000406}, {ENDDL, 0}});
    for (uint32_t level = 1; level <= 4; level++) {
        const uint32_t list = 0x2000 + 0x100 * level;
        for (uint32_t i = 0; i < 8; i++) write(list + 8 * i, {{DL_CALL, list - 0x100}});
        write(list + 64, {{ENDDL, 0}});
    }
    write(0x2500, {{SETCIMG, 0x1000}, {DL_CALL, 0x2400}, {FULLSYNC, 0}, {DL_BRANCH, 0x2508}});
    const uint64_t framesBefore = state.frameCounter;
    testing::internal::CaptureStderr();
    runTask(0x2500);
    const std::string messages = testing::internal::GetCapturedStderr();

    // Eight frames reach the bound; the ninth passes it.
    EXPECT_EQ(state.frameCounter - framesBefore, 8u);
    EXPECT_GT(workload().vertexCount(), 0u);
    EXPECT_EQ(messages, "[lumara] display list 0x00002500 of graphics task 1 dropped after " +
                            std::to_string(visitCount) + " commands: it added more than 262,144 vertices\n");
}

TEST_F(HostileListsTest, ListBranchingBackOverAFullSyncIsDroppedAtItsBoundWithOneLine) {
    // A rectangle (its two halves a pipe sync and a tile size), a full sync, and a branch back to the
    // rectangle: every frame is small, so only the count of full syncs can stop it.
    write(0x400, {{SETCIMG, 0x1000},
                  {TEXRECT, 0},
                  {RDPPIPESYNC, 0},
                  {SETTILESIZE, 0x04000400},
                  {FULLSYNC, 0},
                  {DL_BRANCH, 0x0408}});
    const uint64_t framesBefore = state.frameCounter;
    testing::internal::CaptureStderr();
    runTask(0x400);
    const std::string messages = testing::internal::GetCapturedStderr();

    constexpr uint64_t bound = Lumara::DisplayListProcessor::MaxFullSyncsPerList;
    EXPECT_EQ(state.frameCounter - framesBefore, bound + 1);
    // The colour image, then per pass the rectangle, the full sync and the branch; the last branch is
    // where the walk stops.
    EXPECT_EQ(visitCount, 1 + 3 * (bound + 1) - 1);
    EXPECT_EQ(messages, "[lumara] display list 0x00000400 of graphics task 1 dropped after " +
                            std::to_string(visitCount) + " commands: it ran more than " +
                            std::to_string(bound) + " full syncs\n");

    // A task ending in a few full syncs, as a game's may, runs to its end.
    visits.clear();
    visitCount = 0;
    write(0x500, {{FULLSYNC, 0}, {FULLSYNC, 0}, {FULLSYNC, 0}, {ENDDL, 0}});
    testing::internal::CaptureStderr();
    runTask(0x500);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(visitCount, 4u);
}

} // namespace hostile_lists_test
