// The dump renderer: composite sizes, triangles (visibility, depth, texel alpha), rectangles, tiles and
// the texel formats.
#include "dl_assembler.h"

#include "diag/dl_trace_walk.h"
#include "diag/dump_texels.h"
#include "diag/dump_tiles.h"

#include <gtest/gtest.h>

namespace dltrace_test {
namespace dump_render_test {

using zanth::dltrace::make_pixel;
using zanth::dltrace::Mat4;
using zanth::dltrace::TaskTrace;

// The composite starts out in this colour, so it stands for a pixel that nothing has drawn.
constexpr std::uint32_t black = make_pixel(0, 0, 0, 255);
// A triangle with no texture shows this when its vertices keep the default colour of FakeRdram's
// vertex().
constexpr std::uint32_t white = make_pixel(255, 255, 255, 255);

// The tests call the walk directly and read the TaskTrace it fills in, so no options, standard
// output or files are involved.
class DumpRender : public testing::Test {
protected:
    // A dumped task drawn from the list at `list`; clip w of every vertex is `w`, so a position of
    // (+-w, +-w) reaches the edges of the 320 x 240 image.
    TaskTrace draw(std::uint32_t list, float w = 100.0f) {
        TaskTrace walked;
        walked.rdram = rdram_.base();
        walked.address = list;
        walked.dumped = true;
        // Positions are row vectors, so this element adds w to the clip w of a vertex whose matrix
        // leaves it otherwise zero. With w 100, a vertex at (50, 50) divides to (0.5, 0.5) and
        // lands at pixel (240, 60), y pointing up.
        walked.projection.m[3][3] = w;
        zanth::dltrace::walk_display_list(walked);
        return walked;
    }
    // Rows are stored one after the other from the top. There is no range check, so the walk must
    // have made a composite and (x, y) must lie inside it.
    static std::uint32_t at(const TaskTrace& walked, int x, int y) {
        return walked.composite.pixels[static_cast<std::size_t>(y * walked.composite.width + x)];
    }
    // A 1 x 1 texture of one IA16 texel in tile 0, for triangles.
    void one_texel(ListWriter& list, std::uint16_t texel) {
        // The texel goes in through tile 7, and tile 0 then describes the same texture memory for
        // drawing. The final texture command is what turns texturing on for the triangles after
        // it, so this must come before tri1.
        rdram_.half(0x30000, texel);
        list.timg(3, 2, 1, 0x30000).settile(7, 3, 2, 0, 0).loadblock(7, 1, 0).settile(0, 3, 2, 1, 0)
            .tilesize(0, 1, 1).texture(0, true);
    }

