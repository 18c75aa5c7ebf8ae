// The demo's frames as the player sees them: the program renders the game's display lists into its
// render targets and the present thread shows them scaled into the window; ImageMagick reads the
// presents dumped as PNG files and the window itself. The colours are worked out by hand: the
// game's fill colours with each 5-bit channel widened to 8 bits (c << 3 | c >> 2), its vertex
// colours blended by the pixel's barycentric weights, its texels taken as they are; then the video
// output's gamma of 0.45454544 (the demo's video mode sets it): round(255 * (v / 255) ^ 0.45454544).
#include "demo_library.h"
#include "demo_pixels.h"
#include "demo_run.h"
#include "tests/firstrun/run_tool.h"
#include "tests/host/private_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace demo_frame_pixels_test {

namespace fs = std::filesystem;
using demo_test::demo_rom;
using demo_test::DemoRun;
using zanth_test::ProgramRun;

using demo_test::Colour;
using demo_test::expectNear;
using demo_test::isNear;
using demo_test::pixel;

// The background, 0x10, 0x18, 0x40 in RGBA5551: 16, 24, 66 widened.
constexpr Colour background{72, 87, 138};
// The extended part's aligned fill rectangle, 0x20, 0xE0, 0x40: 33, 231, 66 widened.
constexpr Colour alignedFill{101, 244, 138};
// The marker near the top right, 0x20, 0xE0, 0x60: 33, 231, 99 widened.
constexpr Colour marker{101, 244, 166};
// The texture rectangle on the image's last 16 x 16 pixels, one texel per pixel: its quadrants'
// centres, red, green, blue (0xF8 widened to 255) and grey (0x80, 16 widened to 132).
struct Texel {
    int x;
    int y;
    Colour colour;
};
constexpr std::array<Texel, 4> quadrants{{{307, 227, {255, 0, 0}},
                                          {315, 227, {0, 255, 0}},
                                          {307, 235, {0, 0, 255}},
                                          {315, 235, {189, 189, 189}}}};
// The screen's centre, which the turning triangles' rotation about it never moves: the first shaded
// triangle's vertex colours (255, 64, 64), (64, 255, 64) and (64, 64, 255) blended with the centre's
// weights 0.2727, 0.2727 and 0.4545 give (116, 116, 151).
constexpr Colour centre{178, 178, 201};

// Where an image shows the game: its place and size in the image.
struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a game pixel's centre lands: the game's 320 x 240 picture scaled by the largest whole factor
// that fits and centred.
std::pair<int, int> windowPoint(const Placement& in, int x, int y) {
    const int k = std::max(1, std::min(in.width / 320, in.height / 240));
    return {in.x + (in.width - 320 * k) / 2 + x * k + k / 2, in.y + (in.height - 240 * k) / 2 + y * k + k / 2};
}

// The program's window on the X server `display`, from xwininfo's tree of the root window.
std::optional<Placement> programWindow(const std::string& display) {
    const fixtures::ToolRun tree = fixtures::run_tool({"xwininfo", "-display", display, "-root", "-tree"});
    std::smatch found;
    if (!std::regex_search(tree.out, found,
                           std::regex("\\(\"zanth\" \"zanth\"\\) +([0-9]+)x([0-9]+)\\+(-?[0-9]+)\\+(-?[0-9]+)"))) {
        return std::nullopt;
    }
    return Placement{std::stoi(found[3]), std::stoi(found[4]), std::stoi(found[1]), std::stoi(found[2])};
}

// The game's pixels that do not change from frame to frame: the background in the corner, the marker
// and the aligned fill rectangle near the top right and the texture rectangle in the bottom-right
// corner, which no turning triangle reaches, and the centre.
void expectFixedPixels(const fs::path& image, const Placement& game) {
    SCOPED_TRACE(image.string());
    expectNear(pixel(image, windowPoint(game, 4, 4)), background, "background at (4, 4)");
    expectNear(pixel(image, windowPoint(game, 303, 15)), marker, "marker at (303, 15)");
    expectNear(pixel(image, windowPoint(game, 295, 23)), alignedFill, "fill at (295, 23)");
    for (const Texel& texel : quadrants) {
        expectNear(pixel(image, windowPoint(game, texel.x, texel.y)), texel.colour,
                   "texel at (" + std::to_string(texel.x) + ", " + std::to_string(texel.y) + ")");
    }
    // The centre's 3 x 3 game pixels averaged, which evens out the dither.
    Colour sum{0, 0, 0};
    for (int y = 119; y <= 121; ++y) {
        for (int x = 159; x <= 161; ++x) {
            const Colour seen = pixel(image, windowPoint(game, x, y));
            for (int c = 0; c < 3; ++c) sum[c] += seen[c];
        }
    }
    Colour average;
    for (int c = 0; c < 3; ++c) average[c] = (sum[c] + 4) / 9;
    expectNear(average, centre, "the centre's average", 6);
}

TEST_F(DemoRun, ThePresentsShowTheGamesFills) {
    const fs::path settings = temp_.path() / "settings";
    const fs::path dumps = temp_.path() / "dumps";
    ASSERT_TRUE(demo_test::copy_built_game(settings));

    // The first presents may come before the first frame was drawn (the shaders are still being
    // built, for seconds under a sanitizer): the run goes on until a later present was dumped.
    const auto later = [&](const DemoResults& results) {
        return checks_done(results) && demo_test::present_dumps(dumps).size() >= 3;
    };
    const ProgramRun result = play(settings,
                                   {"--no-ui", "--msaa", "0", "--aspect", "original", "--dump-dir", dumps.string(),
                                    "--present-dump-every", "30"},
                                   1, later);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    expect_demo_passed(settings, 1);

    const std::vector<fs::path> presents = demo_test::present_dumps(dumps);
    ASSERT_GE(presents.size(), 3u) << result.out;
    std::smatch size;
    const std::string name = presents.back().filename().string();
    ASSERT_TRUE(std::regex_match(name, size, std::regex("present_[0-9]{6}_([0-9]+)x([0-9]+)\\.png"))) << name;
    expectFixedPixels(presents.back(), {0, 0, std::stoi(size[1]), std::stoi(size[2])});
}

