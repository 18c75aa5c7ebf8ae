// The video-interface register copy: the shown image's address, size and pixel size, and the history
// that measures the game's frame rate.
#include "lumara/frame/vi.h"
#include "lumara/frame/vi_history.h"

#include <gtest/gtest.h>

#include <array>

namespace vi_test {

using Lumara::VI;

// A 320-wide NTSC mode: horizontal span 0x6C..0x2EC, vertical 0x25..0x1FF half lines.
VI ntsc(uint32_t type, uint32_t origin) {
    VI vi;
    vi.status = type;
    vi.origin = origin;
    vi.width = 320;
    vi.hStart = 0x006C02EC;
    vi.vStart = 0x002501FF;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

TEST(VI, RegistersGiveTheShownImage) {
    const struct {
        const char* what;
        VI vi;
        uint32_t address;
        VI::Size size;
        uint8_t pixelSize;
        bool visible;
    } cases[] = {
        {"16-bit, one line before the origin", ntsc(2, 0x100280), 0x100000, {320, 240}, 2, true},
        {"32-bit", ntsc(3, 0x100500), 0x100000, {320, 240}, 3, true},
        {"an origin below one line is the address", ntsc(2, 0x200), 0x200, {320, 240}, 2, true},
        {"blank type 1 reads the origin", ntsc(1, 0x1234), 0x1234, {320, 240}, 0, true},
        {"blank type 0 shows nothing", ntsc(0, 0x1234), 0x1234, {320, 240}, 0, false},
        {"zero width", [] { VI v = ntsc(2, 0x1000); v.width = 0; return v; }(), 0x1000, {0, 0}, 2, true},
        // A zero scale field would make the image infinitely large: it shows nothing.
        {"zero y scale", [] { VI v = ntsc(2, 0x1000); v.yScale = 0; return v; }(), 0x1000 - 640, {0, 0}, 2, false},
        {"zero x scale field", [] { VI v = ntsc(2, 0x1000); v.xScale = 0x0FFF0000; return v; }(), 0x1000 - 640,
         {0, 0}, 2, false},
        {"no horizontal start", [] { VI v = ntsc(2, 0x1000); v.hStart = 0x2EC; return v; }(), 0x1000 - 640,
         {320, 240}, 2, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.vi.framebufferAddress(), c.address) << c.what;
        EXPECT_EQ(c.vi.screenSize(), c.size) << c.what;
        EXPECT_EQ(c.vi.pixelSizeCode(), c.pixelSize) << c.what;
        EXPECT_EQ(c.vi.visible(), c.visible) << c.what;
    }
}

TEST(VI, SerratedFieldsHalveWidthAndSkipTwoLines) {
    VI vi = ntsc(2 | 0x40, 0x100500);
    vi.width = 640;
    vi.xScale = 0x400; // 640 / 1.875 > 640 pixels of span is false: 341 > 640 is false
    EXPECT_EQ(vi.screenSize().width, 640u);
    vi.hStart = 0x006C01EC; // a span of 384 scaled pixels: 341 > 384 is false still
    EXPECT_EQ(vi.screenSize().width, 640u);
    vi.hStart = 0x006C019C; // 304: halved, and the height doubles with the ratio 0.5
    EXPECT_EQ(vi.screenSize(), (VI::Size{320, 476}));
    vi.vCurrent = 1; // odd field: two lines back
    EXPECT_EQ(vi.framebufferAddress(), 0x100500u - 2 * 1280);
    vi.vCurrent = 0;
    EXPECT_EQ(vi.framebufferAddress(), 0x100500u - 1280);
}

TEST(VI, DifferencesAndDisplayModes) {
    const VI a = ntsc(2, 0x1000);
    VI b = a;
    EXPECT_FALSE(a.differs(b));
    b.vCurrent = 1;
    EXPECT_TRUE(a.differs(b));
    EXPECT_TRUE(a.sameDisplayMode(b));
    b.xScale |= 0xF0000000; // outside the compared bits
    EXPECT_TRUE(a.sameDisplayMode(b));
    b.yScale = 0x401;
    EXPECT_FALSE(a.sameDisplayMode(b));
    EXPECT_FLOAT_EQ(a.gamma(), 1.0f);
    EXPECT_FLOAT_EQ(ntsc(2 | 8, 0).gamma(), 0.45454544f);
}

TEST(VI, ScaleFactorsAndOffsetsStayFinite) {
    VI vi = ntsc(2, 0x1000);
    vi.xScale = 0x02000200; // offset 0x200 / 1024, factor 1024 / 0x200
    vi.yScale = 0x0C000100;
    EXPECT_FLOAT_EQ(vi.xScaleFactor(), 2.0f);
    EXPECT_FLOAT_EQ(vi.yScaleFactor(), 4.0f);
    EXPECT_FLOAT_EQ(vi.xOffset(), 0.5f);
    EXPECT_FLOAT_EQ(vi.yOffset(), 3.0f);
    vi.xScale = 0xF0000000; // no scale bits: 0, never infinity
    EXPECT_EQ(vi.xScaleFactor(), 0.0f);
    EXPECT_EQ(vi.xOffset(), 0.0f);
    const Lumara::float4 whole = vi.viewRect();
    EXPECT_EQ((std::array{whole.x, whole.y, whole.z, whole.w}), (std::array{0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST(VIHistory, FramerateNeedsThreeEqualIntervals) {
    Lumara::VIHistory history;
    EXPECT_EQ(history.framerate(), 0u);
    const struct {
        uint32_t intervals[3];
        uint32_t rate;
    } cases[] = {{{2, 2, 2}, 30}, {{1, 1, 1}, 60}, {{3, 3, 3}, 20}, {{2, 2, 3}, 0}, {{0, 0, 0}, 0}, {{7, 7, 7}, 8}};
    for (const auto& c : cases) {
        for (uint32_t interval : c.intervals) history.pushInterval(interval);
        EXPECT_EQ(history.framerate(), c.rate) << c.intervals[0] << c.intervals[1] << c.intervals[2];
    }
    const VI first = ntsc(2, 0x1000), second = ntsc(3, 0x2000);
    history.pushVI(first, 320);
    history.pushVI(second, 640);
    EXPECT_FALSE(history.current().differs(second));
    EXPECT_EQ(history.entries[history.newest].width, 640u);
    history.pushVI(first, 1);
    history.pushVI(first, 2); // the oldest of three is replaced
    EXPECT_EQ(history.newest, 1u);
}

} // namespace vi_test