    // One memory serves all the draws of a test; a new ListWriter at the same address overwrites
    // the earlier list.
    FakeRdram rdram_;
};

TEST_F(DumpRender, CompositeOnlyForWidths64To1024) {
    // A composite_width of 0 marks a width that gets no composite.
    struct Case {
        std::uint32_t width;
        int composite_width, composite_height;
    };
    // 64 and 1024 are the last widths accepted, and 63 and 1025 the first refused. The height is
    // three quarters of the width: 1024 gives 768.
    for (const Case& c : {Case{320, 320, 240}, Case{1024, 1024, 768}, Case{64, 64, 48}, Case{1025, 0, 0},
                          Case{63, 0, 0}}) {
        ListWriter(rdram_, 0x1000).cimg(2, c.width, 0x200000).cimg(2, 320, 0x200000).end();
        const TaskTrace walked = draw(0x1000);
        // A later colour image never replaces the first composite; without one, the second makes it.
        const int expected_width = c.composite_width != 0 ? c.composite_width : 320;
        EXPECT_EQ(walked.composite.width, expected_width) << c.width;
        // For a refused width the composite belongs to the second colour image, so the sizes of
        // this case do not apply to it.
        if (c.composite_width == 0) continue;
        EXPECT_EQ(walked.composite.height, c.composite_height);
        EXPECT_EQ(walked.composite.pixels.size(), static_cast<std::size_t>(c.composite_width * c.composite_height));
        EXPECT_EQ(walked.composite.pixels[0], black);
    }
    // With no second image to fall back on, the refused width leaves the task without a composite.
    ListWriter(rdram_, 0x1000).cimg(2, 1025, 0x200000).end();
    EXPECT_FALSE(draw(0x1000).has_composite());
}

TEST_F(DumpRender, TriangleBehindTheEyeIsNotDrawn) {
    rdram_.vertex(0x7000, -50, -50, 0);
    rdram_.vertex(0x7010, 50, -50, 0);
    rdram_.vertex(0x7020, 0, 50, 0);
    ListWriter(rdram_, 0x1000).cimg(2, 320, 0x200000).vtx(3, 0, 0x7000).tri1(0, 1, 2).end();
    // Only w differs between the two draws of this list. At 0.01 the vertices count as behind the
    // eye, so the triangle command is counted but nothing reaches the pixels.
    const TaskTrace behind = draw(0x1000, 0.01f);
    EXPECT_EQ(behind.counts.triangles, 1u);
    EXPECT_EQ(behind.counts.triangles_drawn, 0u);
    EXPECT_EQ(at(behind, 160, 120), black);

    // At w 100 the triangle spans x 80 to 240 and y 60 to 180, which covers the centre and leaves
    // (10, 10) alone.
    const TaskTrace drawn = draw(0x1000, 100.0f);
    EXPECT_EQ(drawn.counts.triangles_drawn, 1u);
    EXPECT_EQ(at(drawn, 160, 120), white);
    EXPECT_EQ(at(drawn, 10, 10), black);
}

TEST_F(DumpRender, DepthTestKeepsTheNearerTriangle) {
    // Three triangles over the centre: red at depth 50, green behind it at 80, blue in front at 20.
    const std::uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // The order exercises both outcomes: 80 comes after 50 and must be rejected, then 20 comes
    // last and must replace what is there.
    const std::int16_t depths[3] = {50, 80, 20};
    ListWriter list(rdram_, 0x1000);
    // Geometry bit 0x1 turns the depth test on; without it the triangle drawn last would win, and
    // green would show after the second one.
    list.cimg(2, 320, 0x200000).geometry(0x1);
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Each triangle has its own three vertices of 16 bytes, 0x30 in all, because the walk
        // reads them only after the loop has written them.
        const std::uint32_t base = 0x7000 + i * 0x30;
        const std::uint8_t* c = colours[i];
        rdram_.vertex(base, -50, -50, depths[i], 0, 0, c[0], c[1], c[2]);
        rdram_.vertex(base + 0x10, 50, -50, depths[i], 0, 0, c[0], c[1], c[2]);
        rdram_.vertex(base + 0x20, 0, 50, depths[i], 0, 0, c[0], c[1], c[2]);
        list.vtx(3, 0, base).tri1(0, 1, 2);
        // Red must survive the second triangle. The end result alone cannot show this, since blue
        // covers both.
        if (i == 1) {
            const TaskTrace so_far = [&] {
                // A second writer puts a temporary end at the current position. The outer writer
                // has not moved, so its next command overwrites that end.
                ListWriter(rdram_, list.here()).end();
                return draw(0x1000);
            }();
            EXPECT_EQ(at(so_far, 160, 120), make_pixel(255, 0, 0, 255));
        }
    }
    list.end();
    const TaskTrace walked = draw(0x1000);
    // Green is counted too: a triangle hidden by the depth test still counts as drawn.
    EXPECT_EQ(walked.counts.triangles_drawn, 3u);
    EXPECT_EQ(at(walked, 160, 120), make_pixel(0, 0, 255, 255));
}

TEST_F(DumpRender, TexelAlphaBelow0x20LeavesThePixel) {
    rdram_.vertex(0x7000, -50, -50, 0);
    rdram_.vertex(0x7010, 50, -50, 0);
    rdram_.vertex(0x7020, 0, 50, 0);
    // Both texels have intensity 0x80; their alphas, 0x1F and 0x20, lie on either side of the
    // limit.
    for (const std::uint16_t texel : {std::uint16_t{0x801F}, std::uint16_t{0x8020}}) {
        ListWriter list(rdram_, 0x1000);
        list.cimg(2, 320, 0x200000);
        one_texel(list, texel);
        list.vtx(3, 0, 0x7000).tri1(0, 1, 2).end();
        const TaskTrace walked = draw(0x1000);
        // A texel that passes is written at full strength, not blended: 0x80 gives 128 with alpha
        // 255, though its own alpha is only 32.
        EXPECT_EQ(at(walked, 160, 120), texel == 0x801F ? black : make_pixel(128, 128, 128, 255)) << texel;
    }
}

TEST_F(DumpRender, TexturesFollowPerspective) {
    // A 16 x 1 IA16 texture whose texel i has intensity 16 i, across a triangle whose far corner is
    // three times as deep: halfway along the edge on screen is a quarter of the way along the texture.
    for (std::uint16_t i = 0; i < 16; ++i) rdram_.half(0x30000 + i * 2u, static_cast<std::uint16_t>(i * 16 << 8 | 0xFF));
    rdram_.vertex(0x7000, 0, 0, 1);
    // Texture coordinates have five fraction bits, so 16 << 5 is texel 16, the far end of the row.
    // The two other vertices keep s at 0.
    rdram_.vertex(0x7010, 3, 0, 3, 16 << 5);
    rdram_.vertex(0x7020, 0, -3, 3);
    ListWriter(rdram_, 0x1000)
        .cimg(2, 320, 0x200000)
        .timg(3, 2, 16, 0x30000)
        .settile(7, 3, 2, 0, 0)
        .loadblock(7, 16, 0)
        .settile(0, 3, 2, 4, 0)
        .tilesize(0, 16, 1)
        .texture(0, true)
        .vtx(3, 0, 0x7000)
        .tri1(0, 1, 2)
        .end();
    // draw() sets a constant w, so this test fills in its own TaskTrace.
    TaskTrace walked;
    walked.rdram = rdram_.base();
    walked.address = 0x1000;
    walked.dumped = true;
    // Depth feeds w, and the constant part is removed below. The corner (3, 0, 3) then divides to
    // x 1, which the viewport scale of 100 puts at 160 + 100.
    walked.projection.m[2][3] = 1.0f; // w = z
    walked.projection.m[3][3] = 0.0f;
    walked.viewport_scale[0] = walked.viewport_scale[1] = 100.0f;
    zanth::dltrace::walk_display_list(walked);
    ASSERT_EQ(walked.counts.triangles_drawn, 1u);
    // Screen corners (160, 120), (260, 120), (160, 220); the pixel at x 210 is halfway along the top edge.
    const std::uint32_t red = at(walked, 210, 120) & 0xFF;
    // Red is the lowest byte of a pixel. Halfway, s / w is (0 + 16 / 3) / 2 = 2.67 and 1 / w is (1
    // + 1 / 3) / 2 = 0.67; their quotient is 4, and texel 4 has intensity 64.
    EXPECT_NEAR(static_cast<double>(red), 64.0, 1.0) << "texel 4, where an affine mapping would give texel 8";
}

TEST_F(DumpRender, CopyModeTextureRectangleDrawsWholePixels) {
    // A 32 x 32 RGBA16 texture whose texel (x, y) has red x and green y.
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) rdram_.half(0x40000 + (y * 32 + x) * 2, static_cast<std::uint16_t>(x << 11 | y << 6 | 1));
    }
    // Corner 127 is 31 * 4 + 3 in quarter pixels, so pixel 31 is the last one drawn. The S step of
    // 4.0 is shared by the four pixels of a copy step; read as a step per pixel, it would skip
    // three texels out of four.
    ListWriter(rdram_, 0x1000)
        .cimg(2, 320, 0x200000)
        .othermode_h(2u << 20)
        .timg(0, 2, 32, 0x40000)
        .settile(7, 0, 2, 0, 0)
        .loadblock(7, 1024, 256)
        .settile(0, 0, 2, 8, 0)
        .tilesize(0, 32, 32)
        .texrect(0, 0, 0, 127, 127, 0, 4u << 26 | 1u << 10)
        .end();
    const TaskTrace walked = draw(0x1000);
    EXPECT_EQ(walked.textures.size(), 1u);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{31, 0}, std::pair{5, 17}, std::pair{31, 31}}) {
        const std::uint32_t expected = zanth::dltrace::rgba5551_to_rgba8(static_cast<std::uint16_t>(x << 11 | y << 6 | 1));
        EXPECT_EQ(at(walked, x, y), expected) << x << "," << y;
    }
    // These pixels lie one past the inclusive corner on each axis.
    EXPECT_EQ(at(walked, 32, 5), black);
    EXPECT_EQ(at(walked, 5, 32), black);
}

