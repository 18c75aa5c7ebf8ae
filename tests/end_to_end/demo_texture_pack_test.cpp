// Texture packs on the running demo, the Vulkan validation layer on: a folder pack and a zip pack
// (".lmz"), each given with "--texture-pack", replace the demo's 16 x 16 RGBA16 texture with a flat
// image, the folder's a PNG and the archive's a DDS with a mip chain of flat levels. The texture
// rectangle on the image's last 16 x 16 pixels (one texel per pixel) then shows the image's (or the
// first level's) colour in all four quadrants, through the video output's gamma of 0.45454544:
// round(255 * (v / 255) ^ 0.45454544); the small one at two texels per pixel shows the PNG's colour
// and the DDS's second level. The pack names the texture by the hash the renderer gives it,
// worked out here by walking the game's own frame list through the renderer's display-list state and
// hashing the texture memory its texture rectangle samples, as the texture manager does. Two packs
// that cannot be used, given with the folder pack, are each named with their fault and hold
// nothing up.
#include "demo_library.h"
#include "demo_pixels.h"
#include "demo_run.h"
#include "lumara/dl/rdp.h"
#include "lumara/textures/replacement_database.h"
#include "lumara/textures/tmem_hash.h"
#include "tests/firstrun/run_tool.h"
#include "tests/host/private_display.h"
#include "tests/lumara_dl/demo_frame_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace demo_texture_pack_test {

namespace fs = std::filesystem;
using demo_test::Colour;
using demo_test::demo_rom;
using demo_test::DemoRun;
using demo_test::expectNear;
using demo_test::pixel;
using zanth_test::ProgramRun;

// The pack's flat image and how the window shows it: 40, 200 and 120 through the gamma.
constexpr Colour replacement{40, 200, 120};
constexpr Colour shown{110, 228, 181};
// The DDS's second level, and its smaller ones, each flat, and how the window shows the second.
constexpr Colour secondLevel{200, 40, 160};
constexpr Colour smallerLevels{250, 250, 30};
constexpr Colour secondLevelShown{228, 110, 206};
// The quadrants' centres of the texture rectangle, game pixels (304, 224) to (319, 239).
constexpr std::array<std::pair<int, int>, 4> quadrantCentres{
    {{307, 227}, {315, 227}, {307, 235}, {315, 235}}};
// Pixels of the small texture rectangle, game pixels (296, 200) to (303, 207).
constexpr std::array<std::pair<int, int>, 4> smallRectPixels{
    {{297, 201}, {302, 201}, {297, 206}, {300, 204}}};

// The current-version hash of the texture that the demo's texture rectangle samples.
uint64_t demoTextureHash() {
    lumara_test::DemoFrameState frame;

    // The game's own frame: without the older-encoding part the tests add, the texture is the only load.
    demo_lists::FrameLayout at;
    at.f3dex_part = 0;
    demo_lists::put_frame(frame.rdram.data(), at);
    frame.runTask(at);

    // The full sync replayed the load into texture memory; the first textured rectangle is the one.
    const Lumara::Workload& workload = frame.handedOver();
    const Lumara::FramebufferPair& pair = frame.handedOverPair();
    for (uint32_t p = 0; p < pair.projectionCount; ++p) {
        const Lumara::Projection& projection = pair.projections[p];
        if (projection.type != Lumara::Projection::Rectangle) continue;
        for (uint32_t c = 0; c < projection.drawCallCount; ++c) {
            const Lumara::DrawCall& call = projection.drawCalls[c];
            if (call.tileCount == 0) continue;
            const Lumara::DrawCallTile& tile = workload.drawCallTiles[call.tileIndex];
            EXPECT_EQ(tile.sampledWidth, 16);
            EXPECT_EQ(tile.sampledHeight, 16);
            EXPECT_FALSE(tile.exceedsTMEM || tile.fromTileCopy);
            return Lumara::hashTMEM(frame.state.rdp->tmem.data(), tile.tile, tile.sampledWidth,
                                    tile.sampledHeight, tile.tlut, Lumara::tmemHashCurrentVersion);
        }
    }
    ADD_FAILURE() << "the demo's frame has no textured rectangle";
    return 0;
}

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

