// Which name a call tile's texture gets at the end of a frame: its replacement hash, the hash of all
// of TMEM when it can sample past TMEM, or its own TMEM hash; tile copies and invalid tiles are left
// to their owners by the replay.
#include "lumara/dl/tile_textures.h"
#include "lumara/textures/tmem_hash.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tile_textures_test {

using Lumara::DrawCallTile;

class RecordingQueue : public Lumara::TextureUploadQueue {
public:
    void queueGPUUploadTMEM(uint64_t hash, uint64_t, const uint8_t* bytes, size_t, uint32_t width, uint32_t height,
                            uint32_t tlut, const Lumara::TileDescriptor&, bool decodeTMEM) override {
        requests.push_back({hash, bytes != nullptr, width, height, tlut, decodeTMEM});
    }
    struct Request {
        uint64_t hash;
        bool bytes;
        uint32_t width, height, tlut;
        bool decode;
    };
    std::vector<Request> requests;
};

TEST(TileTextures, EachTileIsNamedByTheHashItsKindCallsFor) {
    std::array<uint8_t, 4096> tmem{};
    for (size_t i = 0; i < tmem.size(); i++) tmem[i] = uint8_t(i * 31 + 5);
    std::array<Lumara::LoadOperation, 512> loads{};
    Lumara::TextureSource source;
    source.tmem = tmem.data();
    source.loadsByTMEMAddress = loads.data();

    DrawCallTile plain;
    plain.valid = 1;
    plain.tile.siz = 2;
    plain.tile.line = 4;
    plain.sampledWidth = 16;
    plain.sampledHeight = 8;
    plain.tlut = 0x8000;
    DrawCallTile replaced = plain;
    replaced.texture = 0x5555;
    DrawCallTile wide = plain;
    wide.exceedsTMEM = 1;

    Lumara::TextureManager manager;
    RecordingQueue cache;
    EXPECT_EQ(Lumara::requestTileTexture(manager, source, cache, 3, replaced), 0x5555u);
    EXPECT_EQ(Lumara::requestTileTexture(manager, source, cache, 3, plain),
              Lumara::hashTMEM(tmem.data(), plain.tile, 16, 8, 0x8000, 5));
    const uint64_t whole = Lumara::requestTileTexture(manager, source, cache, 3, wide);
    Lumara::TextureManager other;
    EXPECT_EQ(whole, other.uploadTMEMBytes(source, wide.tile, cache, 3, 0, 4096, 16, 8, 0x8000));

    ASSERT_EQ(cache.requests.size(), 4u);
    EXPECT_FALSE(cache.requests[0].bytes); // a replacement is known by its hash alone
    EXPECT_EQ(cache.requests[0].width, 16u);
    EXPECT_TRUE(cache.requests[1].decode);
    EXPECT_EQ(cache.requests[1].tlut, 0x8000u);
    EXPECT_FALSE(cache.requests[2].decode); // all of TMEM, raw
    EXPECT_EQ(cache.requests[2].tlut, 0u);
}

} // namespace tile_textures_test