TEST_F(DumpRender, FillRectangleInFillModeOnly) {
    // The first rectangle comes before the switch to fill mode and must leave no colour. The last
    // one runs over the right and bottom edges and has to be clipped to the image.
    ListWriter(rdram_, 0x1000)
        .cimg(2, 320, 0x200000)
        .fillcolor(0x10C110C1)
        .fillrect(10, 10, 12, 11)
        .othermode_h(3u << 20)
        .fillrect(0, 0, 3, 2)
        .fillrect(318, 238, 400, 400)
        .end();
    const TaskTrace walked = draw(0x1000);
    // The count includes the rectangle that drew nothing.
    EXPECT_EQ(walked.counts.fillrects, 3u);
    // 0x10C1: the channels 2, 3, 0 of 31, opaque.
    const std::uint32_t fill = make_pixel(16, 24, 0, 255);
    EXPECT_EQ(at(walked, 11, 10), black);
    EXPECT_EQ(at(walked, 0, 0), fill);
    // The lower right corner (3, 2) belongs to the rectangle; the two checks after the next one
    // step just outside it.
    EXPECT_EQ(at(walked, 3, 2), fill);
    EXPECT_EQ(at(walked, 4, 2), black);
    EXPECT_EQ(at(walked, 3, 3), black);
    EXPECT_EQ(at(walked, 319, 239), fill);
}