void writeFlatImage(const fs::path& file) {
    fs::create_directories(file.parent_path());
    const std::string colour = "rgb(" + std::to_string(replacement[0]) + "," +
                               std::to_string(replacement[1]) + "," + std::to_string(replacement[2]) + ")";
    const fixtures::ToolRun made =
        fixtures::run_tool({"convert", "-size", "16x16", "xc:" + colour, "PNG32:" + file.string()});
    ASSERT_EQ(made.status, 0) << made.err;
}

// A 16 x 16 RGBA8 DDS (DX10 header) with its full chain of five levels: the first in the flat
// replacement's colour, the second in its own, the rest in a third.
void writeMipChainDDS(const fs::path& file) {
    std::vector<uint8_t> bytes(148, 0);
    const auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
    };
    std::copy_n("DDS ", 4, bytes.begin());
    put(4, 124);
    put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000); // caps, height, width, pixel format, mip count
    put(12, 16);
    put(16, 16);
    put(20, 16 * 4);
    put(28, 5);
    put(76, 32);
    put(80, 0x4); // a four-character code: the DX10 header follows
    std::copy_n("DX10", 4, bytes.begin() + 84);
    put(108, 0x1000 | 0x8 | 0x400000); // texture, complex, mipmap
    put(128, 28);                      // R8G8B8A8_UNORM
    put(132, 3);                       // two-dimensional
    put(140, 1);
    for (uint32_t level = 0, side = 16; level < 5; ++level, side /= 2) {
        const Colour& c = level == 0 ? replacement : level == 1 ? secondLevel : smallerLevels;
        for (uint32_t t = 0; t < side * side; ++t)
            bytes.insert(bytes.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), 255});
    }
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A database with one entry for the hash: with a path, or found by the file-name rule without one.
std::string database(const std::string& hash, const std::string& path, const std::string& operation) {
    return R"({"configuration": {"autoPath": "lumara", "configurationVersion": 3, "defaultOperation": ")" +
           operation + R"(", "defaultShift": "half", "hashVersion": 5},
 "textures": [{"path": ")" +
           path + R"(", "hashes": {"lumara": ")" + hash + R"(", "rice": ""}}]})";
}

// The lines of standard error that begin with the pack's path and ": ", each ended by "\n"; empty when
// there is none.
std::string linesOfPack(const std::string& err, const fs::path& pack) {
    const std::string start = pack.string() + ": ";
    std::string found;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(start)) found += line + "\n";
    }
    return found;
}

// Two packs that cannot be used: one whose only image lies 3,000 folders deep (made one level at a
// time, since the whole path is longer than the system takes), one whose lumara.json is a link to a
// device that never ends.
void writeBadPacks(const fs::path& deep, const fs::path& device, const std::string& hash) {
    writeText(deep / "lumara.json", database(hash, "", "stream"));
    const fixtures::ToolRun made =
        fixtures::run_tool({"python3", "-c",
                            "import os\nfor _ in range(3000):\n    os.mkdir('d')\n    os.chdir('d')\n"
                            "open('" +
                                hash + ".png', 'w').close()"},
                           deep.string());
    ASSERT_EQ(made.status, 0) << made.err;
    fs::create_directories(device);
    fs::create_symlink("/dev/zero", device / "lumara.json");
}

