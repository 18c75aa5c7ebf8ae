#include "draw_fixture.h"

#include "platform/process.h"

#include <cstdio>
#include <filesystem>

namespace zanth::doc::testing {

std::string fonts_dir() {
    return ZANTH_UI_FONTS_DIR;
}

std::string artefact_path(const std::string& name) {
    return std::string(ZANTH_BINARY_DIR) + "/" + name;
}

Colour imagemagick_pixel(const std::string& png, int x, int y) {
    std::string output;
    int status = zanth::platform::run_process_captured(
        {ZANTH_CONVERT, png, "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y), "txt:"}, output);
    EXPECT_EQ(status, 0) << output;
    // "0,0: (51,102,204,255)  #3366CCFF  srgba(...)"
    size_t hash = output.find('#', output.find('\n'));
    unsigned r = 0, g = 0, b = 0, a = 255;
    int read =
        hash == std::string::npos ? 0 : std::sscanf(output.c_str() + hash, "#%2x%2x%2x%2x", &r, &g, &b, &a);
    EXPECT_GE(read, 3) << output;
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
            static_cast<std::uint8_t>(a)};
}

void DrawTest::SetUp() {
    if (!std::filesystem::exists(fonts_dir() + "/LatoLatin-Regular.ttf"))
        GTEST_SKIP() << "the menu's fonts are not in " << fonts_dir()
                     << " (tools/setup.sh installs fonts-lato)";
    if (!std::filesystem::exists(ZANTH_CONVERT))
        GTEST_SKIP() << "ImageMagick's convert is not installed (tools/setup.sh installs imagemagick)";
    for (const char* style : {"Regular", "Italic", "Bold", "BoldItalic"})
        ASSERT_TRUE(engine.load_font_face(fonts_dir() + "/LatoLatin-" + style + ".ttf"));
    resize(320, 240);
}

void DrawTest::resize(int width, int height) {
    auto next = std::make_unique<SoftRenderer>(width, height, Colour{0, 0, 0, 255});
    engine.set_render_interface(next.get());
    renderer = std::move(next);
    context->set_dimensions({width, height});
}

void DrawTest::draw(const std::string& png_name, Colour background) {
    context->update();
    renderer->clear(background);
    context->render();
    png = artefact_path(png_name);
    std::string error;
    ASSERT_TRUE(write_png(png, renderer->width(), renderer->height(), renderer->pixels().data(), error))
        << error;
}

Document* DrawTest::load_styled(const std::string& body, const std::string& sheet) {
    files.texts["draw.rcss"] = sheet;
    std::string error;
    Document* document = context->load_document(
        "<rml><head><link href=\"draw.rcss\"/></head><body>" + body + "</body></rml>", "draw.rml", &error);
    EXPECT_NE(document, nullptr) << error;
    if (document) document->show();
    return document;
}

} // namespace zanth::doc::testing
