// Texture packs in the texture cache on lavapipe: a folder and a zip archive (written by bsdtar) over
// one texture, the later pack winning; preloading and streaming through the pool; sources that are no
// pack; databases made with a newer hash; loading one folder twice; unloading; and replacements added
// from the inspector.
#include "lumara/frame/current_thread.h"
#include "tests/host/temp_folder.h"
#include "tests/lumara_textures/vulkan/texture_cache_fixture.h"
#include "tests/zip/zip_tools.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace ferrin_test {
namespace replacement_packs_vulkan_test {

namespace fs = std::filesystem;

constexpr uint64_t textureHash = 0x1234abcd5678ef00;
constexpr uint64_t otherHash = 0x77;

// Each test writes its packs under root_ and loads them into a cache with one stream worker.
// TearDown resets the cache before the members are destroyed, so the folder outlives the cache
// that reads from it.
class ReplacementPacksVulkanTest : public TextureCacheFixture {
protected:
    void SetUp() override {
        TextureCacheFixture::SetUp();
        cache_ = std::make_unique<Lumara::TextureCache>(direct_.get(), copy_.get(), 1, library_.get());
        // A budget of 1 GiB, far above what the small images need, so that no replacement is
        // dropped for lack of room while a test looks at it.
        cache_->setReplacementPoolMaxSize(uint64_t(1) << 30);
        // Makes both hashes known to the cache without any TMEM bytes, so nothing is decoded. The
        // textures are 4x4, a width that differs from both replacement images (1 and 16).
        for (uint64_t hash : {textureHash, otherHash}) {
            cache_->queueGPUUploadTMEM(hash, 1, nullptr, 0, 4, 4, 0, Lumara::TileDescriptor{}, false);
        }
        // The hashes have to be published before a test asks for them.
        cache_->waitForGPUUploads();
    }

    // A folder pack holding the loaders' images and the given database.
    fs::path pack(const std::string& name, const std::string& database) {
        const fs::path folder = root_.path() / name;
        fs::create_directories(folder);
        // Every pack gets its own copies of both images; its database alone decides which of them
        // it uses.
        for (const char* image : {"pattern.png", "pixel.png"}) {
            fs::copy_file(fs::path(ZANTH_TEXTURE_LOADING_FIXTURES) / image, folder / image);
        }
        // The stream is a temporary that closes at the end of this statement, so the database is
        // complete on disk before the cache opens it.
        std::ofstream(folder / "lumara.json") << database;
        return folder;
    }

    // Builds one texture entry of lumara.json. With "pixel" and "stall" it gives {"path": "pixel",
    // "operation": "stall", "hashes": {"lumara": ...}}. Paths are written without an extension;
    // the pack's pixel.png is still found.
    static std::string entry(uint64_t hash, const char* path, const char* operation) {
        return std::string(R"({"path": ")") + path + R"(", "operation": ")" + operation +
               R"(", "hashes": {"lumara": ")" + Lumara::ReplacementDatabase::hashToString(hash) + R"("}})";
    }

    // The width of the replacement the hash shows once it is the expected one; 0 for none.
    float replacementWidth(uint64_t hash, float expected) {
        // A streamed replacement arrives some time after the load, so this asks again every
        // millisecond. It returns only on a match, so a caller must pass a width that is sure to
        // come.
        for (;;) {
            uint32_t slot = 0;
            std::array<float, 2> scale;
            std::array<float, 3> dimensions;
            bool hasReplacement = false, hasMipmaps = false, halfShift = false;
            cache_->useTexture(hash, 1, slot, scale, dimensions, hasReplacement, hasMipmaps, halfShift);
            // Without a replacement the dimensions are those of the texture itself, so they count
            // as 0 here. Expecting 0 therefore waits until the replacement is gone.
            const float width = hasReplacement ? dimensions[0] : 0.0f;
            if (width == expected) return width;
            Lumara::sleepMilliseconds(1);
        }
    }

    zanth_test::TempFolder root_;
};