TEST_F(DemoRun, AFolderPackAndAZipPackEachReplaceTheDemosTexture) {
    const std::string hash = Lumara::ReplacementDatabase::hashToString(demoTextureHash());
    ASSERT_NE(hash, Lumara::ReplacementDatabase::hashToString(0));
    // Given before the folder pack, the two bad packs hold nothing up: the first picture comes as it
    // does without them, and each is named with its fault.
    const fs::path deep = temp_.path() / "deep pack";
    const fs::path device = temp_.path() / "device pack";
    writeBadPacks(deep, device, hash);

    // The folder names its PNG by path (streamed, the default); the archive its DDS by the file-name
    // rule, preloaded while the pack loads.
    const fs::path folder = temp_.path() / "folder pack";
    writeText(folder / "lumara.json", database(hash, "textures/flat", "stream"));
    writeFlatImage(folder / "textures" / "flat.png");
    const fs::path zipped = temp_.path() / "zip pack";
    writeText(zipped / "lumara.json", database(hash, "", "preload"));
    writeMipChainDDS(zipped / (hash + ".dds"));
    const fs::path archive = temp_.path() / "pack.lmz";
    const fixtures::ToolRun packed =
        fixtures::run_tool({"python3", std::string(ZANTH_SOURCE_DIR) + "/tools/zip_fixture.py",
                            archive.string(), "deflate:lumara.json=" + (zipped / "lumara.json").string(),
                            "stored:hashed/" + hash + ".dds=" + (zipped / (hash + ".dds")).string()});
    ASSERT_EQ(packed.status, 0) << packed.err;

    const fs::path settings = temp_.path() / "settings";
    ASSERT_TRUE(demo_test::copy_built_game(settings));

    // Its window shows another picture than the game's own: on an X screen of its own, it cannot
    // cover the windows that other runs read their pixels from.
    const zanth_test::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    unsigned boots = 0;
    for (const fs::path& pack : {folder, archive}) {
        SCOPED_TRACE(pack.string());
        const fs::path dumps = temp_.path() / ("dumps " + std::to_string(boots));
        // A few presents after the game's checks: the last one shows the replacement in place.
        const auto later = [&](const DemoResults& results) {
            return checks_done(results) && demo_test::present_dumps(dumps).size() >= 3;
        };
        std::vector<std::string> arguments{"--no-ui",  "--msaa",      "0", "--aspect",
                                           "original", "--res-scale", "1"};
        const std::vector<fs::path> packs =
            pack == folder ? std::vector<fs::path>{deep, device, folder} : std::vector<fs::path>{pack};
        for (const fs::path& given : packs)
            arguments.insert(arguments.end(), {"--texture-pack", given.string()});
        arguments.insert(arguments.end(), {"--dump-dir", dumps.string(), "--present-dump-every", "30"});
        const ProgramRun result =
            play(settings, arguments, ++boots, later,
                 {{"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"}, {"DISPLAY", display.name()}});
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        for (const std::string* text : {&result.out, &result.err})
            EXPECT_EQ(text->find("Validation Error"), std::string::npos) << *text;
        for (const fs::path& given : packs) {
            EXPECT_NE(result.out.find("[lumara] texture pack " + given.string() + "\n"), std::string::npos)
                << result.out << result.err;
        }
        if (pack == folder) {
            // The deep pack's image is left out, so its one entry finds none.
            EXPECT_EQ(linesOfPack(result.err, deep),
                      deep.string() + ": files more than 32 folders deep are not read.\n" + deep.string() +
                          ": 1 entry of lumara.json finds no image in the pack, so it replaces nothing: \"" +
                          hash + "\".\n")
                << result.err;
            EXPECT_EQ(linesOfPack(result.err, device),
                      device.string() + ": lumara.json cannot be read (it is not a regular file); the pack "
                                        "replaces no texture.\n")
                << result.err;
            EXPECT_EQ(linesOfPack(result.err, folder), "") << result.err;
        }

        const std::vector<fs::path> presents = demo_test::present_dumps(dumps);
        ASSERT_GE(presents.size(), 3u) << result.out;
        std::smatch size;
        const std::string name = presents.back().filename().string();
        ASSERT_TRUE(std::regex_match(name, size, std::regex("present_[0-9]{6}_([0-9]+)x([0-9]+)\\.png")))
            << name;
        const int width = std::stoi(size[1]);
        const int height = std::stoi(size[2]);
        // The game's 320 x 240 picture scaled by the largest whole factor that fits and centred.
        const int k = std::max(1, std::min(width / 320, height / 240));
        const auto windowPixel = [&](int x, int y) {
            return std::pair<int, int>{(width - 320 * k) / 2 + x * k + k / 2,
                                       (height - 240 * k) / 2 + y * k + k / 2};
        };
        for (const auto& [x, y] : quadrantCentres) {
            expectNear(pixel(presents.back(), windowPixel(x, y)), shown,
                       "texel at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
        }
        // Drawn at two texels per pixel at resolution scale 1, the DDS shows its second level.
        const Colour small = pack == archive ? secondLevelShown : shown;
        for (const auto& [x, y] : smallRectPixels) {
            expectNear(pixel(presents.back(), windowPixel(x, y)), small,
                       "small rectangle at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
        }
    }
}

// The number of distinct colours in the game's square [x, x + size) x [y, y + size) of a present
// showing the game at a whole factor k.
int distinctColours(const fs::path& image, int x, int y, int size, int k) {
    const std::string crop = std::to_string(size * k) + "x" + std::to_string(size * k) + "+" +
                             std::to_string(x * k) + "+" + std::to_string(y * k);
    const fixtures::ToolRun counted =
        fixtures::run_tool({"convert", image.string(), "-crop", crop, "+repage", "-format", "%k", "info:"});
    EXPECT_EQ(counted.status, 0) << counted.err;
    return std::atoi(counted.out.c_str());
}

// A replacement of four times the texture's size whose 64 x 64 texels all differ (made by the
// fixture script) shows its detail: the texture rectangle covers 16 x 16 pixels at resolution scale
// 1, so at most 256 of its colours, and at scale 4 sixteen times the pixels, at least four times as
// many colours and more than 256.
TEST_F(DemoRun, AReplacementOfFourTimesTheSizeShowsItsDetailAtScaleFour) {
    const std::string hash = Lumara::ReplacementDatabase::hashToString(demoTextureHash());
    ASSERT_NE(hash, Lumara::ReplacementDatabase::hashToString(0));
    const fs::path pack = temp_.path() / "detail pack";
    writeText(pack / "lumara.json", database(hash, "textures/detail", "preload"));
    fs::create_directories(pack / "textures");
    const fixtures::ToolRun made = fixtures::run_tool(
        {"python3", std::string(ZANTH_SOURCE_DIR) + "/tests/end_to_end/distinct_texture_fixture.py",
         (pack / "textures" / "detail.png").string()});
    ASSERT_EQ(made.status, 0) << made.err;

    const fs::path settings = temp_.path() / "settings";
    ASSERT_TRUE(demo_test::copy_built_game(settings));
    const zanth_test::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    unsigned boots = 0;
    int colours[2] = {};
    for (const int k : {1, 4}) {
        SCOPED_TRACE("scale " + std::to_string(k));
        const fs::path dumps = temp_.path() / ("dumps " + std::to_string(k));
        const auto later = [&](const DemoResults& results) {
            return checks_done(results) && demo_test::present_dumps(dumps).size() >= 3;
        };
        const std::string window = std::to_string(320 * k) + "x" + std::to_string(240 * k);
        const ProgramRun result =
            play(settings,
                 {"--no-ui", "--msaa", "0", "--aspect", "original", "--res-scale", std::to_string(k),
                  "--window", window, "--texture-pack", pack.string(), "--dump-dir", dumps.string(),
                  "--present-dump-every", "30"},
                 ++boots, later,
                 {{"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"}, {"DISPLAY", display.name()}});
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        for (const std::string* text : {&result.out, &result.err})
            EXPECT_EQ(text->find("Validation Error"), std::string::npos) << *text;
        const std::vector<fs::path> presents = demo_test::present_dumps(dumps);
        ASSERT_GE(presents.size(), 3u) << result.out;
        ASSERT_NE(presents.back().filename().string().find("_" + window + ".png"), std::string::npos)
            << presents.back();
        colours[k == 1 ? 0 : 1] = distinctColours(presents.back(), 304, 224, 16, k);
    }
    EXPECT_GT(colours[0], 0);
    EXPECT_LE(colours[0], 256);
    EXPECT_GE(colours[1], 4 * colours[0]);
    EXPECT_GT(colours[1], 256);
}

} // namespace demo_texture_pack_test
