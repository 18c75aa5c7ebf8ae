// The texture map without a GPU: slots, their versions and reuse, the use order and the grace
// periods of eviction, replacements installed and cleared, and the deletion list.
#include "lumara/textures/texture_map.h"

#include <gtest/gtest.h>

namespace texture_map_test {

using Lumara::Texture;
using Lumara::TextureMap;

// Exercises TextureMap with textures that have sizes but no GPU images. Small wrappers gather the
// outputs of use() and evict() into values that can be compared, and the tests drive the map with
// explicit frame numbers, since eviction depends on the frames of creation and last use. Because
// adding, using, replacing and evicting all change shared slot arrays, versions and use order, the
// order of calls within each test matters.
std::unique_ptr<Texture> texture(uint32_t width, uint32_t height, uint32_t mipmaps = 1) {
    auto t = std::make_unique<Texture>();
    t->width = width;
    t->height = height;
    t->mipmaps = mipmaps;
    return t;
}

// Slot, scale and the last two flags start at values a miss must not return, such as slot 99 and
// scale -1. A use() that failed to write them for an unknown hash would therefore be caught.
struct Use {
    bool found = false;
    uint32_t slot = 99;
    std::array<float, 2> scale{-1.0f, -1.0f};
    std::array<float, 3> dimensions{};
    bool hasReplacement = false;
    bool hasMipmaps = true;
    bool halfShift = true;
};

Use use(TextureMap& map, uint64_t hash, uint64_t frame) {
    Use u;
    u.found =
        map.use(hash, frame, u.slot, u.scale, u.dimensions, u.hasReplacement, u.hasMipmaps, u.halfShift);
    return u;
}

std::vector<uint64_t> evict(TextureMap& map, uint64_t frame) {
    // The stale entry shows that evict() clears the vector even when it evicts nothing.
    std::vector<uint64_t> hashes{12345};
    const bool evicted = map.evict(frame, hashes);
    EXPECT_EQ(evicted, !hashes.empty());
    return hashes;
}

TEST(TextureMap, UnknownHashesSampleSlotZero) {
    TextureMap map;
    map.add(0xA, 1, texture(8, 4));
    const Use unknown = use(map, 0xB, 2);
    EXPECT_FALSE(unknown.found);
    EXPECT_EQ(unknown.slot, 0u);
    EXPECT_EQ(unknown.scale, (std::array<float, 2>{1.0f, 1.0f}));
    EXPECT_FALSE(unknown.hasMipmaps);
    EXPECT_FALSE(unknown.halfShift);

    const Use known = use(map, 0xA, 2);
    EXPECT_TRUE(known.found);
    EXPECT_EQ(known.slot, 1u) << "slot 0 is never a hash's";
    EXPECT_EQ(known.dimensions, (std::array<float, 3>{8.0f, 4.0f, 1.0f}));
    EXPECT_FALSE(known.hasReplacement);
    EXPECT_EQ(map.getTexture(1)->width, 8u);
    EXPECT_EQ(map.getTexture(0), nullptr);
    EXPECT_EQ(map.getTexture(7), nullptr);
}

// A texture stays for 8 frames after its last use when its stretch of use was 0 or 8 frames, for
// 20 after a stretch of 20, and for 128 after one of 200. Each case checks the last frame of
// keeping and the one after it: used over 20 frames, last at 120, it survives 139 and goes at 140.
TEST(TextureMap, GracePeriodsGrowWithTheStretchOfUse) {
    const struct {
        const char* what;
        uint64_t created, lastUse, keptAt, evictedAt;
    } cases[] = {
        {"added and never used", 100, 100, 107, 108},
        {"used over 8 frames", 100, 108, 115, 116},
        {"used over 20 frames", 100, 120, 139, 140},
        {"used over 200 frames", 100, 300, 427, 428},
    };
    for (const auto& c : cases) {
        TextureMap map;
        map.add(0xC0, c.created, texture(4, 4));
        if (c.lastUse != c.created) use(map, 0xC0, c.lastUse);
        EXPECT_TRUE(evict(map, c.keptAt).empty()) << c.what;
        EXPECT_TRUE(use(map, 0xC0, c.lastUse).found) << c.what; // a use at the same frame changes nothing
        EXPECT_EQ(evict(map, c.evictedAt), std::vector<uint64_t>{0xC0}) << c.what;
        EXPECT_FALSE(use(map, 0xC0, c.evictedAt).found) << c.what;
    }
}

TEST(TextureMap, EvictionWalksFromTheLeastRecentlyUsedAndStopsAtThisFrame) {
    TextureMap map;
    for (uint64_t hash = 1; hash <= 4; ++hash) map.add(hash, 10, texture(2, 2));
    use(map, 2, 20);
    use(map, 4, 30); // used in the evicting frame
    std::vector<uint64_t> hashes = evict(map, 30);
    // Sorted because this test is about which hashes go, not the order in which they are reported.
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(hashes, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_TRUE(use(map, 4, 31).found);
    EXPECT_EQ(map.texturesToDelete.size(), 3u) << "evicted textures wait in the deletion list";
    EXPECT_EQ(map.useOrder.size(), 1u);
    EXPECT_EQ(map.useOrder.front(), use(map, 4, 31).slot);
}

TEST(TextureMap, FreedSlotsAreReusedLastFirstWithARaisedVersion) {
    TextureMap map;
    map.add(1, 0, texture(2, 2));
    map.add(2, 0, texture(2, 2));
    map.add(3, 0, texture(2, 2));
    use(map, 3, 5);
    // Slot 2 (hash 2) is the least recently used survivor after 1; evict 1 and 2 together.
    evict(map, 8);
    ASSERT_EQ(map.freeSlots.size(), 2u);
    const uint32_t lastFreed = map.freeSlots.back();
    // Both versions are read after the eviction, so the increase of one below comes from add()
    // alone.
    const uint32_t versionBefore = map.slotVersions[lastFreed];
    const uint32_t mapVersionBefore = map.mapVersion;
    map.add(9, 9, texture(16, 8));
    EXPECT_EQ(use(map, 9, 9).slot, lastFreed);
    EXPECT_EQ(map.slotVersions[lastFreed], versionBefore + 1);
    EXPECT_EQ(map.mapVersion, mapVersionBefore + 1);
    // Slot 0 plus the three slots of the first additions.
    EXPECT_EQ(map.textures.size(), 4u) << "no slot appended while one is free";
}

TEST(TextureMap, ReplacementsScaleAndClear) {
    TextureMap map;
    map.add(7, 0, texture(16, 8));
    // Reference-counted replacements are the replacement map's evictable textures.
    auto loaded = std::make_unique<Texture>();
    loaded->width = 64;
    loaded->height = 16;
    loaded->mipmaps = 3;
    map.replacementMap.addLoadedTexture(std::move(loaded), 0, "r.png", true);
    Texture& replacement = *map.replacementMap.getLoadedTexture(0, "r.png");
    const uint32_t version = map.slotVersions[1];

    map.replace(0x99, &replacement, false, false);
    EXPECT_EQ(map.slotVersions[1], version) << "a hash without a slot changes nothing";

    map.replace(7, &replacement, false, true);
    Use u = use(map, 7, 1);
    EXPECT_TRUE(u.hasReplacement);
    // The scale is replacement size over original size: 64 / 16 = 4 across and 16 / 8 = 2 down.
    // The dimensions then become the replacement's own, with its mipmap count third.
    EXPECT_EQ(u.scale, (std::array<float, 2>{4.0f, 2.0f}));
    EXPECT_EQ(u.dimensions, (std::array<float, 3>{64.0f, 16.0f, 3.0f}));
    EXPECT_TRUE(u.hasMipmaps);
    EXPECT_FALSE(u.halfShift);
    EXPECT_EQ(map.slotVersions[1], version + 1);

    map.replace(7, &replacement, true, false);
    EXPECT_TRUE(use(map, 7, 1).halfShift);
    EXPECT_EQ(map.slotVersions[1], version + 1) << "the same replacement only changes its shift";
    EXPECT_TRUE(map.refCountedBits[1]);
    // Installing the same replacement twice must hold one reference, or it could never drop to
    // zero after a single clear. Taking begin() works because only one texture was loaded.
    EXPECT_EQ(map.replacementMap.loadedTextureMap.begin()->second.references, 1u);

    const uint32_t mapVersion = map.mapVersion;
    map.clearReplacements();
    u = use(map, 7, 1);
    EXPECT_FALSE(u.hasReplacement);
    EXPECT_EQ(u.dimensions, (std::array<float, 3>{16.0f, 8.0f, 1.0f}));
    EXPECT_EQ(map.slotVersions[1], version + 2);
    EXPECT_EQ(map.mapVersion, mapVersion + 1);
    EXPECT_FALSE(map.refCountedBits[1]);

    // Installed again so that the eviction has a live replacement to remove. The freed slot must
    // return to a null replacement, scale 1 and hash 0, or its next texture would inherit them.
    map.replace(7, &replacement, false, false);
    evict(map, 100);
    EXPECT_EQ(map.replacements[1], nullptr);
    EXPECT_EQ(map.replacementScales[1], (std::array<float, 2>{1.0f, 1.0f}));
    EXPECT_EQ(map.hashes[1], 0u);
}

// A frame's uses at once give what the same uses one by one give: the same answers, and the same use
// order, which the evictions after them show (their order, and the slots they free).
TEST(TextureMap, UsesAtOnceAgreeWithUsesOneByOne) {
    TextureMap single;
    TextureMap many;
    Texture replacement;
    replacement.width = 64;
    replacement.height = 32;
    replacement.mipmaps = 3;
    for (TextureMap* map : {&single, &many}) {
        for (uint64_t hash = 1; hash <= 40; ++hash) map->add(hash * 0x1000, hash % 7, texture(8 + uint32_t(hash), 16));
        map->replace(3 * 0x1000, &replacement, true, false);
    }
    // Repeats, unknown hashes and a run longer than the look-ahead, over several frames.
    std::vector<uint64_t> frame;
    // 17 and 45 share no factor, so the first 45 steps visit 1 to 45 once each and the last 15
    // repeat the first 15. Only 1 to 40 were added, which makes 41 to 45 unknown.
    for (uint64_t i = 0; i < 60; ++i) frame.push_back((i * 17 % 45 + 1) * 0x1000);
    frame.push_back(0x5);
    for (uint64_t f = 10; f < 14; ++f) {
        std::vector<Lumara::TextureUse> uses(frame.size());
        many.useMany(frame.data(), uint32_t(frame.size()), f, uses.data());
        for (size_t i = 0; i < frame.size(); ++i) {
            const Use one = use(single, frame[i], f);
            SCOPED_TRACE(testing::Message() << "frame " << f << " use " << i);
            EXPECT_EQ(uses[i].index, one.slot);
            EXPECT_EQ(uses[i].scale, one.scale);
            EXPECT_EQ(uses[i].hasMipmaps, one.hasMipmaps);
            EXPECT_EQ(uses[i].halfShift, one.halfShift);
            // For a miss only the slot, the scale and the two flags above are compared.
            if (one.found) {
                EXPECT_EQ(uses[i].dimensions, one.dimensions);
                EXPECT_EQ(uses[i].hasReplacement, one.hasReplacement);
            }
        }
        // The frames hold 61, 56, 51 and 46 uses, so batches of several lengths are tried while
        // every known hash is still used in each.
        frame.resize(frame.size() - 5);
    }
    // The lists are compared unsorted, so a difference in use order fails even when the same
    // hashes are evicted.
    for (uint64_t f = 20; f < 160; f += 7) EXPECT_EQ(evict(many, f), evict(single, f)) << "frame " << f;
    EXPECT_EQ(many.freeSlots, single.freeSlots);
}

} // namespace texture_map_test
