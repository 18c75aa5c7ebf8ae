// BG_COPY on hand-made records: strips of the strip height with the remainder left undrawn, the
// halved strips of palette images, the whole-image path with a replacement or a framebuffer, and the
// records refused.
#include "background_fixture.h"

namespace lumara_test {
namespace background_copy_test {

using Lumara::gbiBackgroundCopy;

// Only the top byte of the first command word is set. The address of the record goes in the second
// word, which each test passes to run as its last argument.
constexpr uint32_t BG_COPY = 0x0A000000;

// A 64x48 RGBA16 image copied to (10, 20) in strips of 16 lines.
Background copyRecord() {
    Background bg;
    // Frame positions are in quarter pixels, so 40 and 80 are pixels 10 and 20.
    bg.frameX = 40;
    bg.frameY = 80;
    bg.imagePtr = 0x06001000;
    // A line of 64 texels at 2 bytes is 128 bytes, or 16 TMEM words of 8 bytes. The strip height
    // counts quarter lines, so 64 is 16 lines.
    bg.tmemW = 16;
    bg.tmemH = 64;
    return bg;
}

// Tile 7 takes the loads and tile 0 does the drawing. Both describe the same TMEM from word 0 with
// 16 words a line, so what is loaded through one can be sampled through the other.
const std::vector<std::string> rgba16Setup = {
    call("RSP::setTextureImage", 0, 2, 64, 0x06001000),
    call("RDP::setTile", 7, 0, 2, 16, 0, 0, 0, 0, 0, 0, 0, 0),
    call("RDP::setTile", 0, 0, 2, 16, 0, 0, 0, 0, 0, 0, 0, 0),
};

// The first list is taken by value, so the shared expectation lists stay as they are when another
// is appended to a copy.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lower edges are inclusive and in quarter units: (64 - 1) * 4 = 252 across and (16 - 1) * 4 = 60
// down. Each strip overwrites the last one in TMEM, so tile 0 is sized once and every rectangle
// starts at texel (0, 0), while the load and the rectangle both move down by 64. The horizontal
// step 4096 is 4.0 with ten fraction bits, as copy mode steps four texels at a time; the vertical
// 1024 is 1.0.
const std::vector<std::string> rgba16Strips = {
    call("RDP::setTileSize", 0, 0, 0, 252, 60),
    call("RDP::loadTile", 7, 0, 0, 252, 60),
    call("RDP::texRect", 40, 80, 292, 140, 0, 0, 0, 4096, 1024, false),
    call("RDP::loadTile", 7, 0, 64, 252, 124),
    call("RDP::texRect", 40, 144, 292, 204, 0, 0, 0, 4096, 1024, false),
    call("RDP::loadTile", 7, 0, 128, 252, 188),
    call("RDP::texRect", 40, 208, 292, 268, 0, 0, 0, 4096, 1024, false),
    call("State::endDrawCallGroup"),
};

// The fixture turns the fast path off, so the exact list also proves that neither backgroundHash
// nor backgroundFramebufferTile is called.
TEST_F(BackgroundTest, CopyDrawsStripsWithoutAskingForAHashWhenTheFastPathIsOff) {
    place(copyRecord());
    EXPECT_EQ(run(gbiBackgroundCopy, BG_COPY, recordAt), concat(rgba16Setup, rgba16Strips));
}

// The tile line doubles as the strip height halves: the record's 16 words by 8 lines become 32
// words by 4 lines, 128 words either way.
TEST_F(BackgroundTest, CopyLeavesTheRemainderUndrawnAndHalvesPaletteStrips) {
    Background bg = copyRecord();
    bg.imageFmt = 2; // CI halves the strip height: 8 lines become 4
    bg.imageSiz = 1; // 8-bit
    bg.imageH = 200; // 50 lines: twelve strips of 4 lines, two lines left over
    bg.tmemH = 32;
    place(bg);
    std::vector<std::string> expected = {
        call("RSP::setTextureImage", 2, 1, 64, 0x06001000),
        call("RDP::setTile", 7, 2, 1, 32, 0, 0, 0, 0, 0, 0, 0, 0),
        call("RDP::setTile", 0, 2, 1, 32, 0, 0, 0, 0, 0, 0, 0, 0),
        call("RDP::setTileSize", 0, 0, 0, 252, 12),
    };
    // A strip of 4 lines is 16 quarter lines with its last line at 12. The last pass has l = 176,
    // loads 176 to 188 and draws 256 to 268; another would start at 192 and need lines up to 51 of
    // an image that has 50.
    for (uint32_t l = 0; l < 192; l += 16) {
        expected.push_back(call("RDP::loadTile", 7, 0, l, 252, l + 12));
        expected.push_back(call("RDP::texRect", 40, 80 + l, 292, 80 + l + 12, 0, 0, 0, 4096, 1024, false));
    }
    expected.push_back(call("State::endDrawCallGroup"));
    EXPECT_EQ(run(gbiBackgroundCopy, BG_COPY, recordAt), expected);
}

TEST_F(BackgroundTest, CopyDrawsAReplacedImageAtOnce) {
    enhancement.framebufferFastPath = true;
    // The answers are, in order, the digest, whether a replacement exists for it and whether the
    // image lies in a framebuffer.
    backgroundAnswers() = {0xABCDEF, true, false};
    place(copyRecord());
    // The digest covers the whole image, down to (48 - 1) * 4 = 188. Once a replacement is found
    // the framebuffer is not asked about. The replacement hash is set on tile 0 before the
    // rectangle and cleared after it, so it cannot carry over to later draws.
    EXPECT_EQ(run(gbiBackgroundCopy, BG_COPY, recordAt),
              concat(rgba16Setup, {
                                      call("RDP::backgroundHash", 7, 0, 0, 252, 188, 2, 0, 0xFFF4, 0),
                                      call("State::beginDrawCallGroup", 0xABCDEF),
                                      call("RDP::setReplacementHash", 0, 0xABCDEF),
                                      call("RDP::setTileSize", 0, 0, 0, 252, 188),
                                      call("RDP::loadTile", 7, 0, 0, 252, 188),
                                      call("RDP::texRect", 40, 80, 292, 268, 0, 0, 0, 4096, 1024, false),
                                      call("RDP::clearReplacementHash", 0),
                                      call("State::endDrawCallGroup"),
                                  }));
}

TEST_F(BackgroundTest, CopyFromAFramebufferIsWholeWithoutAReplacement) {
    enhancement.framebufferFastPath = true;
    backgroundAnswers() = {0x1234, false, true};
    place(copyRecord());
    const std::vector<std::string> calls = run(gbiBackgroundCopy, BG_COPY, recordAt);
    // Stops the test before the indexing below could run past the end of a short list.
    ASSERT_GE(calls.size(), 7u);
    // Calls 0 to 2 are the setup and call 3 is the digest, so the framebuffer is asked about only
    // after no replacement was found.
    EXPECT_EQ(calls[4], call("RDP::backgroundFramebufferTile", 7, 0, 0, 252, 188));
    EXPECT_EQ(calls[5], call("State::beginDrawCallGroup", 0x1234));
    EXPECT_EQ(calls[6], call("RDP::setReplacementHash", 0, 0x1234));
    // Three setup calls and nine more: digest, framebuffer query, group begin, hash set, tile
    // size, one load, one rectangle, hash clear and group end. Strips would need three loads and
    // three rectangles.
    EXPECT_EQ(calls.size(), 3u + 9u);
}

// Both questions are asked and answered no before the strips begin. The digest still opens the
// group, but no replacement hash is set on the tile.
TEST_F(BackgroundTest, CopyWithNeitherFallsBackToStripsInAGroupKeyedByTheDigest) {
    enhancement.framebufferFastPath = true;
    backgroundAnswers() = {0x1234, false, false};
    place(copyRecord());
    EXPECT_EQ(run(gbiBackgroundCopy, BG_COPY, recordAt),
              concat(concat(rgba16Setup, {call("RDP::backgroundHash", 7, 0, 0, 252, 188, 2, 0, 0xFFF4, 0),
                                          call("RDP::backgroundFramebufferTile", 7, 0, 0, 252, 188),
                                          call("State::beginDrawCallGroup", 0x1234)}),
                     rgba16Strips));
}

TEST_F(BackgroundTest, CopyRefusesRecordsWithoutExtentOrStripHeight) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so each case can spoil
        // one aspect of a fresh valid record.
        void (*change)(Background&);
    };
    const Case cases[] = {
        {"strip height 0", [](Background& bg) { bg.tmemH = 0; }},
        {"CI strip halved to 0", [](Background& bg) { bg.imageFmt = 2, bg.tmemH = 1; }},
        {"image width 0", [](Background& bg) { bg.imageW = 0; }},
        {"image height 0", [](Background& bg) { bg.imageH = 0; }},
    };
    for (const Case& c : cases) {
        Background bg = copyRecord();
        c.change(bg);
        place(bg);
        // The list must be wholly empty: a refused record may not even leave the texture image or
        // tiles changed. In the CI case the height of 1 is above zero in the record and becomes 0
        // only through integer halving, so checking the raw field would not be enough.
        EXPECT_EQ(run(gbiBackgroundCopy, BG_COPY, recordAt), std::vector<std::string>{}) << c.what;
    }
    // A record that runs past the end of RDRAM.
    EXPECT_EQ(run(gbiBackgroundCopy, BG_COPY, rdramSize - 32), std::vector<std::string>{});
}

} // namespace background_copy_test
} // namespace lumara_test
