/*
 * Checks the bitmap font at three levels: the pattern strings and their decoded bitmaps, the
 * rectangles made from a single glyph, and the layout of whole strings. Text tests compare
 * rectangle lists, so a glyph, its position and its drawing order are checked together.
 */
#include "firstrun/bitmap_font.h"

#include <gtest/gtest.h>

#include <string>

namespace zanth::ui {
namespace bitmap_font_test {

TEST(BitmapFont, PatternsAreWellFormedAndOnlyDescendersUseTheLowRows) {
    const std::string descenders = ",;gjpqy";
    for (int i = 0; i < glyph_count; ++i) {
        std::string_view pattern = glyph_pattern(i);
        // Slashes separate rows, so the row count is one more than the number of slashes.
        int rows = 1;
        int column = 0;
        for (char c : pattern) {
            if (c == '/') {
                ++rows;
                column = 0;
                continue;
            }
            ASSERT_TRUE(c == '#' || c == '.') << "glyph " << i;
            // The check uses the column before the increment, so it tests the zero-based index of
            // the current pixel.
            ASSERT_LT(column++, glyph_columns) << "glyph " << i;
        }
        ASSERT_LE(rows, glyph_rows) << "glyph " << i;
        const GlyphBitmap& bitmap = glyph_bitmap(i);
        bool low = false;
        // Rows 0 to 6 hold the body of a character; rows from 7 down are for descenders, as the
        // tail of 'g' shows.
        for (int r = 7; r < glyph_rows; ++r) {
            for (bool lit : bitmap[r]) low = low || lit;
        }
        // Indexes 0 to 94 map to the characters 32 to 126. Higher ones are extra symbols with no
        // character code, and they must leave the low rows dark.
        bool descender = i < 95 && descenders.find(static_cast<char>(i + 32)) != std::string::npos;
        EXPECT_EQ(low, descender) << "glyph " << i;
    }
    EXPECT_EQ(glyph_pattern('A' - 32), ".###./#...#/#...#/#####/#...#/#...#/#...#");
    EXPECT_EQ(glyph_pattern('g' - 32), "...../...../.####/#...#/#...#/#...#/.####/....#/.###.");
    EXPECT_EQ(glyph_pattern(glyph_question), ".###./#...#/....#/...#./..#../...../..#..");
    EXPECT_EQ(glyph_pattern(glyph_tick), "...../....#/...##/#.##./###../.#.../.....");
    EXPECT_EQ(glyph_pattern(glyph_arrow), "..#../..##./#####/..##./..#../...../.....");
    EXPECT_EQ(glyph_pattern(glyph_dot), "...../...../.##../.##../...../...../.....");
    EXPECT_EQ(glyph_pattern(glyph_cross), "#...#/.#.#./..#../.#.#./#...#/...../.....");
}

TEST(BitmapFont, GlyphRectsAreOneRectanglePerRunOfLitPixels) {
    std::vector<LayoutRect> rects;
    glyph_rects('A' - 32, 10, 20, 2, rects);
    ASSERT_EQ(rects.size(), 12u); // rows: 1, 2, 2, 1, 2, 2, 2 runs
    // Row 0 of 'A' is ".###.": columns 1 to 3 at scale 2 from x = 10 span 10 + 2 to 10 + 8.
    EXPECT_DOUBLE_EQ(rects[0].x0, 12);
    EXPECT_DOUBLE_EQ(rects[0].x1, 18);
    EXPECT_DOUBLE_EQ(rects[0].y0, 20);
    EXPECT_DOUBLE_EQ(rects[0].y1, 22);
    // Rows 0 to 2 give 1 + 2 + 2 rectangles, so row 3 starts at index 5, with its top at 20 + 3 *
    // 2.
    const LayoutRect& bar = rects[5]; // row 3, "#####"
    EXPECT_DOUBLE_EQ(bar.x0, 10);
    EXPECT_DOUBLE_EQ(bar.x1, 20);
    EXPECT_DOUBLE_EQ(bar.y0, 26);
    EXPECT_DOUBLE_EQ(bar.y1, 28);
}

std::vector<LayoutRect> rects_of(std::string_view text, double x = 0) {
    std::vector<LayoutRect> rects;
    text_rects(x, 0, 2, text, rects);
    return rects;
}

// Order counts: both lists must hold equal rectangles at the same index.
bool same_rects(const std::vector<LayoutRect>& a, const std::vector<LayoutRect>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].x0 != b[i].x0 || a[i].y0 != b[i].y0 || a[i].x1 != b[i].x1 || a[i].y1 != b[i].y1)
            return false;
    }
    return true;
}

TEST(BitmapFont, CharactersOutsidePrintableAsciiDrawOneQuestionMarkEach) {
    std::vector<LayoutRect> question = rects_of("?");
    EXPECT_TRUE(same_rects(rects_of("\xc3\xa9"), question)); // a two-byte character
    EXPECT_TRUE(same_rects(rects_of("\xe2\x9c\x93"), question));
    EXPECT_TRUE(same_rects(rects_of("\t"), question));
    EXPECT_TRUE(same_rects(rects_of("\x7f"), question));
    // The character after a multi-byte one sits in the next cell.
    EXPECT_TRUE(same_rects(rects_of("\xc3\xa9?"), [&] {
        auto both = question;
        // A cell is 12 wide at scale 2, which is six font pixels.
        auto second = rects_of("?", 12);
        both.insert(both.end(), second.begin(), second.end());
        return both;
    }()));
    // Spaces draw nothing but still advance by one cell, as the next check shows.
    EXPECT_TRUE(rects_of("   ").empty());
    EXPECT_TRUE(same_rects(rects_of(" A"), rects_of("A", 12)));
}

TEST(BitmapFont, Utf8LengthCountsCharacters) {
    EXPECT_EQ(utf8_length(""), 0u);
    EXPECT_EQ(utf8_length("Quit"), 4u);
    EXPECT_EQ(utf8_length("h\xc3\xa9llo"), 5u);
    // The four-byte sequence counts once, and the exclamation mark makes two.
    EXPECT_EQ(utf8_length("\xf0\x9f\x8e\xae!"), 2u);
}

} // namespace bitmap_font_test
} // namespace zanth::ui