// The game pixels of a present's square [x, x + size) x [y, y + size) at a whole factor k, row by row,
// read by ImageMagick as 8-bit RGB.
std::vector<Colour> gameSquare(const fs::path& image, int x, int y, int size, int k) {
    const fs::path raw = image.parent_path() / (image.stem().string() + ".square.rgb");
    const std::string crop = std::to_string(size * k) + "x" + std::to_string(size * k) + "+" +
                             std::to_string(x * k) + "+" + std::to_string(y * k);
    const fixtures::ToolRun cut = fixtures::run_tool(
        {"convert", image.string(), "-crop", crop, "+repage", "-depth", "8", "rgb:" + raw.string()});
    EXPECT_EQ(cut.status, 0) << cut.err;
    std::ifstream in(raw, std::ios::binary);
    std::vector<Colour> pixels;
    for (char rgb[3]; in.read(rgb, 3);) {
        pixels.push_back({static_cast<unsigned char>(rgb[0]), static_cast<unsigned char>(rgb[1]),
                          static_cast<unsigned char>(rgb[2])});
    }
    return pixels;
}

// The texture rectangle drawn one texel per pixel, at resolution scales 1, 2 and 4 in a window of the
// same factor: every pixel of it shows the texel of its place, the texture scaled by nearest
// neighbour, with no texel shifted in from the row or column before and none from the opposite edge.
TEST_F(DemoRun, TheTextureRectangleIsTexelExactAtScalesOneTwoAndFour) {
    const fs::path settings = temp_.path() / "settings";
    ASSERT_TRUE(demo_test::copy_built_game(settings));
    unsigned boots = 0;
    for (const int k : {1, 2, 4}) {
        SCOPED_TRACE("scale " + std::to_string(k));
        const fs::path dumps = temp_.path() / ("dumps " + std::to_string(k));
        const auto later = [&](const DemoResults& results) {
            return checks_done(results) && demo_test::present_dumps(dumps).size() >= 3;
        };
        const std::string window = std::to_string(320 * k) + "x" + std::to_string(240 * k);
        const ProgramRun result = play(settings,
                                       {"--no-ui", "--msaa", "0", "--aspect", "original", "--res-scale",
                                        std::to_string(k), "--window", window, "--dump-dir", dumps.string(),
                                        "--present-dump-every", "30"},
                                       ++boots, later);
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        const std::vector<fs::path> presents = demo_test::present_dumps(dumps);
        ASSERT_GE(presents.size(), 3u) << result.out;
        ASSERT_NE(presents.back().filename().string().find("_" + window + ".png"), std::string::npos)
            << presents.back();
        const std::vector<Colour> square = gameSquare(presents.back(), 304, 224, 16, k);
        ASSERT_EQ(square.size(), std::size_t(16 * k * 16 * k));
        int wrong = 0;
        for (int y = 0; y < 16 * k; ++y) {
            for (int x = 0; x < 16 * k; ++x) {
                // The texture's 8 x 8 quadrants, in the order of `quadrants`.
                const Colour& wanted = quadrants[(y / k >= 8 ? 2 : 0) + (x / k >= 8 ? 1 : 0)].colour;
                const Colour& seen = square[std::size_t(y * 16 * k + x)];
                // The video output's gamma lifts a rounding step of a zero channel to a few; a texel
                // from elsewhere differs by at least 189.
                if (!isNear(seen, wanted, 8) && ++wrong <= 8) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") of the rectangle: " << seen[0] << " "
                                  << seen[1] << " " << seen[2] << ", expected " << wanted[0] << " " << wanted[1]
                                  << " " << wanted[2];
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The same colours in the window while the game runs, read from the X server's root window.
TEST_F(DemoRun, TheWindowShowsTheGamesFills) {
    const fs::path settings = temp_.path() / "settings";
    ASSERT_TRUE(demo_test::copy_built_game(settings));

    // The screen's pixels are read where the window lies: on an X screen of its own, no other run's
    // window can cover it, and large enough for the whole window.
    const zanth_test::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const fs::path screen = temp_.path() / "screen.png";
    Placement window;
    const auto drawn = [&](const DemoResults& results) {
        if (!checks_done(results)) return false;
        const std::optional<Placement> found = programWindow(display.name());
        if (!found ||
            fixtures::run_tool({"import", "-display", display.name(), "-window", "root", screen.string()}).status != 0)
            return false;
        window = *found;
        // The grab may catch the window between two of the game's images: wait for one with both
        // fixed colours before the full check.
        return pixel(screen, windowPoint(window, 4, 4)) == background &&
               isNear(pixel(screen, windowPoint(window, 295, 23)), alignedFill);
    };
    const ProgramRun result =
        play(settings, {"--no-ui", "--msaa", "0", "--aspect", "original"}, 1, drawn, {{"DISPLAY", display.name()}});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    ASSERT_TRUE(fs::exists(screen));
    expectFixedPixels(screen, window);
}

} // namespace demo_frame_pixels_test
