// Backgrounds from their records in RDRAM to the pixels of their render target, on lavapipe with
// validation on: the BG_COPY and BG_1CYC handlers turn a record into TMEM loads and rectangles, the
// full sync replays the loads into the texture cache, which decodes them on the GPU, and the frame
// pipeline draws the rectangles sampling them. Copy mode, and one cycle passing the point-sampled
// texel at a whole magnification, put texels on pixels unchanged, so every pixel is compared with
// the image's texel, widened from 5 bits as the console widens it.
#include "tests/lumara_frame/vulkan/display_list_frame_fixture.h"

#include "lumara/dl/gbi.h"
#include "lumara/dl/gbi_background_object.h"

#include <gtest/gtest.h>

#include <array>

namespace ferrin_test {
namespace display_list_background_vulkan_test {

constexpr uint32_t width = DisplayListFrame::width;
constexpr uint32_t recordAt = 0x3000, commandAt = 0x3800, imageAt = 0x4000;
constexpr uint32_t left = 4, top = 2;

// Five bits per channel that differ from texel to texel; alpha set.
std::array<uint32_t, 3> texel(uint32_t x, uint32_t y) {
    return {(x * 3 + y * 5) & 31, (x * 7 + y * 2 + 9) & 31, (x + y * 11 + 3) & 31};
}

uint8_t widen5(uint32_t c) {
    return static_cast<uint8_t>((c << 3) | (c >> 2));
}

// An RGBA16 image of the given size in texels whose record shows it at pixel (left, top) in a frame
// of the given size in pixels; tmemW and tmemH are the copy form's TMEM width and strip height, the
// scaled form's scales.
void placeBackground(DisplayListFrame& side, const std::array<uint32_t, 2>& image,
                     const std::array<uint32_t, 2>& frame, uint16_t tmemW, uint16_t tmemH) {
    for (uint32_t y = 0; y < image[1]; ++y) {
        for (uint32_t x = 0; x < image[0]; ++x) {
            const auto [r, g, b] = texel(x, y);
            side.writeHalfwords(imageAt + (y * image[0] + x) * 2,
                                {static_cast<int16_t>(r << 11 | g << 6 | b << 1 | 1)});
        }
    }
    // imageX, imageW, frameX, frameW, imageY, imageH, frameY, frameH in their fixed-point units.
    const auto quarters = [](uint32_t v) { return static_cast<int16_t>(v * 4); };
    side.writeHalfwords(recordAt, {0, quarters(image[0]), quarters(left), quarters(frame[0]), 0,
                                   quarters(image[1]), quarters(top), quarters(frame[1])});
    side.writeWord(recordAt + 16, imageAt);
    // imageLoad, imageFmt (RGBA) and imageSiz (16-bit), imagePal, imageFlip, tmemW, tmemH.
    side.writeHalfwords(recordAt + 20, {int16_t(0xFFF4), 0x0002, 0, 0, static_cast<int16_t>(tmemW),
                                        static_cast<int16_t>(tmemH)});
    side.writeWord(recordAt + 32, 0);
}

void runCommand(DisplayListFrame& side, Lumara::GBIFunction handler) {
    Lumara::DisplayList* command = reinterpret_cast<Lumara::DisplayList*>(side.rdram.data() + commandAt);
    *command = {0, recordAt};
    handler(&side.displayLists(), &command);
}

// The rendered image against the texels shown: pixel (x, y) of the drawn rectangle (from (left, top),
// `drawn` pixels wide and high) shows texel ((x - left) / magnification, (y - top) / magnification);
// every other pixel keeps the target's clear.
void expectTexels(const std::vector<uint8_t>& image, const std::array<uint32_t, 2>& drawn,
                  uint32_t magnification) {
    const uint32_t rows = static_cast<uint32_t>(image.size() / (width * 4));
    ASSERT_GE(rows, top + drawn[1]);
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &image[(y * width + x) * 4];
            const bool inside = x >= left && x < left + drawn[0] && y >= top && y < top + drawn[1];
            const std::array<uint32_t, 3> expected =
                inside ? texel((x - left) / magnification, (y - top) / magnification)
                       : std::array<uint32_t, 3>{};
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(p[c], inside ? widen5(expected[c]) : 0) << x << ", " << y << " channel " << c;
            }
            if (inside) {
                EXPECT_EQ(p[3], 255) << x << ", " << y;
            }
        }
    }
}

using DisplayListBackgroundTest = DisplayListFrameTest;

// Strips of 4 lines: three strips, and the last two lines, too few for a strip, left undrawn (rows
// below the target were not drawn at all).
TEST_F(DisplayListBackgroundTest, ACopiedBackgroundShowsEveryTexelOfItsStrips) {
    constexpr uint32_t imageWidth = 24, imageHeight = 14, stripLines = 4;
    placeBackground(*side_, {imageWidth, imageHeight}, {imageWidth, imageHeight}, 0, stripLines * 4);
    side_->rdp().setOtherMode(2u << 20 | 3u << 6 | 3u << 4, 0); // copy mode, without dither
    runCommand(*side_, Lumara::gbiBackgroundCopy);
    drawFrame();

    expectTexels(pixels(), {imageWidth, imageHeight / stripLines * stripLines}, 1);
    EXPECT_TRUE(newValidationErrors().empty());
}

// A 12 x 6 image at scale 2 into a 24 x 12 frame. The scaled extent keeps one pixel less
// than the frame in each direction, as the console's method does: (12 x 2 - 1) pixels wide (quarter
// pixels rounded down to a pixel), and as high.
TEST_F(DisplayListBackgroundTest, AScaledBackgroundMagnifiesEveryTexel) {
    constexpr uint32_t shown[2] = {12, 6}, halfScale = 512;
    placeBackground(*side_, {shown[0], shown[1]}, {shown[0] * 2, shown[1] * 2}, halfScale, halfScale);
    // One cycle, point sampled, passing TEXEL0's colour and alpha: (0 - 0) * 0 + TEXEL0.
    constexpr uint64_t a = 15, b = 15, c = 31, d = 1, aa = 7, ab = 7, ac = 7, ad = 1;
    const uint64_t w0 = a << 20 | c << 15 | aa << 12 | ac << 9 | a << 5 | c;
    const uint64_t w1 =
        b << 28 | b << 24 | aa << 21 | ac << 18 | d << 15 | ab << 12 | ad << 9 | d << 6 | ab << 3 | ad;
    side_->rdp().setCombine(w1 << 32 | w0);
    side_->rdp().setOtherMode(3u << 6 | 3u << 4, 0);
    runCommand(*side_, Lumara::gbiBackground1Cycle);
    drawFrame();

    expectTexels(pixels(), {shown[0] * 2 - 1, shown[1] * 2 - 1}, 2);
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace display_list_background_vulkan_test
} // namespace ferrin_test
