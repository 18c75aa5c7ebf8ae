// The command line's texture packs loaded into a texture cache on lavapipe: the lines that name them,
// on standard output when they load and on standard error when they do not, with names that hold
// ESC, BEL and a line break.
#include "gfx/texture_packs.h"
#include "tests/host/temp_folder.h"
#include "tests/lumara_textures/vulkan/texture_cache_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace texture_packs_vulkan_test {

namespace fs = std::filesystem;

class TexturePacksVulkanTest : public ferrin_test::TextureCacheFixture {
protected:
    void SetUp() override {
        TextureCacheFixture::SetUp();
        cache_ = std::make_unique<Lumara::TextureCache>(direct_.get(), copy_.get(), 1, library_.get());
    }

    zanth_test::TempFolder root_;
};

// Each pack's line names it escaped: the name can neither drive the terminal nor add a line.
TEST_F(TexturePacksVulkanTest, PackNamesAreEscapedInTheirLines) {
    const std::string hostile = "\x1b[2J\x07\n";
    const std::string shown = "\\x1b[2J\\x07\\n";
    const fs::path pack = root_.path() / ("pack" + hostile);
    fs::create_directories(pack);
    std::ofstream(pack / "lumara.json") << R"({"textures": [{"path": "gone", "hashes": {"lumara": "1"}}]})";
    const std::string pack_shown = (root_.path() / ("pack" + shown)).string();
    const fs::path missing = root_.path() / ("missing" + hostile);
    struct Case {
        const char* name;
        std::vector<fs::path> packs;
        bool loaded;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"loaded",
         {pack},
         true,
         "[lumara] texture pack " + pack_shown + "\n",
         pack_shown + ": 1 entry of lumara.json finds no image in the pack, so it replaces nothing: \"gone\".\n"},
        {"not loaded",
         {pack, missing},
         false,
         "",
         (root_.path() / ("missing" + shown)).string() +
             ": Failed to identify what type of filesystem the path is.\n[lumara] texture packs not loaded: a "
             "--texture-pack is neither a readable zip archive nor a folder\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(zanth::gfx::load_texture_packs(*cache_, c.packs), c.loaded);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
    }
}

} // namespace texture_packs_vulkan_test
