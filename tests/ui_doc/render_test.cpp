// Pixels of drawn documents, read back from their PNGs by ImageMagick and compared with
// colours worked out by hand; the settings fixture drawn at two window sizes.
#include "draw_fixture.h"
#include "menu_models.h"
#include "ui/doc/controls.h"

#include <gtest/gtest.h>

namespace zanth::doc {
namespace render_test {

using testing::DrawTest;
using testing::imagemagick_pixel;

// Takes the probe's label so that a failure names the place on the page, not just two colours.
void expect_colour(Colour actual, Colour expected, const std::string& what) {
    // The channels are cast to int because a stream would print 8-bit values as characters.
    EXPECT_EQ(actual, expected) << what << ": got " << int(actual.r) << "," << int(actual.g) << ","
                                << int(actual.b) << "," << int(actual.a);
}

// One pixel to check: its window coordinates, the colour worked out for it and the words shown if
// it differs.
struct Probe {
    int x, y;
    Colour colour;
    const char* what;
};

// Uses EXPECT checks, so one wrong pixel does not hide the results of the probes after it.
void expect_pixels(const std::string& png, const std::vector<Probe>& probes) {
    for (const Probe& p : probes) expect_colour(imagemagick_pixel(png, p.x, p.y), p.colour, p.what);
}

// What the probes expect wherever a document paints nothing and draw() was given no background
// colour.
constexpr Colour black{0, 0, 0, 255};

TEST_F(DrawTest, BoxAtItsPlaceInItsColour) {
    resize(200, 100);
    load_styled("<div id=\"box\"/>",
                "#box { position: absolute; left: 10px; top: 10px; width: 100px; height: 50px;"
                " background-color: #3366CC; }");
    draw("ui_doc_box.png");
    const Colour blue{0x33, 0x66, 0xcc, 255};
    // The box covers x 10 to 109 and y 10 to 59, since 10 + 100 and 10 + 50 are the first column
    // and row past it. Probing both sides of each edge catches a shift or a size error of a single
    // pixel.
    expect_pixels(png, {{10, 10, blue, "top left"},
                        {109, 59, blue, "bottom right"},
                        {9, 10, black, "left of it"},
                        {110, 10, black, "right of it"},
                        {10, 9, black, "above it"},
                        {109, 60, black, "below it"}});
}

TEST_F(DrawTest, HalfAlphaOverAKnownBackground) {
    resize(100, 60);
    load_styled("<div id=\"veil\"/>", "body { height: 100%; background-color: #204060; }"
                                      " #veil { width: 50px; height: 30px; background-color: #FFFFFF80; }");
    draw("ui_doc_alpha.png");
    // α = 128/255: 255·α + 0x20·(1 − α) = 128 + 15.94 → 144; 128 + 64·127/255 = 159.87 → 160;
    // 128 + 96·127/255 = 175.81 → 176.
    expect_pixels(png, {{10, 10, {144, 160, 176, 255}, "veil over #204060"},
                        {70, 10, {0x20, 0x40, 0x60, 255}, "the background beside it"}});
}

TEST_F(DrawTest, ScrollContainersCutWhatOverflowsThem) {
    resize(100, 100);
    Document* document =
        load_styled("<div id=\"list\"><div id=\"red\"/><div id=\"green\"/></div>",
                    "#list { width: 60px; height: 40px; overflow-y: hidden; margin-top: 10px; }"
                    " #red { height: 30px; background-color: #ff0000; } #green { height: 60px; "
                    "background-color: #00ff00; }");
    draw("ui_doc_scissor.png");
    const Colour red{255, 0, 0, 255}, green{0, 255, 0, 255};
    // The list spans rows 10 to 49. Red fills 10 to 39 and green starts at 40; uncut, its 60 rows
    // would run to 99, so the black at 50 and 90 shows the cut.
    expect_pixels(png, {{5, 15, red, "top of the list"},
                        {5, 45, green, "the second child inside"},
                        {5, 49, green, "the list's last row"},
                        {5, 50, black, "cut below the list"},
                        {5, 90, black, "cut far below"}});
    // Scrolling by 35 moves green from row 40 up to row 5. It then covers 5 to 64 uncut, so row 9
    // tests the cut at the list's top edge and row 50 the one at its bottom.
    document->element_by_id("list")->set_scroll_offset({0, 35});
    draw("ui_doc_scissor_scrolled.png");
    expect_pixels(png, {{5, 10, green, "scrolled: the second child at the top"},
                        {5, 9, black, "nothing above the list"},
                        {5, 50, black, "still cut below"}});
}

TEST_F(DrawTest, RangeBarWidthFollowsItsValue) {
    resize(300, 40);
    Document* document =
        load_styled("<input id=\"r\" type=\"range\" min=\"0\" max=\"100\" step=\"1\" value=\"25\"/>",
                    "#r { position: absolute; left: 20px; top: 10px; width: 200px; height: 10px; }"
                    " slidertrack { background-color: #404040; } sliderbar { background-color: #3366cc; }");
    const Colour track{0x40, 0x40, 0x40, 255}, bar{0x33, 0x66, 0xcc, 255};
    draw("ui_doc_range_25.png");
    // A quarter of the 200 px track is 50 px, so the bar covers x 20 to 69 and the track shows
    // from 70 to 219.
    expect_pixels(png, {{20, 15, bar, "bar start"},
                        {69, 15, bar, "bar end at 25%"},
                        {70, 15, track, "track after"},
                        {219, 15, track, "track end"}});
    dynamic_cast<InputRange*>(document->element_by_id("r"))->set_number(75, false);
    draw("ui_doc_range_75.png");
    // At 75 the bar is 150 px wide and its last column is 20 + 150 − 1 = 169.
    expect_pixels(png, {{169, 15, bar, "bar end at 75%"}, {170, 15, track, "track after"}});
}

TEST_F(DrawTest, SettingsFixtureAtTwoWindowSizes) {
    testing::MenuModels models;
    // The models are created on the context before the document that binds their names is loaded
    // into it.
    models.build(*context);
    std::string error;
    Document* document = context->load_document_file(testing::fixture_path("settings.rml"), &error);
    ASSERT_NE(document, nullptr) << error;
    document->show();
    for (Size2i size : {Size2i{1280, 720}, Size2i{1920, 1080}}) {
        resize(size.width, size.height);
        // The ratio is 1 at a height of 1080 and about 0.667 at 720, so lengths in dp keep their
        // share of the window's height.
        context->set_dp_ratio(static_cast<float>(size.height) / 1080.0f);
        std::string name =
            "ui_doc_settings_" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png";
        draw(name, {40, 90, 60, 255});
        Element& tab = *document->element_by_id("tab_general");
        // The tab's place is asked for after drawing, when the layout matches the current size and
        // ratio, so the same probe serves both windows. Going 3 px in from the padding corner
        // keeps it off the tab's border.
        Vec2 at = tab.absolute_offset(BoxArea::padding);
        expect_colour(imagemagick_pixel(png, static_cast<int>(at.x) + 3, static_cast<int>(at.y) + 3),
                      {0x3d, 0x7f, 0xd9, 255}, "selected tab at " + std::to_string(size.width));
    }
    // The other pages a player opens, at the larger size: the controls page scrolls.
    auto* tabs = dynamic_cast<TabSet*>(document->element_by_id("config_tabset"));
    // An ASSERT, because the pointer is used in everything that follows.
    ASSERT_NE(tabs, nullptr);
    // The loop ended at 1920x1080 with a ratio of 1, and that state carries over to the next two
    // pictures. Their pixels are not compared; the check on warnings at the end of the test covers
    // them.
    tabs->set_active_tab(1);
    draw("ui_doc_settings_controls_1920x1080.png", {40, 90, 60, 255});
    tabs->set_active_tab(2);
    dynamic_cast<Select*>(document->element_by_id("aspect"))->set_open(true);
    draw("ui_doc_settings_graphics_1920x1080.png", {40, 90, 60, 255});
    // The sound page at the small size, the pointer over the volume row, keyboard focus on
    // the close button.
    resize(1280, 720);
    // Set again by hand after the resize, as in the loop, so the page is scaled for the smaller
    // window.
    context->set_dp_ratio(720.0f / 1080.0f);
    tabs->set_active_tab(3);
    // The new size and the newly shown page must be laid out before the volume row is asked where
    // it is; otherwise the pointer could be sent to an old position.
    context->update();
    Element& volume = *document->element_by_id("main_volume");
    Vec2 over = volume.absolute_offset(BoxArea::border);
    context->process_mouse_move(static_cast<int>(over.x) + 5, static_cast<int>(over.y) + 2, 0);
    document->element_by_id("close")->focus(true);
    draw("ui_doc_settings_sound_1280x720.png", {40, 90, 60, 255});
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(system.warnings.empty()) << system.warnings.front();
}

TEST_F(DrawTest, GeometryCarriesEachElementsPlaceAndTexturesAreReleased) {
    resize(200, 100);
    load_styled("<div id=\"box\">Text</div>",
                "body { font-family: Lato; } #box { margin: 12px 0 0 30px; width: 40px; height: 20px;"
                " background-color: #ff0000; color: #00ff00; }");
    draw("ui_doc_translation.png");
    // The background's vertices are relative to the element; the translation places it.
    EXPECT_EQ(imagemagick_pixel(png, 30, 12), (Colour{255, 0, 0, 255}));
    // The left margin is 30 px, so column 30 is the box's first and column 29 still shows the
    // background.
    EXPECT_EQ(imagemagick_pixel(png, 29, 12), (Colour{0, 0, 0, 255}));
    // The page uses no image, so a live texture here comes from drawing its text.
    EXPECT_GE(renderer->live_textures(), 1) << "the glyph atlas page";
    // The renderer object outlives this call, so its count can still be read to see that each
    // texture was handed back.
    engine.set_render_interface(nullptr);
    EXPECT_EQ(renderer->live_textures(), 0) << "letting go of the interface releases what was made in it";
}

TEST_F(DrawTest, ImagesComeFromTheRenderInterfaceAtTheirOwnSize) {
    resize(40, 30);
    // 2×2: red, green / blue, white.
    renderer->add_image("dots", 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    // The first image is given no size and takes its own 2×2 pixels. The second is stretched to
    // 10×10, so each texel covers 5×5: x 24 has its centre at u = 0.45, in texel 0, and x 25 at
    // 0.55, in texel 1.
    load_styled("<img id=\"i\" src=\"dots\"/><img id=\"big\" src=\"dots\"/>",
                "#i { position: absolute; left: 5px; top: 6px; }"
                " #big { position: absolute; left: 20px; top: 10px; width: 10px; height: 10px; }");
    draw("ui_doc_image.png");
    expect_pixels(png, {{5, 6, {255, 0, 0, 255}, "image top left"},
                        {6, 6, {0, 255, 0, 255}, "image top right"},
                        {5, 7, {0, 0, 255, 255}, "image bottom left"},
                        {7, 7, black, "beside the 2×2 image"},
                        {24, 14, {255, 0, 0, 255}, "scaled image, first quarter"},
                        {25, 15, {255, 255, 255, 255}, "scaled image, last quarter"}});
    // Emptied so that the count below covers only the missing image.
    system.warnings.clear();
    load_styled("<img src=\"nowhere\"/>", "");
    // An update without a draw is enough for the missing image to be reported.
    context->update();
    ASSERT_EQ(system.warnings.size(), 1u);
    EXPECT_NE(system.warnings[0].find("image 'nowhere'"), std::string::npos);
}

TEST(MatrixTest, OrthographicProjectionMapsThePixelRectangleToClipSpace) {
    // The top is 0 and the bottom 720, so y is turned over: pixel rows grow downwards while clip
    // space grows upwards. For x the mapping is 2x/1280 − 1, for y it is 1 − 2y/720.
    Matrix4f projection = Matrix4f::project_ortho(0, 1280, 720, 0, -10000, 10000);
    auto corner = [&](float x, float y) { return projection.transform({x, y, 0, 1}); };
    auto top_left = corner(0, 0);
    auto bottom_right = corner(1280, 720);
    EXPECT_FLOAT_EQ(top_left[0], -1);
    EXPECT_FLOAT_EQ(top_left[1], 1);
    EXPECT_FLOAT_EQ(bottom_right[0], 1);
    EXPECT_FLOAT_EQ(bottom_right[1], -1);
    EXPECT_FLOAT_EQ(projection.values[12], -1) << "stored column after column: the translation is last";
    // Multiplying by the identity must give back the same numbers exactly, so the values are
    // compared without a tolerance.
    Matrix4f same = projection * Matrix4f::identity();
    EXPECT_EQ(same.values, projection.values);
}

} // namespace render_test
} // namespace zanth::doc
