// Display lists a game or a mod can send that once crashed the renderer: a frame that begins with a
// textured draw under the last frame's state.
#include "tests/lumara_dl/processor_fixture.h"

namespace hostile_lists_test {

using namespace lumara_test;

// F3DEX2 encodings of the commands below.
constexpr uint32_t SETCIMG = 0xFF10013F, SETCOMBINE = 0xFCFFFF00, TEXTURE = 0xD7000002, TEXRECT = 0xE4280078,
                   RDPHALF_2 = 0xF1000000, FULLSYNC = 0xE9000000;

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

} // namespace hostile_lists_test
