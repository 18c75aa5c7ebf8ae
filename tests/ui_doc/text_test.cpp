// Text against the fonts' own tables (read by a few lines of Python, not by our code):
// advances, the fallback face, the notdef glyph, kerning, FreeType's refusals, and where a
// drawn line's ink lies; the glyph atlas's caps.
#include "draw_fixture.h"
#include "platform/process.h"
#include "ui/doc/glyph_atlas.h"
#include "ui/doc/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace zanth::doc {
namespace text_test {

using testing::DrawTest;

// Expected metrics come from python_metrics(), which runs a script for one font, size and text and
// parses what it prints; the engine's own come from shape(), which lays a string out in a font
// instance. Most tests set the two side by side with a tolerance of 0.01 pixels. The line test
// goes on to a drawn picture and measures where its ink lies. The atlas test needs no engine and
// fills a GlyphAtlas directly. This font is optional, and the test that wants it skips its second
// half when the file is absent.
const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Ascent and descent are both positive distances from the baseline, so their sum is the height of
// the text; the line test relies on this when it takes both from the line height.
struct FontTables {
    float ascent = 0;
    float descent = 0;
    std::vector<float> advances; // one per character asked for
};

// The script's reading of a font at a size, for the characters of a UTF-8 text.
FontTables python_metrics(const std::string& font, float size, const std::string& text) {
    std::string output;
    int status = zanth::platform::run_process_captured(
        {ZANTH_PYTHON, std::string(ZANTH_SOURCE_DIR) + "/tests/ui_doc/font_metrics.py", font,
         std::to_string(size), text},
        output);
    // A failing script is recorded but does not stop the caller, which may then get fewer advances
    // than it asked for.
    EXPECT_EQ(status, 0) << output;
    std::istringstream in(output);
    FontTables tables;
    in >> tables.ascent >> tables.descent;
    // After the two metrics the output holds pairs of character code and advance. The code is read
    // only to step over it, so advances keep the order of the text.
    int code = 0;
    float advance = 0;
    while (in >> code >> advance) tables.advances.push_back(advance);
    return tables;
}

// The vector is new for each call, so a test counts the glyphs of just the text it passed.
std::vector<ShapedGlyph> shape(Engine& engine, FontInstance& font, const std::string& text) {
    std::vector<ShapedGlyph> glyphs;
    engine.fonts().shape(font, text, glyphs);
    return glyphs;
}

TEST_F(DrawTest, GlyphAdvancesAreTheFontsOwnScaledToTheSize) {
    // ASCII only, so a byte is a character: text.size() is the number of advances to expect, and
    // substr(i, 1) cuts out a whole character.
    const std::string text = "AVWaxyz09,.";
    for (float size : {13.0f, 20.0f, 36.0f}) {
        FontInstance* font = engine.fonts().instance("Lato", 400, FontStyle::normal, size);
        ASSERT_NE(font, nullptr);
        FontTables tables = python_metrics(testing::fonts_dir() + "/LatoLatin-Regular.ttf", size, text);
        ASSERT_EQ(tables.advances.size(), text.size());
        EXPECT_NEAR(font->ascent(), tables.ascent, 0.01) << size;
        EXPECT_NEAR(font->descent(), tables.descent, 0.01) << size;
        for (size_t i = 0; i < text.size(); ++i) {
            auto glyphs = shape(engine, *font, text.substr(i, 1));
            ASSERT_EQ(glyphs.size(), 1u);
            EXPECT_NEAR(glyphs[0].glyph->advance, tables.advances[i], 0.01)
                << "'" << text[i] << "' at " << size;
        }
        // The font's kerning pulls "AV" together.
        auto pair = shape(engine, *font, "AV");
        // x is where the V starts. Without kerning that would be the advance of the A, so it must
        // lie more than 0.1 pixels before it.
        EXPECT_LT(pair[1].x, tables.advances[0] - 0.1f) << size;
    }
    // Bold and italic pick their own faces.
    FontInstance* bold = engine.fonts().instance("Lato", 700, FontStyle::italic, 20);
    // Weight 700 with italic must lead to the bold italic file; the advance of a W is compared
    // with that file's tables.
    FontTables bold_tables = python_metrics(testing::fonts_dir() + "/LatoLatin-BoldItalic.ttf", 20, "W");
    EXPECT_NEAR(shape(engine, *bold, "W")[0].glyph->advance, bold_tables.advances[0], 0.01);
}

TEST_F(DrawTest, FallbackFaceServesWhatTheOthersLackElseNotdef) {
    const std::string star = "\xE2\x98\x85"; // U+2605, not in Lato
    FontInstance* font = engine.fonts().instance("Lato", 400, FontStyle::normal, 20);
    ASSERT_NE(font, nullptr);
    FontTables lato = python_metrics(testing::fonts_dir() + "/LatoLatin-Regular.ttf", 20, star);
    auto notdef = shape(engine, *font, star);
    ASSERT_EQ(notdef.size(), 1u);
    EXPECT_NEAR(notdef[0].glyph->advance, lato.advances[0], 0.01) << "the notdef glyph's advance";
    // The product is zero when either side is, so this asks for a bitmap with both width and
    // height and not just for an advance.
    EXPECT_GT(notdef[0].glyph->width * notdef[0].glyph->height, 0) << "notdef draws as a box";

    // The notdef checks above have already run at this point; only the part with the fallback face
    // is skipped.
    if (!std::filesystem::exists(dejavu)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // A new engine: characters once resolved keep their face.
    Engine fresh(&system, &files);
    ASSERT_TRUE(fresh.load_font_face(testing::fonts_dir() + "/LatoLatin-Regular.ttf"));
    ASSERT_TRUE(fresh.load_font_face(dejavu, true));
    FontInstance* with_fallback = fresh.fonts().instance("Lato", 400, FontStyle::normal, 20);
    FontTables fallback = python_metrics(dejavu, 20, star);
    FontTables lato_a = python_metrics(testing::fonts_dir() + "/LatoLatin-Regular.ttf", 20, "A");
    // One string mixes both faces: the star needs the fallback, while the A right after it has to
    // return to Lato.
    auto glyphs = shape(fresh, *with_fallback, star + "A");
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_NEAR(glyphs[0].glyph->advance, fallback.advances[0], 0.01)
        << "the star comes from the fallback face";
    EXPECT_NEAR(glyphs[1].glyph->advance, lato_a.advances[0], 0.01) << "A stays Lato's";
    // A fallback face is never chosen for a family it does not name.
    EXPECT_EQ(&fresh.fonts().instance("NoSuchFamily", 400, FontStyle::normal, 20)->face(),
              &with_fallback->face());
}

TEST_F(DrawTest, FontFilesFreeTypeRefusesAreReportedNotFatal) {
    // Errors are cleared first so that positions 0 to 2 belong to the three refusals below, in
    // their order.
    system.errors.clear();
    EXPECT_FALSE(engine.load_font_face_from_memory("definitely not a font", "junk.ttf"));
    EXPECT_FALSE(engine.load_font_face_from_memory(std::string(), "empty.ttf"));
    EXPECT_FALSE(engine.load_font_face(testing::fonts_dir() + "/no-such-face.ttf"));
    ASSERT_EQ(system.errors.size(), 3u);
    EXPECT_NE(system.errors[0].find("junk.ttf"), std::string::npos) << system.errors[0];
    EXPECT_NE(system.errors[2].find("no-such-face.ttf"), std::string::npos) << system.errors[2];
    // A truncated real font is refused or served without crashing.
    std::string bytes;
    std::string error;
    ASSERT_TRUE(files.read_file(testing::fonts_dir() + "/LatoLatin-Regular.ttf", bytes, error));
    bytes.resize(bytes.size() / 3);
    // Either answer is accepted for the cut-off file. If it loads, it is registered under weight
    // 900 and asked for again under that weight; shaping then has no expectation, as getting
    // through it is the check.
    if (engine.load_font_face_from_memory(bytes, "truncated.ttf", false, 900)) {
        FontInstance* font = engine.fonts().instance("Lato", 900, FontStyle::normal, 20);
        ASSERT_NE(font, nullptr);
        shape(engine, *font, "Truncated text");
    }
}

TEST_F(DrawTest, LineInkLiesBetweenBaselineAndAscent) {
    resize(400, 120);
    // None of these letters has a descender, so the ink should end at the baseline. The absolute
    // position fixes the top of the line at 30.
    Document* document = load_styled("<div id=\"line\">HEH Hello</div>",
                                     "body { font-family: Lato; }\n"
                                     "#line { position: absolute; left: 20px; top: 30px; font-size: 40px;"
                                     " line-height: 50px; color: #ffffff; }");
    ASSERT_NE(document, nullptr);
    draw("ui_doc_text_line.png");
    FontTables tables = python_metrics(testing::fonts_dir() + "/LatoLatin-Regular.ttf", 40, "H");
    // Half the leading above: top + (line height - ascent - descent) / 2 + ascent.
    float baseline = 30 + (50 - tables.ascent - tables.descent) / 2 + tables.ascent;
    // For instance, an ascent of 40 and a descent of 8 leave 2 of the 50 pixel line as leading,
    // which puts the baseline at 30 + 1 + 40 = 71 and this line at 31.
    float ascent_line = baseline - tables.ascent;
    std::string output;
    // ImageMagick's %@ prints the box left after trimming the plain border, as width x height + x
    // + y, which the sscanf below takes apart.
    ASSERT_EQ(zanth::platform::run_process_captured({ZANTH_CONVERT, png, "-format", "%@", "info:"}, output),
              0)
        << output;
    int width = 0, height = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(output.c_str(), "%dx%d+%d+%d", &width, &height, &x, &y), 4) << output;
    EXPECT_GE(static_cast<float>(y), ascent_line) << output;
    // Ink is measured in whole pixel rows, so the baseline is rounded up before the comparison.
    EXPECT_LE(static_cast<float>(y + height), std::ceil(baseline)) << output;
    EXPECT_GE(x, 20);
    // The other bounds would also hold for a mere speck inside the line; this one asks for letters
    // of a plausible height.
    EXPECT_GT(height, 25) << "capitals of a 40 px font";
}

TEST(GlyphAtlasTest, PagesGrowToTheCapThenANewPageStarts) {
    GlyphAtlas atlas;
    std::vector<std::uint8_t> block(300 * 300, 200);
    int page = -1, x = 0, y = 0;
    // One pixel wider than a page can ever be, so no amount of growing could make room.
    EXPECT_FALSE(atlas.add(GlyphAtlas::max_size + 1, 10, block.data(), 300, page, x, y));
    int added = 0;
    // The count of 1000 only ends the loop if a second page never opens.
    while (atlas.page_count() < 2 && added < 1000) {
        ASSERT_TRUE(atlas.add(300, 300, block.data(), 300, page, x, y));
        ++added;
    }
    EXPECT_EQ(atlas.page_count(), 2);
    EXPECT_EQ(atlas.page_size(0).width, GlyphAtlas::max_size);
    EXPECT_EQ(atlas.page_size(0).height, GlyphAtlas::max_size);
    // page holds the place of the last block added, the one that opened the second page, and pages
    // count from 0.
    EXPECT_EQ(page, 1);
    // (4096 / 301)² blocks fit the first page.
    EXPECT_EQ(added, 13 * 13 + 1);
}

} // namespace text_test
} // namespace zanth::doc