TEST_F(DumpRender, TexelFormatsDecode) {
    // Every texel except the palette entries comes from this word, read from its most significant
    // end: nibbles 1 to 8, bytes 0x12 to 0x78.
    rdram_.word(0x100, 0x12345678);
    rdram_.half(0x200 + 4 * 2, 0xF801); // palette entry 4: opaque red
    // Entry 0x34 is the value of byte 1. As IA16 it is intensity 0x80 with alpha 0xC0.
    rdram_.half(0x200 + 0x34 * 2, 0x80C0);
    struct Case {
        std::uint32_t format, size, index;
        bool ia16_palette;
        std::uint32_t expected;
    };
    using namespace zanth::dltrace;
    // Four-bit IA has three bits of intensity and one of alpha: nibble 4 is intensity 2 of 7, so 2
    // * 255 / 7 = 72, with alpha 0. Four-bit channels scale by 17, so nibble 2 gives 34, and byte
    // 0x34 gives 51 and 68.
    const Case cases[] = {
        {format_ia, size_4, 0, false, make_pixel(0, 0, 0, 255)},    // nibble 1: intensity 0, odd
        {format_ia, size_4, 3, false, make_pixel(72, 72, 72, 0)},   // nibble 4
        {format_i, size_4, 1, false, make_pixel(34, 34, 34, 34)},
        {format_ci, size_4, 3, false, make_pixel(255, 0, 0, 255)},   // nibble 4
        {format_ia, size_8, 1, false, make_pixel(51, 51, 51, 68)},   // 0x34
        {format_i, size_8, 2, false, make_pixel(0x56, 0x56, 0x56, 0x56)},
        {format_ci, size_8, 1, true, make_pixel(0x80, 0x80, 0x80, 0xC0)}, // 0x34 through an IA16 palette
        {format_ia, size_16, 0, false, make_pixel(0x12, 0x12, 0x12, 0x34)},
        {format_rgba, size_16, 1, false, rgba5551_to_rgba8(0x5678)},
        {format_rgba, size_32, 0, false, make_pixel(0x12, 0x34, 0x56, 0x78)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fetch_texel(rdram_.base(), 0x100, c.format, c.size, c.index, 0x200, c.ia16_palette, 0), c.expected)
            << format_name(c.format) << bits_per_texel(c.size) << " texel " << c.index;
    }
    // The pair differs only in the lowest bit, which turns alpha from 255 to 0 and leaves the
    // colour alone.
    EXPECT_EQ(rgba5551_to_rgba8(0xFFFF), make_pixel(255, 255, 255, 255));
    EXPECT_EQ(rgba5551_to_rgba8(0xFFFE), make_pixel(255, 255, 255, 0));
    // The swapped-row XOR reaches the other word of a pair.
    rdram_.word(0x104, 0xAABBCCDD);
    // Byte 0 XOR 4 is byte 4, the first byte of the word at 0x104.
    EXPECT_EQ(fetch_texel(rdram_.base(), 0x100, format_i, size_8, 0, 0, false, 4), make_pixel(0xAA, 0xAA, 0xAA, 0xAA));
}