TEST_F(ReplacementPacksVulkanTest, TheLaterPackWinsUntilThePacksAreUnloaded) {
    // The folder maps textureHash to the image 1 texel wide and the zip maps it to the one 16
    // wide, so the width alone tells which pack won. otherHash is only in the folder and must
    // survive the second pack.
    const fs::path folder = pack("folder", "{\"textures\": [" + entry(textureHash, "pixel", "stall") + ", " +
                                               entry(otherHash, "pixel", "stream") + "]}");
    const fs::path zipFiles =
        pack("zipped", "{\"textures\": [" + entry(textureHash, "pattern", "stall") + "]}");
    const fs::path archive = root_.path() / "pack.lmz";
    // The files are named relative to the pack's folder, so the database lies at the root of the
    // archive, where it lies in a folder pack too.
    zip_test::run_ok({"bsdtar", "--format", "zip", "-cf", archive.string(), "lumara.json", "pattern.png"},
                     zipFiles);

    ASSERT_TRUE(cache_->loadReplacementDirectories({{folder, ""}, {archive, ""}}));
    EXPECT_EQ(replacementWidth(textureHash, 16.0f), 16.0f); // pattern.png of the zip pack
    EXPECT_EQ(replacementWidth(otherHash, 1.0f), 1.0f);     // streamed from the folder
    EXPECT_TRUE(cache_->hasReplacement(textureHash));
    EXPECT_TRUE(cache_->hasReplacement(otherHash));
    {
        // The cache's own threads write the map, so it is read under its mutex. The block ends
        // before the next call into the cache, so the lock isn't held across it.
        std::lock_guard<std::mutex> lock(cache_->textureMapMutex);
        const Lumara::ReplacementMap& map = cache_->textureMap.replacementMap;
        EXPECT_FALSE(map.databaseEditable);
        // Neither database names a hash version, which counts as 5, and two packs with the same
        // version leave a single element.
        EXPECT_EQ(map.hashVersions, std::vector<uint32_t>{5});
        // The cached size also counts textures nobody uses; equal sizes mean that every loaded
        // texture is in use.
        EXPECT_EQ(map.poolUsedSize, map.poolCachedSize);
        EXPECT_GT(map.poolUsedSize, 0u);
    }

    cache_->clearReplacementDirectories();
    EXPECT_FALSE(cache_->hasReplacement(textureHash));
    EXPECT_EQ(replacementWidth(textureHash, 0.0f), 0.0f);
    // Each starts with a value other than the expected one, so the checks show that the call wrote
    // all three. The limit stays after the unload while both sizes drop to 0.
    uint64_t used = 1, cached = 1, max = 0;
    cache_->getReplacementPoolStats(used, cached, max);
    EXPECT_EQ(used + cached, 0u);
    EXPECT_EQ(max, uint64_t(1) << 30);
}

TEST_F(ReplacementPacksVulkanTest, PreloadsAreLoadedBeforeTheLoadReturnsAndOneFolderIsEditable) {
    const fs::path folder =
        pack("preload", "{\"textures\": [" + entry(textureHash, "pattern", "preload") + "]}");
    // The second round loads the same folder over itself. All the counts must be the same again:
    // the load counter starts anew and no entry, texture or path map is left from the first round.
    for (int load = 0; load < 2; load++) {
        ASSERT_TRUE(cache_->loadReplacementDirectory({folder, ""}));
        EXPECT_EQ(cache_->streamLoadCount(), 1u); // the preload, done before the load returned
        EXPECT_EQ(replacementWidth(textureHash, 16.0f), 16.0f);
        // Taken after replacementWidth, which calls into the cache, and released at the end of the
        // round, before the next load.
        std::lock_guard<std::mutex> lock(cache_->textureMapMutex);
        const Lumara::ReplacementMap& map = cache_->textureMap.replacementMap;
        EXPECT_TRUE(map.databaseEditable);
        EXPECT_EQ(map.database.textures.size(), 1u);
        EXPECT_EQ(map.loadedTextureMap.size(), 1u);
        EXPECT_TRUE(map.textureToLoadedMap.empty()); // preloaded textures are never evicted
        EXPECT_EQ(map.resolvedPathMaps.size(), 1u);
    }
}

