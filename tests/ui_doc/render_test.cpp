// Pixels of drawn documents, read back from their PNGs by ImageMagick and compared with
// colours worked out by hand; the settings fixture drawn at two window sizes.
#include "draw_fixture.h"
#include "menu_models.h"
#include "ui/doc/controls.h"

#include <gtest/gtest.h>

namespace zanth::doc {
namespace {

using testing::DrawTest;
using testing::imagemagick_pixel;

void expect_colour(Colour actual, Colour expected, const std::string& what) {
    EXPECT_EQ(actual, expected) << what << ": got " << int(actual.r) << "," << int(actual.g) << "," << int(actual.b)
                                << "," << int(actual.a);
}

TEST_F(DrawTest, SettingsFixtureAtTwoWindowSizes) {
    testing::MenuModels models;
    models.build(*context);
    std::string error;
    Document* document = context->load_document_file(testing::fixture_path("settings.rml"), &error);
    ASSERT_NE(document, nullptr) << error;
    document->show();
    for (Size2i size : {Size2i{1280, 720}, Size2i{1920, 1080}}) {
        resize(size.width, size.height);
        context->set_dp_ratio(static_cast<float>(size.height) / 1080.0f);
        std::string name = "ui_doc_settings_" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png";
        draw(name, {40, 90, 60, 255});
        Element& tab = *document->element_by_id("tab_general");
        Vec2 at = tab.absolute_offset(BoxArea::padding);
        expect_colour(imagemagick_pixel(png, static_cast<int>(at.x) + 3, static_cast<int>(at.y) + 3),
                      {0x3d, 0x7f, 0xd9, 255}, "selected tab at " + std::to_string(size.width));
    }
    // The other pages a player opens, at the larger size: the controls page scrolls.
    auto* tabs = dynamic_cast<TabSet*>(document->element_by_id("config_tabset"));
    ASSERT_NE(tabs, nullptr);
    tabs->set_active_tab(1);
    draw("ui_doc_settings_controls_1920x1080.png", {40, 90, 60, 255});
    tabs->set_active_tab(2);
    dynamic_cast<Select*>(document->element_by_id("aspect"))->set_open(true);
    draw("ui_doc_settings_graphics_1920x1080.png", {40, 90, 60, 255});
    EXPECT_TRUE(system.warnings.empty()) << system.warnings.front();
}

} // namespace
} // namespace zanth::doc