TEST_F(DumpRender, TilesResolveThroughTheirLoads) {
    TaskTrace trace;
    trace.tlut_address = 0x9000;
    // The corners are in quarter texels and inclusive: 15 * 4 gives a width of 16 and 7 * 4 a
    // height of 8.
    trace.tiles[1] = {zanth::dltrace::format_ci, zanth::dltrace::size_4, 2, 0x100, 3, 0, 0, 15 * 4, 7 * 4};
    zanth::dltrace::TextureDesc texture;
    // Loads are found by the texture memory address of the tile; nothing has been loaded at 0x100
    // yet.
    EXPECT_FALSE(zanth::dltrace::resolve_tile_texture(trace, 1, texture));
    trace.loads[0x100] = {0x20000, 0, 1, 16, 0, 0, true, 128, 0};
    ASSERT_TRUE(zanth::dltrace::resolve_tile_texture(trace, 1, texture));
    // A four-bit palette holds 16 entries of 2 bytes, so palette 3 begins 3 * 32 = 96 bytes into
    // the table.
    EXPECT_EQ(texture.palette, 0x9000u + 96);
    EXPECT_EQ(texture.width, 16u);
    EXPECT_EQ(texture.height, 8u);
    EXPECT_EQ(texture.stride, 32u); // line 2 of 64-bit words, 4-bit texels
    EXPECT_TRUE(texture.odd_rows);

    // This load cuts a rectangle out of an image 320 texels wide. Its corner (8, 12) is in quarter
    // texels, so it begins at texel (2, 3).
    trace.loads[0x100] = {0x20000, 0, 2, 320, 8, 12, false, 0, 0};
    trace.tiles[1].format = zanth::dltrace::format_rgba;
    trace.tiles[1].size = zanth::dltrace::size_16;
    ASSERT_TRUE(zanth::dltrace::resolve_tile_texture(trace, 1, texture));
    EXPECT_EQ(texture.address, 0x20000u + (3 * 320 + 2) * 2);
    // The stride now comes from the width of the source image, since rows in RDRAM lie that far
    // apart whatever the tile's line says.
    EXPECT_EQ(texture.stride, 320u);
    EXPECT_FALSE(texture.odd_rows);
    EXPECT_EQ(texture.palette, 0u);

    // 4096 / 4 + 1 makes a width of 1025 texels, which is refused.
    trace.tiles[1].lrs = 4096;
    EXPECT_FALSE(zanth::dltrace::resolve_tile_texture(trace, 1, texture));
}

TEST_F(DumpRender, OneAddressAtTwoWidthsIsTwoTextures) {
    // Only tilesize changes between the two rectangles; the second still resolves through the same
    // load.
    ListWriter(rdram_, 0x1000)
        .timg(0, 2, 16, 0x40000)
        .settile(7, 0, 2, 0, 0)
        .loadblock(7, 256, 0)
        .settile(0, 0, 2, 4, 0)
        .tilesize(0, 16, 16)
        .texrect(0, 0, 0, 64, 64, 0, 0x04000400)
        .tilesize(0, 8, 16)
        .texrect(0, 0, 0, 64, 64, 0, 0x04000400)
        .end();
    const TaskTrace walked = draw(0x1000);
    ASSERT_EQ(walked.textures.size(), 2u);
    // The narrower texture comes first although it was drawn second: the collection is ordered,
    // and width is part of what tells its entries apart.
    EXPECT_EQ(walked.textures.begin()->width, 8u);
    EXPECT_EQ(walked.textures.rbegin()->width, 16u);
}

} // namespace dump_render_test
} // namespace dltrace_test
