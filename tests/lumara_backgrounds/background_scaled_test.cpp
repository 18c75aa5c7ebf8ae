// BG_1CYC on hand-made records, each worked through the console method by hand: a 1:1 image in two
// bands, a doubled image clipped at the top whose second band wraps to the image's first line, the
// whole-image path, and frames the scissor hides.
#include "background_fixture.h"

namespace lumara_test {
namespace background_scaled_test {

using Lumara::gbiBackground1Cycle;

constexpr uint32_t BG_1CYC = 0x09000000;

class ScaledBackgroundTest : public BackgroundTest {
protected:
    ScaledBackgroundTest() { state.rdp->scissorStack[0] = Lumara::FixedRect(0, 0, 1280, 960); }
};

// 64x48 RGBA16 at 0x100000, drawn 1:1 at the origin.
Background oneToOne() {
    Background bg;
    bg.tmemW = 1024;
    bg.tmemH = 1024;
    return bg;
}

// Lines of 17 words (J), 30 lines a load; the 252x188 quarter-pixel image extent cuts the frame.
const std::vector<std::string> tiles17 = {
    call("RDP::setTile", 7, 0, 2, 17, 0, 0, 0, 0, 0, 0, 0, 0),
    call("RDP::setTile", 0, 0, 2, 17, 0, 0, 1, 1, 15, 15, 0, 0),
    call("RDP::setTileSize", 0, 0, 0, 0, 0),
};

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(ScaledBackgroundTest, OneToOneImageInTwoBands) {
    place(oneToOne());
    EXPECT_EQ(run(gbiBackground1Cycle, BG_1CYC, recordAt),
              concat(tiles17, {
                                  // 30 of the 48 lines, then the 18 left: 47 screen lines in all.
                                  call("RDP::setTextureImage", 0, 2, 64, 0x100000),
                                  call("RDP::loadTile", 7, 0, 0, 256, 119),
                                  call("RDP::texRect", 0, 0, 252, 120, 0, 0, 0, 1024, 1024, false),
                                  call("RDP::setTextureImage", 0, 2, 64, 0x100000 + 30 * 128),
                                  call("RDP::loadTile", 7, 0, 0, 256, 71),
                                  call("RDP::texRect", 0, 120, 252, 188, 0, 0, 0, 1024, 1024, false),
                                  call("State::endDrawCallGroup"),
                              }));
}

TEST_F(ScaledBackgroundTest, DoubledImageClippedAtTheTopWrapsInItsSecondBand) {
    Background bg = oneToOne();
    bg.frameW = 512;
    bg.frameH = 384;
    bg.tmemW = 512;
    bg.tmemH = 512;
    place(bg);
    state.rdp->scissorStack[0] = Lumara::FixedRect(0, 40, 1280, 960);
    EXPECT_EQ(run(gbiBackground1Cycle, BG_1CYC, recordAt),
              concat(tiles17, {
                                  // Ten screen lines hidden are five image lines: the first load
                                  // starts at line 5 and holds the rest of its 30, 25 lines.
                                  call("RDP::setTextureImage", 0, 2, 64, 0x100000 + 5 * 128),
                                  call("RDP::loadTile", 7, 0, 0, 256, 99),
                                  call("RDP::texRect", 0, 40, 508, 240, 0, 0, 0, 512, 512, false),
                                  // 35 screen lines need 19 lines; 18 are left, so line 0 follows
                                  // them in TMEM line 18.
                                  call("RDP::setTile", 7, 0, 2, 17, 306, 0, 0, 0, 0, 0, 0, 0),
                                  call("RDP::setTextureImage", 0, 2, 64, 0x100000),
                                  call("RDP::loadTile", 7, 0, 0, 256, 3),
                                  call("RDP::setTile", 7, 0, 2, 17, 0, 0, 0, 0, 0, 0, 0, 0),
                                  call("RDP::setTextureImage", 0, 2, 64, 0x100000 + 30 * 128),
                                  call("RDP::loadTile", 7, 0, 0, 256, 71),
                                  call("RDP::texRect", 0, 240, 508, 380, 0, 0, 0, 512, 512, false),
                                  call("State::endDrawCallGroup"),
                              }));
}

TEST_F(ScaledBackgroundTest, ReplacedImageIsDrawnAtOnce) {
    enhancement.framebufferFastPath = true;
    backgroundAnswers() = {0x77, true, false};
    place(oneToOne());
    EXPECT_EQ(run(gbiBackground1Cycle, BG_1CYC, recordAt),
              (std::vector<std::string>{
                  call("RSP::setTextureImage", 0, 2, 64, 0x100000),
                  call("RDP::setTile", 7, 0, 2, 16, 0, 0, 0, 0, 0, 0, 0, 0),
                  call("RDP::setTile", 0, 0, 2, 16, 0, 0, 0, 0, 0, 0, 0, 0),
                  call("RDP::backgroundHash", 7, 0, 0, 252, 188, 2, 0, 0xFFF4, 0),
                  call("State::beginDrawCallGroup", 0x77),
                  call("RDP::setReplacementHash", 0, 0x77),
                  call("RDP::setTileSize", 0, 0, 0, 252, 188),
                  call("RDP::loadTile", 7, 0, 0, 252, 188),
                  call("RDP::texRect", 0, 0, 252, 188, 0, 0, 0, 1024, 1024, false),
                  call("RDP::clearReplacementHash", 0),
                  call("State::endDrawCallGroup"),
              }));
}

TEST_F(ScaledBackgroundTest, FramesTheScissorHidesDrawNothing) {
    const Lumara::FixedRect scissors[] = {
        Lumara::FixedRect(400, 0, 1280, 960), // right of the frame
        Lumara::FixedRect(0, 200, 1280, 960), // below it
    };
    place(oneToOne());
    for (const Lumara::FixedRect& scissor : scissors) {
        state.rdp->scissorStack[0] = scissor;
        EXPECT_EQ(run(gbiBackground1Cycle, BG_1CYC, recordAt), std::vector<std::string>{});
    }
}

} // namespace background_scaled_test
} // namespace lumara_test
