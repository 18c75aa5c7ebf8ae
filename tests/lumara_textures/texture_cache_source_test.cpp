// The texture map as the framebuffer renderer's snapshot sees it: decoded, raw TMEM, replaced and
// empty slots, versions and the replacement switch.
#include "lumara/textures/texture_cache_source.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

namespace texture_cache_source_test {

using Lumara::Texture;

// Fills a TextureMap with a decoded texture, one that has only its TMEM image and one with
// neither, then checks that copySlots reproduces the map slot by slot. The snapshot is compared by
// pointer, so it must refer to the same device images the map holds. Slots are compared by index
// because the map's hash index gives slot numbers that must stay valid in the snapshot.
TEST(TextureCacheSource, TheSnapshotCopiesEverySlotsImagesVersionsAndFreeSlots) {
    ferrin_recording::RecordingDevice device;
    ferrin::RenderTextureDesc desc;
    desc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
    desc.width = desc.height = 4;
    desc.format = ferrin::RenderFormat::R8G8B8A8_UNORM;

    Lumara::TextureMap map;
    auto decoded = std::make_unique<Texture>();
    decoded->texture = device.createTexture(desc);
    // Taken before the move below, which leaves decoded null.
    const ferrin::RenderTexture* decodedImage = decoded->texture.get();
    auto raw = std::make_unique<Texture>();
    raw->tmem = device.createTexture(desc);
    const ferrin::RenderTexture* rawBytes = raw->tmem.get();
    map.add(0xA, 1, std::move(decoded));
    map.add(0xB, 1, std::move(raw));
    map.add(0xC, 1, std::make_unique<Texture>());
    Texture replacement;
    replacement.texture = device.createTexture(desc);
    map.replace(0xA, &replacement, false, false);
    // Turning the switch off does not hide replacements from the snapshot: slot a must still carry
    // its replacement image, with the switch reported separately.
    map.replacementsEnabled = 0;

    Lumara::TextureMapSnapshot snapshot;
    Lumara::TextureCacheSource::copySlots(map, snapshot);
    ASSERT_EQ(snapshot.slots.size(), map.textures.size());
    EXPECT_EQ(snapshot.freeSlots, map.freeSlots);
    EXPECT_EQ(snapshot.mapVersion, map.mapVersion);
    EXPECT_FALSE(snapshot.replacementsEnabled);
    for (size_t i = 0; i < map.textures.size(); ++i) {
        EXPECT_EQ(snapshot.slots[i].version, map.slotVersions[i]) << i;
        EXPECT_EQ(snapshot.slots[i].occupied, map.textures[i] != nullptr) << i;
    }
    const uint32_t a = map.hashMap.find(0xA), b = map.hashMap.find(0xB);
    ASSERT_NE(a, Lumara::SlotIndex::none);
    ASSERT_NE(b, Lumara::SlotIndex::none);
    EXPECT_EQ(snapshot.slots[a].texture, decodedImage);
    EXPECT_EQ(snapshot.slots[a].replacement, replacement.texture.get());
    EXPECT_EQ(snapshot.slots[b].texture, nullptr);
    EXPECT_EQ(snapshot.slots[b].tmem, rawBytes);
    EXPECT_EQ(snapshot.slots[b].replacement, nullptr);
}

} // namespace texture_cache_source_test