TEST_F(ReplacementPacksVulkanTest, FailedLoadsAndNewerHashesReplaceNothing) {
    const fs::path folder = pack("first", "{\"textures\": [" + entry(textureHash, "pattern", "stall") + "]}");
    const fs::path missing = root_.path() / "missing";
    testing::internal::CaptureStderr();
    // The first source is good and only the second is missing, yet the load fails as a whole and
    // the good folder supplies nothing either.
    EXPECT_FALSE(cache_->loadReplacementDirectories({{folder, ""}, {missing, ""}}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              missing.string() + ": Failed to identify what type of filesystem the path is.\n");
    EXPECT_FALSE(cache_->hasReplacement(textureHash));
    {
        std::lock_guard<std::mutex> lock(cache_->textureMapMutex);
        const Lumara::ReplacementMap& map = cache_->textureMap.replacementMap;
        // The list of requested directories is kept after the failure, though no file system stays
        // open.
        EXPECT_EQ(map.directories.size(), 2u);
        EXPECT_TRUE(map.fileSystems.empty());
        EXPECT_FALSE(map.databaseEditable);
    }

    // The same entry as in the first pack, but under hash version 6. The load succeeds and the
    // folder is opened, while its hashes are left out, so neither a version nor a replacement
    // appears.
    const fs::path newer = pack("newer", R"({"configuration": {"hashVersion": 6}, "textures": [)" +
                                             entry(textureHash, "pattern", "stall") + "]}");
    ASSERT_TRUE(cache_->loadReplacementDirectory({newer, ""}));
    EXPECT_FALSE(cache_->hasReplacement(textureHash));
    std::lock_guard<std::mutex> lock(cache_->textureMapMutex);
    EXPECT_TRUE(cache_->textureMap.replacementMap.hashVersions.empty());
    EXPECT_EQ(cache_->textureMap.replacementMap.fileSystems.size(), 1u);
}

TEST_F(ReplacementPacksVulkanTest, OnlyAFolderLoadedAloneIsEditedAndSaved) {
    // Three cases: an entry whose image exists, one with no path at all, and one whose path names
    // no file.
    const fs::path folder = pack("edited", "{\"textures\": [" + entry(textureHash, "pattern", "auto") + ", " +
                                               entry(0x99, "", "auto") + ", " + entry(otherHash, "absent", "auto") +
                                               "]}");
    ASSERT_TRUE(cache_->loadReplacementDirectory({folder, ""}));
    EXPECT_EQ(replacementWidth(textureHash, 16.0f), 16.0f);
    // The entries say "auto", so they follow the pack's default. The change has to reach the path
    // already resolved for textureHash, which the map shows as Stall below.
    cache_->setReplacementDefaultOperation(Lumara::ReplacementOperation::Stall);
    cache_->setReplacementShift(otherHash, Lumara::ReplacementShift::None); // in the database, no file
    // Setting a shift never creates an entry: the database still holds three afterwards.
    cache_->setReplacementShift(0x5555, Lumara::ReplacementShift::None);    // not in the database
    {
        std::lock_guard<std::mutex> lock(cache_->textureMapMutex);
        const Lumara::ReplacementMap& map = cache_->textureMap.replacementMap;
        EXPECT_EQ(map.resolvedPathMaps[0].at(textureHash).operation, Lumara::ReplacementOperation::Stall);
        EXPECT_EQ(map.database.getReplacement(otherHash).shift, Lumara::ReplacementShift::None);
        EXPECT_EQ(map.database.textures.size(), 3u);
    }
    cache_->removeUnusedEntriesFromDatabase(); // the path-less entry found no file
    ASSERT_TRUE(cache_->saveReplacementDatabase());
    const nlohmann::json saved = nlohmann::json::parse(std::ifstream(folder / "lumara.json"));
    EXPECT_EQ(saved["configuration"]["defaultOperation"], "stall");
    // Only the entry without a path is gone. The one naming an absent file stays, now second, and
    // carries the shift set above.
    ASSERT_EQ(saved["textures"].size(), 2u);
    EXPECT_EQ(saved["textures"][1]["shift"], "none");
    // The database that was there before the save is kept under this name.
    EXPECT_TRUE(fs::exists(folder / "lumara.json.old"));

    // Two sources: nothing is edited and nothing saved.
    ASSERT_TRUE(cache_->loadReplacementDirectories({{folder, ""}, {pack("second", "{}"), ""}}));
    cache_->setReplacementDefaultOperation(Lumara::ReplacementOperation::Preload);
    EXPECT_FALSE(cache_->saveReplacementDatabase());
    // The failed save must leave the file as the earlier one wrote it, without the Preload
    // default.
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(folder / "lumara.json")), saved);
}

