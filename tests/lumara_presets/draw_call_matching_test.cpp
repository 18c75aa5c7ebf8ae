// The draw-call key of a fake draw call, its hash against xxhsum, the matching rules and the
// library's match cache.
#include "lumara/frame/draw_call_presets.h"
#include "lumara/presets/preset_draw_call_library.h"

#include "tests/host/temp_folder.h"
#include "tests/support/xxhsum_oracle.h"
#include "tests/zip/zip_tools.h"

#include <gtest/gtest.h>

#include <vector>

namespace draw_call_matching_test {

using Lumara::DrawCallKey;
using Lumara::DrawCallMask;
using Lumara::PresetDrawCall;
namespace Tests = Lumara::DrawCallTest;

// These tests follow a draw call on its way to its materials. The call and its tiles become a key,
// the key is hashed, presets are compared with the key under their masks, and the library turns
// the matching presets into indices of its own material list, remembered by the key's hash. The
// early tests check the key and the matching rules on their own; the later ones go through the
// library and change its maps between lookups, to tell a cached answer from a fresh scan.
TEST(DrawCallKey, HashIsXXH3OfTheLittleEndianFields) {
    DrawCallKey key;
    key.tmemHashes = {0x0123456789ABCDEFull, 0, 0xFFFFFFFFFFFFFFFFull, 3, 0, 0, 0, 0x8000000000000000ull};
    key.combineL = 0xFC121824;
    key.combineH = 0xFF33FFFF;
    key.otherModeL = 0x00552078;
    key.otherModeH = 0xEF082CF0;
    key.geometryMode = 0x00220405;

    // The expected input is built byte by byte with shifts, lowest byte first, so it does not
    // depend on the machine's byte order or the struct's padding.
    zip_test::Bytes bytes;
    for (uint64_t hash : key.tmemHashes)
        for (int i = 0; i < 8; ++i) bytes.push_back(uint8_t(hash >> (8 * i)));
    // The order of the words is part of the hash: swapping two of them would change it for the
    // same draw call.
    for (uint32_t word : {key.combineL, key.combineH, key.otherModeL, key.otherModeH, key.geometryMode})
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(word >> (8 * i)));
    // Eight hashes of 8 bytes and five words of 4 bytes: 64 + 20 = 84.
    ASSERT_EQ(bytes.size(), 84u);
    zanth_test::TempFolder folder;
    zip_test::write_bytes(folder.path() / "key.bin", bytes);
    // The expected value comes from a separate xxhsum run over the same bytes, not from the
    // library's own hashing.
    EXPECT_EQ(key.hash(), zanth_test::xxhsumOfFile(folder.path() / "key.bin"));
    EXPECT_NE(DrawCallKey().hash(), key.hash());
}

TEST(DrawCallKey, FromAFakeDrawCall) {
    std::vector<Lumara::DrawCallTile> tiles(6);
    tiles[2].texture = 0xAA;
    tiles[3].texture = 0xBB;
    tiles[3].fromTileCopy = 1; // a tile-copy id, not a TMEM hash
    tiles[4].texture = 0;
    tiles[5].texture = 0xCC;
    Lumara::DrawCall drawCall;
    drawCall.combineL = 1;
    drawCall.combineH = 2;
    drawCall.otherModeL = 3;
    drawCall.otherModeH = 4;
    drawCall.geometryMode = 5;
    // Tiles 2 to 5 fill slots 0 to 3. Tile 3 is a copy and tile 4 has no texture, so both leave a
    // zero in their slot and 0xCC stays in slot 3 instead of moving up.
    drawCall.tileIndex = 2;
    drawCall.tileCount = 4;
    const DrawCallKey key = Lumara::drawCallKey(drawCall, tiles);
    EXPECT_EQ(key.tmemHashes, (std::array<uint64_t, 8>{0xAA, 0, 0, 0xCC, 0, 0, 0, 0}));
    EXPECT_EQ(key.combineL, 1u);
    EXPECT_EQ(key.combineH, 2u);
    EXPECT_EQ(key.otherModeL, 3u);
    EXPECT_EQ(key.otherModeH, 4u);
    EXPECT_EQ(key.geometryMode, 5u);

    drawCall.tileIndex = 5;
    drawCall.tileCount = 8; // runs past the list
    // Only tile 5 exists, so it fills slot 0, and the seven tiles past the end leave zeros.
    EXPECT_EQ(Lumara::drawCallKey(drawCall, tiles).tmemHashes, (std::array<uint64_t, 8>{0xCC}));
}

