// Display lists a game or a mod can send that once crashed or exhausted the renderer: a frame that
// begins with a textured draw under the last frame's state, and a list that branches into itself.
#include "tests/lumara_dl/processor_fixture.h"

namespace hostile_lists_test {

using namespace lumara_test;

// F3DEX2 encodings of the commands below.
constexpr uint32_t SETCIMG = 0xFF10013F, SETCOMBINE = 0xFCFFFF00, TEXTURE = 0xD7000002, TEXRECT = 0xE4280078,
                   RDPHALF_2 = 0xF1000000, FULLSYNC = 0xE9000000, VTX = 0x01008010, TRI2 = 0x06000204;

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
                            std::to_string(visitCount) +
                            " commands: it added more than 262,144 vertices to the frame\n");

    // The next task is walked as usual.
    visits.clear();
    write(0x300, {{ENDDL, 0}});
    runTask(0x300);
    EXPECT_EQ(visitedAddresses(), std::vector<uint32_t>{0x300});
}

} // namespace hostile_lists_test