TEST_F(ReplacementPacksVulkanTest, AnAddedReplacementShowsAndIsSavedOnlyInAFolderLoadedAlone) {
    const fs::path folder = pack("adding", "{\"textures\": [" + entry(otherHash, "pixel", "stall") + "]}");
    std::ofstream(folder / "broken.png") << "not an image";
    fs::create_directories(folder / "sub");
    fs::copy_file(folder / "pattern.png", folder / "sub" / "pattern.png");
    // A valid image, so the refusal of "../outside.png" below can only come from where it lies,
    // not from its contents.
    fs::copy_file(folder / "pattern.png", root_.path() / "outside.png");
    ASSERT_TRUE(cache_->loadReplacementDirectory({folder, ""}));
    EXPECT_EQ(replacementWidth(otherHash, 1.0f), 1.0f);
    EXPECT_FALSE(cache_->hasReplacement(textureHash));

    // Files that cannot be read or decoded, or lie outside the folder, change nothing.
    for (const char* path : {"missing.png", "broken.png", "../outside.png"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(cache_->addReplacement(textureHash, path, Lumara::ReplacementShift::None));
        EXPECT_FALSE(cache_->hasReplacement(textureHash));
    }
    // A file not loaded yet, with a backslash from the file dialog's platform; then one already loaded.
    ASSERT_TRUE(cache_->addReplacement(textureHash, "sub\\pattern.png", Lumara::ReplacementShift::None));
    EXPECT_EQ(replacementWidth(textureHash, 16.0f), 16.0f);
    // otherHash showed the image 1 texel wide until now, so the wait for 16 proves that the new
    // file took its place.
    ASSERT_TRUE(cache_->addReplacement(otherHash, "sub/pattern.png", Lumara::ReplacementShift::Auto));
    EXPECT_EQ(replacementWidth(otherHash, 16.0f), 16.0f);
    {
        std::lock_guard<std::mutex> lock(cache_->textureMapMutex);
        const Lumara::ReplacementMap& map = cache_->textureMap.replacementMap;
        EXPECT_EQ(map.database.textures.size(), 2u) << "the other hash's entry is overwritten";
        EXPECT_EQ(map.resolvedPathMaps[0].at(textureHash).shift, Lumara::ReplacementShift::None);
        // Auto was passed in, and the resolved entry holds what it works out to. The saved file
        // leaves the shift out instead, as checked below.
        EXPECT_EQ(map.resolvedPathMaps[0].at(otherHash).shift, Lumara::ReplacementShift::Half);
    }
    ASSERT_TRUE(cache_->saveReplacementDatabase());
    const nlohmann::json saved = nlohmann::json::parse(std::ifstream(folder / "lumara.json"));
    ASSERT_EQ(saved["textures"].size(), 2u);
    for (const nlohmann::json& texture : saved["textures"]) {
        // Both entries are saved in one form, with the backslash turned into a slash and the
        // extension dropped.
        EXPECT_EQ(texture["path"], "sub/pattern");
        EXPECT_FALSE(texture.contains("operation")) << "Auto is left to the pack's defaults";
    }
    // The overwritten entry keeps its place at index 0 and the new one is appended at index 1.
    EXPECT_EQ(saved["textures"][1]["hashes"]["lumara"], Lumara::ReplacementDatabase::hashToString(textureHash));
    EXPECT_EQ(saved["textures"][1]["shift"], "none");
    EXPECT_FALSE(saved["textures"][0].contains("shift"));

    // A zip pack is not edited.
    const fs::path archive = root_.path() / "pack.lmz";
    // Packs the saved database together with the image it names, so the refusal below comes from
    // the archive not being editable, not from a file it lacks.
    zip_test::run_ok({"bsdtar", "--format", "zip", "-cf", archive.string(), "lumara.json", "sub/pattern.png"}, folder);
    ASSERT_TRUE(cache_->loadReplacementDirectory({archive, ""}));
    EXPECT_FALSE(cache_->addReplacement(0x5555, "sub/pattern.png", Lumara::ReplacementShift::None));
    EXPECT_FALSE(cache_->hasReplacement(0x5555));
}

} // namespace replacement_packs_vulkan_test
} // namespace ferrin_test