DrawCallKey hashes(std::array<uint64_t, 8> tmem) {
    DrawCallKey key;
    key.tmemHashes = tmem;
    return key;
}

TEST(DrawCallKey, HashInclusionScansUpToTheFirstZero) {
    struct Case {
        std::array<uint64_t, 8> a, b;
        bool included;
    };
    // An empty set is included in anything. {6} is not found in {0, 6}, because the scan of the
    // second key stops at its first slot. With all eight slots used there is no zero to stop at: 8
    // is found in the last slot, and 9 ends the search without a match.
    const Case cases[] = {
        {{}, {}, true},
        {{}, {5, 6}, true},
        {{0, 0, 6}, {5, 6}, true}, // position does not matter
        {{6, 5}, {5, 6}, true},
        {{7}, {5, 6}, false},
        {{6}, {0, 6}, false}, // a zero ends the scan
        {{9}, {1, 2, 3, 4, 5, 6, 7, 8}, false},
        {{8}, {1, 2, 3, 4, 5, 6, 7, 8}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(hashes(c.a).hashesIncludedIn(hashes(c.b)), c.included) << c.a[0];
}

TEST(PresetDrawCall, MatchingTable) {
    DrawCallKey drawCall;
    drawCall.tmemHashes = {0x11, 0x22};
    drawCall.combineL = 0xA;
    drawCall.combineH = 0xB;
    drawCall.otherModeL = 0x00F0;
    drawCall.otherModeH = 0x0F00;
    drawCall.geometryMode = 0x3;
    DrawCallKey copyTile = drawCall; // tile 0 sampled from a framebuffer copy
    // The zero in slot 0 ends the scan of this key, so 0x22 behind it is not found and even a
    // preset holding just 0x22 does not match.
    copyTile.tmemHashes = {0, 0x22};

    struct Case {
        const char* what;
        // Becomes the mask's attribute in the loop below: the bits that choose which comparisons
        // are made.
        uint64_t tests;
        DrawCallKey preset;
        DrawCallMask mask;
        // Some rows pass a temporary key. Brace initialisation binds it straight to this reference
        // and keeps it alive as long as the table; going through a constructor would leave the
        // reference dangling.
        const DrawCallKey& against;
        bool matches;
    };
    DrawCallKey same = drawCall;
    DrawCallKey otherHashes = drawCall;
    otherHashes.tmemHashes = {0x22, 0x11};
    DrawCallKey noHashes = drawCall;
    noHashes.tmemHashes = {};
    // The texture test needs inclusion in both directions. {0x11} is in {0x11, 0x22}, but not the
    // other way round, so a subset fails, and so does an empty set against a filled one.
    DrawCallKey fewerHashes = drawCall;
    fewerHashes.tmemHashes = {0x11};
    // One equal combine word is enough for a match, so this key and the next still match; the test
    // fails only when both words differ.
    DrawCallKey lowOnly = drawCall;
    lowOnly.combineH = 0x99;
    DrawCallKey highOnly = drawCall;
    highOnly.combineL = 0x99;
    DrawCallKey neither = drawCall;
    neither.combineL = neither.combineH = 0x99;
    DrawCallKey otherModes = drawCall;
    // Against the draw call, the low word differs in 0x0FF0 ^ 0x00F0 = 0x0F00 and the high word in
    // 0x0F01 ^ 0x0F00 = 0x0001. A mask that misses those bits matches, and one that covers them
    // does not.
    otherModes.otherModeL = 0x0FF0;
    otherModes.otherModeH = 0x0F01;
    DrawCallKey geometry = drawCall;
    // 0x5 ^ 0x3 = 0x6, so mask 0x1 sees no difference and mask 0x6 does.
    geometry.geometryMode = 0x5;

    const Case cases[] = {
        {"no test bit matches anything", 0, DrawCallKey(), {}, drawCall, true},
        {"bits other than the four are ignored",
         ~(Tests::Combine | Tests::Texture | Tests::OtherMode | Tests::GeometryMode),
         neither,
         {},
         drawCall,
         true},
        {"texture: same hashes", Tests::Texture, same, {}, drawCall, true},
        {"texture: reordered", Tests::Texture, otherHashes, {}, drawCall, true},
        {"texture: a subset fails both ways", Tests::Texture, fewerHashes, {}, drawCall, false},
        {"texture: zero hashes against hashes", Tests::Texture, noHashes, {}, drawCall, false},
        {"texture: zero hashes against none", Tests::Texture, noHashes, {}, hashes({}), true},
        {"texture: tile 0 from a framebuffer copy", Tests::Texture, hashes({0x22}), {}, copyTile, false},
        {"combine: both equal", Tests::Combine, same, {}, drawCall, true},
        {"combine: only the low word", Tests::Combine, lowOnly, {}, drawCall, true},
        {"combine: only the high word", Tests::Combine, highOnly, {}, drawCall, true},
        {"combine: neither", Tests::Combine, neither, {}, drawCall, false},
        {"other mode: differences outside the mask",
         Tests::OtherMode,
         otherModes,
         {0x00F0, 0xF000, 0, 0},
         drawCall,
         true},
        {"other mode: low word differs in the mask",
         Tests::OtherMode,
         otherModes,
         {0x0F00, 0, 0, 0},
         drawCall,
         false},
        {"other mode: high word differs in the mask",
         Tests::OtherMode,
         otherModes,
         {0, 0x1, 0, 0},
         drawCall,
         false},
        {"geometry: outside the mask", Tests::GeometryMode, geometry, {0, 0, 0x1, 0}, drawCall, true},
        {"geometry: inside the mask", Tests::GeometryMode, geometry, {0, 0, 0x6, 0}, drawCall, false},
        {"all tests, all bits", ~0ull, same, DrawCallMask::allSet(), drawCall, true},
    };
    for (const Case& c : cases) {
        PresetDrawCall preset;
        preset.key = c.preset;
        preset.mask = c.mask;
        // Set after the mask is copied, so the row's test bits replace whatever attribute its mask
        // carried.
        preset.mask.attribute = c.tests;
        EXPECT_EQ(preset.matches(c.against), c.matches) << c.what;
    }
}

class MatchCache : public testing::Test {
protected:
    void SetUp() override {
        materials["m1"].lightScale = 1.0f;
        materials["m2"].lightScale = 2.0f;
        add("a", "m1");
        add("b", "m2");
        add("c", "m1");
        // This preset and the next two yield no index: one names a material that does not exist,
        // one names none, and the last is disabled. The others have no test bits set and match any
        // key.
        add("d", "missing");
        add("e", "");
        add("f", "m2").enabled = false;
        key.combineL = 7;
    }
    PresetDrawCall& add(const std::string& name, const std::string& material) {
        PresetDrawCall& preset = library.presetMap[name];
        preset.materialPresetName = material;
        return preset;
    }
    // Copies the answer, so a test can hold it while later calls change or clear the cache.
    std::vector<uint32_t> find(const DrawCallKey& k) {
        const auto found = library.findMaterials(k, materials);
        return {found.begin(), found.end()};
    }

    Lumara::PresetDrawCallLibrary library;
    // The source materials, by name. The library keeps its own copies in library.materials, and
    // the indices it returns point into that list.
    std::map<std::string, Lumara::PresetMaterial> materials;
    DrawCallKey key;
};

TEST_F(MatchCache, NameOrderEachMaterialCopiedOnce) {
    // Presets are visited in name order: a copies m1 to index 0, b copies m2 to index 1, and c
    // finds m1 already there and gives 0 again.
    EXPECT_EQ(find(key), (std::vector<uint32_t>{0, 1, 0}));
    ASSERT_EQ(library.materials.size(), 2u);
    EXPECT_EQ(library.materials[0].lightScale, 1.0f);
    EXPECT_EQ(library.materials[1].lightScale, 2.0f);
    EXPECT_EQ(library.materialIndices.at("m2"), 1u);
}

TEST_F(MatchCache, SecondLookupAnswersFromTheCacheUntilInvalidated) {
    EXPECT_EQ(find(key), (std::vector<uint32_t>{0, 1, 0}));
    library.presetMap.erase("a");
    materials["m2"].lightScale = 5.0f;
    // A new scan would leave out the erased preset a and give two indices, so three show that the
    // remembered answer was used.
    EXPECT_EQ(find(key), (std::vector<uint32_t>{0, 1, 0})); // not scanned again
    EXPECT_EQ(library.materials[1].lightScale, 2.0f);

    Lumara::PresetMaterial updated;
    updated.lightScale = 6.0f;
    // Writes into the library's copy in place and leaves the cached indices valid. A name that has
    // not been copied is ignored and adds nothing.
    library.updateMaterial("m2", updated);
    library.updateMaterial("unknown", updated);
    EXPECT_EQ(library.materials[1].lightScale, 6.0f);
    EXPECT_EQ(library.materials.size(), 2u);

    library.invalidateCache();
    EXPECT_TRUE(library.materials.empty());
    EXPECT_EQ(find(key), (std::vector<uint32_t>{0, 1})); // b then c: m2 is copied first now
    // The new copy holds 5 from the source map. The 6 given to updateMaterial went only to the old
    // copy, which the invalidation dropped.
    EXPECT_EQ(library.materials[0].lightScale, 5.0f);
}

TEST_F(MatchCache, EachKeyHashHasItsOwnAnswer) {
    for (auto& [name, preset] : library.presetMap) {
        preset.mask.attribute = Tests::Combine;
        preset.key.combineL = 7;
        preset.key.combineH = 0xFFFF; // the draw calls' high word differs
    }
    // Now b answers only to a low word of 8, and the enabled presets a and c only to 7.
    library.presetMap.at("b").key.combineL = 8;
    DrawCallKey other = key;
    other.combineL = 8;
    EXPECT_EQ(find(other), (std::vector<uint32_t>{0}));
    // Both keys share one material list: the first lookup put m2 at index 0, so m1 comes second,
    // and a and c both give 1.
    EXPECT_EQ(find(key), (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(library.keyMaterials.size(), 2u);
}

TEST(MatchCacheLimits, EmptyLibraryCachesNothingAndAFullCacheIsCleared) {
    Lumara::PresetDrawCallLibrary library;
    const std::map<std::string, Lumara::PresetMaterial> none;
    EXPECT_TRUE(library.findMaterials(DrawCallKey(), none).empty());
    EXPECT_TRUE(library.keyMaterials.empty());

    // One preset is enough for answers to be remembered, even though it names no material and each
    // answer is empty.
    library.presetMap["any"];
    DrawCallKey key;
    for (uint32_t i = 0; i < Lumara::PresetDrawCallLibrary::cachedKeyLimit; ++i) {
        // A different word gives a different key, so each round adds one entry until the cache is
        // exactly full.
        key.geometryMode = i;
        library.findMaterials(key, none);
    }
    EXPECT_EQ(library.keyMaterials.size(), Lumara::PresetDrawCallLibrary::cachedKeyLimit);
    // One key past the limit: the whole cache is dropped before the new answer is stored, which
    // leaves a single entry and not limit + 1.
    key.geometryMode = Lumara::PresetDrawCallLibrary::cachedKeyLimit;
    library.findMaterials(key, none);
    EXPECT_EQ(library.keyMaterials.size(), 1u);
}

} // namespace draw_call_matching_test
