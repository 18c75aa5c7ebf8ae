// The replacement map without a GPU (textures are bare records with a size): the path keys against
// xxhsum, the pool's reference counts and its eviction of the longest unused textures, clearing,
// the printed database and the pruning of entries that found no file, and the pool's budget.
#include "lumara/app/resource_budgets.h"
#include "lumara/textures/replacement_map.h"
#include "tests/firstrun/run_tool.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace replacement_map_test {

using Lumara::ReplacementMap;
using Lumara::Texture;
using Release = std::vector<std::unique_ptr<Texture>>;

// A texture without any image: memorySize is the figure the pool adds up.
std::unique_ptr<Texture> sized(uint64_t bytes) {
    auto texture = std::make_unique<Texture>();
    texture->memorySize = bytes;
    return texture;
}

// Adds an evictable texture of pack 0 and answers it.
Texture* add(ReplacementMap& map, const std::string& path, uint64_t bytes, bool evictable = true) {
    // The map takes ownership, so the test keeps a plain pointer, found again by pack and path. It
    // stays valid until the texture is evicted or cleared into a release list and that list is
    // destroyed.
    map.addLoadedTexture(sized(bytes), 0, path, evictable);
    return map.getLoadedTexture(0, path);
}

TEST(ReplacementMapTest, PathKeysAreXxh3OfTheLittleEndianPackIndexAndThePath) {
    zanth_test::TempFolder folder;
    const auto file = folder.path() / "key.bin";
    // Four bytes for pack index 2, lowest first, and the nine characters of the path make 13. The
    // length must be given, since the zero bytes would otherwise end the string after its first
    // byte.
    std::ofstream(file, std::ios::binary) << std::string("\x02\x00\x00\x00hud/a.png", 13);
    const fixtures::ToolRun run = fixtures::run_tool({"xxhsum", "-H3", file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The tool prints the digest after the last space of its output; 16 hex digits are the 64 bits
    // of the key.
    const std::string digest = run.out.substr(run.out.rfind(' ') + 1, 16);
    EXPECT_EQ(ReplacementMap::hashRelativePath(2, "hud/a.png"), std::stoull(digest, nullptr, 16));
    // The pack index is part of the key, so the same path in two packs gives two textures.
    EXPECT_NE(ReplacementMap::hashRelativePath(1, "hud/a.png"),
              ReplacementMap::hashRelativePath(2, "hud/a.png"));
}

TEST(ReplacementMapTest, ThePoolCountsUsersAndEvictsTheLongestUnusedFirst) {
    ReplacementMap map;
    // Pack 0 needs its set of streamed paths before anything is evicted, because eviction takes
    // the evicted path out of it.
    map.streamedPathSets.resize(1);
    map.streamedPathSets[0] = {"a", "b", "c"};
    Texture* a = add(map, "a", 100);
    Texture* b = add(map, "b", 10);
    Texture* pinned = add(map, "p", 1000, false);
    map.poolUsedSize += pinned->memorySize; // as the cache counts a preloaded texture
    map.poolCachedSize += pinned->memorySize;
    // 100 + 10 + 1000 bytes are cached. Used stands at the pinned 1000, because a and b have no
    // user yet.
    EXPECT_EQ(map.poolCachedSize, 1110u);
    EXPECT_EQ(map.poolUsedSize, 1000u);

    // The second acquire of a raises its count but not the used size: 1000 + 100 + 10 gives the
    // 1110 below.
    map.acquireTexture(a);
    map.acquireTexture(a);
    map.acquireTexture(b);
    EXPECT_EQ(map.poolUsedSize, 1110u);
    map.releaseTexture(b); // b released before c arrives, so b goes before c
    Texture* c = add(map, "c", 1);
    // One of the two users of a remains, so a stays out of the unused list and its 100 bytes stay
    // counted; b alone has left the used size.
    map.releaseTexture(a);
    EXPECT_EQ(map.poolUsedSize, 1100u);
    // Textures enter the list at the front, when they are added or when their last user lets go,
    // and eviction takes them from the back.
    EXPECT_EQ(map.unusedTextureList, (std::list<Texture*>{c, b}));

    Release released;
    map.poolMaxSize = 1111; // exactly at the budget: nothing goes
    map.evict(released);
    EXPECT_TRUE(released.empty());
    map.poolMaxSize = 0;
    map.evict(released);
    // Evicted textures are moved into the caller's list, which decides when they are destroyed;
    // until then the pointers compared here remain valid.
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[0].get(), b);
    EXPECT_EQ(released[1].get(), c);
    // Used and preloaded textures stay over the budget; the evicted files may stream again.
    EXPECT_EQ(map.poolCachedSize, 1100u);
    EXPECT_EQ(map.getLoadedTexture(0, "b"), nullptr);
    EXPECT_EQ(map.getLoadedTexture(0, "a"), a);
    EXPECT_EQ(map.getLoadedTexture(1, "a"), nullptr);
    EXPECT_EQ(map.streamedPathSets[0], (Lumara::ReplacementPathSet{"a"}));

    // The last user lets go, so a can now be evicted. The list is added to and not emptied, hence
    // three textures, and the pinned 1000 bytes remain.
    map.releaseTexture(a);
    map.evict(released);
    EXPECT_EQ(released.size(), 3u);
    EXPECT_EQ(map.poolCachedSize, 1000u);
}

// Every container gets one element first, so that a container left out of the clearing would show.
TEST(ReplacementMapTest, ClearingReleasesEveryTextureAndKeepsTheBudgetAndDatabase) {
    ReplacementMap map;
    map.poolMaxSize = 77;
    map.database.config.hashVersion = 4;
    map.databaseEditable = true;
    map.fileSystems.resize(1);
    map.resolvedPathMaps.resize(1);
    map.packHashVersions = {4};
    map.hashVersions = {4};
    map.streamedPathSets.resize(1);
    map.pendingStreamMaps.resize(1);
    map.directories = {{"pack", ""}};
    add(map, "a", 5);
    add(map, "p", 6, false);
    map.lowMipCacheTextures["a"].texture = sized(7);
    const uint64_t generation = map.generation;

    Release released;
    map.clear(released);
    // The evictable texture, the pinned one and the one in the low mip cache are all handed over;
    // being pinned protects from eviction, not from clearing.
    EXPECT_EQ(released.size(), 3u);
    EXPECT_TRUE(map.loadedTextureMap.empty() && map.textureToLoadedMap.empty() &&
                map.unusedTextureList.empty());
    EXPECT_TRUE(map.lowMipCacheTextures.empty() && map.hashVersions.empty() && map.directories.empty());
    EXPECT_TRUE(map.fileSystems.empty() && map.resolvedPathMaps.empty() && map.packHashVersions.empty() &&
                map.streamedPathSets.empty() && map.pendingStreamMaps.empty());
    EXPECT_FALSE(map.databaseEditable);
    EXPECT_EQ(map.poolUsedSize + map.poolCachedSize, 0u);
    EXPECT_EQ(map.poolMaxSize, 77u);
    EXPECT_EQ(map.database.config.hashVersion, 4u);
    // A generation number noted before the clearing no longer matches, which lets a holder of it
    // tell that the map was emptied meanwhile.
    EXPECT_NE(map.generation, generation);
}

TEST(ReplacementMapTest, SavedDatabaseAndPruning) {
    ReplacementMap map;
    std::ostringstream defaults;
    EXPECT_TRUE(map.saveDatabase(defaults));
    EXPECT_EQ(defaults.str(), R"({
    "configuration": {
        "autoPath": "lumara",
        "configurationVersion": 3,
        "defaultOperation": "stream",
        "defaultShift": "half",
        "hashVersion": 5
    },
    "extraFiles": [],
    "operationFilters": [],
    "shiftFilters": [],
    "textures": []
})");

    const auto entry = [](const char* path, const char* hash) {
        Lumara::ReplacementTexture texture;
        texture.path = path;
        texture.hashes.lumara = hash;
        return texture;
    };
    map.database.textures = {entry("", "1"), entry("gone/file", "2"), entry("", "3"), entry("", "4")};
    // The list was assigned directly, past addReplacement, so the index has to be built by hand.
    map.database.buildHashIndex();
    map.removeUnusedEntriesFromDatabase(); // no pack: only entries with a path stay
    EXPECT_EQ(map.database.textures.size(), 1u);

    map.database.textures = {entry("", "1"), entry("gone/file", "2"), entry("", "3"), entry("", "4")};
    map.resolvedPathMaps.resize(1);
    map.resolvedPathMaps[0][3].relativePath = "3.png";
    // Hash 4 is in the table but with an empty path, which counts as no file found, just as hash 1
    // with no record at all. An entry with a path of its own stays without being looked up.
    map.resolvedPathMaps[0][4].relativePath = "";
    map.removeUnusedEntriesFromDatabase();
    ASSERT_EQ(map.database.textures.size(), 2u);
    EXPECT_EQ(map.database.textures[0].path, "gone/file");
    EXPECT_EQ(map.database.textures[1].hashes.lumara, "3");
    // Pruning moves entries, so the index must follow: hash 3 stood at position 2 and now stands
    // at 1, and the dropped hashes are gone.
    EXPECT_EQ(map.database.hashIndex, (std::unordered_map<uint64_t, uint32_t>{{2, 0}, {3, 1}}));

    // This byte opens a two-byte UTF-8 character that does not follow. The JSON library raises on
    // it, and saveDatabase turns that into a printed line and false.
    map.database.textures[0].path = "\xc3";
    std::ostringstream broken;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(map.saveDatabase(broken));
    EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with("JSON writing error: "));
}

TEST(ReplacementMapTest, PoolBudgetIsTwoThirdsOfVideoMemoryButAtLeast512MiB) {
    constexpr uint64_t MiB = 1 << 20;
    // Two thirds of 8589934592 bytes, rounded down. For 600 MiB the share would be 400 MiB, so the
    // floor of 512 MiB, 536870912 bytes, applies.
    EXPECT_EQ(Lumara::replacementPoolBudget(8192 * MiB), 5726623061u);
    EXPECT_EQ(Lumara::replacementPoolBudget(600 * MiB), 536870912u);
}

} // namespace replacement_map_test
