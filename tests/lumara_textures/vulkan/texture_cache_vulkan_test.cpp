// The texture cache on lavapipe: decoded tiles read back with the address and stride of their tile,
// raw and byte-less requests, requests queued while a batch runs, the neutral slot 0, eviction with
// lock holders that overlap, and callers on several threads at once (run under ThreadSanitizer).
#include "lumara/textures/texture_cache_source.h"
#include "tests/ferrin/vulkan/test_objects.h"
#include "tests/lumara_textures/vulkan/texture_cache_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace ferrin_test {
namespace texture_cache_vulkan_test {

using ferrin::RenderFormat;

// Readbacks run on a worker of their own, so the test thread never records into the direct and
// copy workers that the cache uses from its side.
class TextureCacheTest : public TextureCacheFixture {
protected:
    void SetUp() override {
        TextureCacheFixture::SetUp();
        cache_ = std::make_unique<Lumara::TextureCache>(direct_.get(), copy_.get(), 1, library_.get());
        reader_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Test Reader",
                                                         ferrin::RenderCommandListType::DIRECT);
    }

    void TearDown() override {
        // Goes before the base fixture tears down the device it was made from.
        reader_.reset();
        TextureCacheFixture::TearDown();
    }

    // Level 0 of a texture of 1 or 4 bytes a texel, rows tightly packed; the texture is left ready
    // for shaders again.
    std::vector<uint8_t> read(ferrin::RenderTexture* texture, RenderFormat format, uint32_t width,
                              uint32_t height) {
        const uint64_t size = uint64_t(width) * height * ferrin::renderFormatSize(format);
        auto readback = readbackBuffer(*device_, size);
        {
            // The scope must close before bufferBytes reads the buffer, since the copy has to be
            // finished by then.
            Lumara::RenderWorkerExecution execution(reader_.get());
            ferrin::RenderCommandList* list = reader_->commandList.get();
            const ferrin::RenderBufferBarrier destination{readback.get(), ferrin::RenderBufferAccess::WRITE};
            const ferrin::RenderTextureBarrier source{texture, ferrin::RenderTextureLayout::COPY_SOURCE};
            list->barriers(ferrin::RenderBarrierStage::COPY, &destination, 1, &source, 1);
            ferrin::RenderTextureCopyLocation to;
            to.buffer = readback.get();
            to.type = ferrin::RenderTextureCopyType::PLACED_FOOTPRINT;
            to.placedFootprint = {format, width, height, 1, width, 0};
            ferrin::RenderTextureCopyLocation from;
            from.texture = texture;
            from.type = ferrin::RenderTextureCopyType::SUBRESOURCE;
            list->copyTextureRegion(to, from, 0, 0, 0, nullptr);
            const ferrin::RenderBufferBarrier host{readback.get(), ferrin::RenderBufferAccess::READ};
            const ferrin::RenderTextureBarrier back{texture, ferrin::RenderTextureLayout::SHADER_READ};
            // Two calls because the stages differ: the buffer is handed to the host after the
            // copy, while the texture is made ready for compute shaders.
            list->barriers(ferrin::RenderBarrierStage::COPY, &host, 1, nullptr, 0);
            list->barriers(ferrin::RenderBarrierStage::COMPUTE, nullptr, 0, &back, 1);
        }
        return bufferBytes(*readback, size);
    }

    // Gives null for an unknown hash. The index alone wouldn't tell, because a failed lookup sets
    // it to 0, which is the valid neutral texture.
    Lumara::Texture* lookUp(uint64_t hash, uint64_t frame = 1) {
        uint32_t index = 0;
        if (!cache_->useTextureIndex(hash, frame, index)) return nullptr;
        return cache_->getTexture(index);
    }

    std::unique_ptr<Lumara::RenderWorker> reader_;
};

// Describes a 16-bit RGBA tile. Both `tmem` and `line` count 64-bit words, so tile (40, 2) starts
// at byte 320 and its rows are 16 bytes apart.
Lumara::TileDescriptor rgba16Tile(uint16_t tmem, uint16_t line) {
    Lumara::TileDescriptor tile;
    tile.fmt = 0;
    tile.siz = 2;
    tile.tmem = tmem;
    tile.line = line;
    return tile;
}

// Red, green, blue and grey RGBA16 texels (big-endian 5-5-5-1), as a 4x2 tile at word `tmem` with a
// stride of two words; the odd row's 32-bit halves trade places as TMEM keeps them.
std::vector<uint8_t> quadrantTmem(uint32_t tmem) {
    std::vector<uint8_t> bytes(4096, 0);
    // In 5-5-5-1, 0xF801 is 11111 00000 00000 1, opaque red. The grey 0x8421 has 16 in each
    // channel, which widens to 8 bits as (16 << 3) | (16 >> 2) = 132, the value expected after
    // decoding.
    const uint8_t row0[8] = {0xF8, 0x01, 0x07, 0xC1, 0x00, 0x3F, 0x84, 0x21};
    const uint8_t row1[8] = {0x84, 0x21, 0x00, 0x3F, 0xF8, 0x01, 0x07, 0xC1}; // grey, blue | red, green
    std::copy(row0, row0 + 8, bytes.begin() + tmem * 8);
    // Row 1 begins 16 bytes after row 0, though a row of four texels fills only 8; the unused word
    // between them catches a decoder that ignores the stride. For `tmem` 40, red and green go to
    // byte 336, and grey and blue to 340.
    std::copy(row1 + 4, row1 + 8, bytes.begin() + tmem * 8 + 16);
    std::copy(row1, row1 + 4, bytes.begin() + tmem * 8 + 20);
    return bytes;
}

TEST_F(TextureCacheTest, DecodedTilesReadBackThroughTheirAddressAndStride) {
    // Placed at word 40 instead of 0, so a decoder that ignores the tile's address would read
    // zeros.
    const std::vector<uint8_t> tmem = quadrantTmem(40);
    cache_->queueGPUUploadTMEM(0x1111, 3, tmem.data(), tmem.size(), 4, 2, 0, rgba16Tile(40, 2), true);
    cache_->waitForGPUUploads();

    uint32_t index = 0;
    std::array<float, 2> scale{};
    std::array<float, 3> dimensions{};
    // Starts true, so the false checked below must have been written by the call.
    bool hasReplacement = true, hasMipmaps = true, halfShift = true;
    ASSERT_TRUE(
        cache_->useTexture(0x1111, 3, index, scale, dimensions, hasReplacement, hasMipmaps, halfShift));
    // Slot 0 belongs to the neutral texture, so a real one must lie elsewhere.
    EXPECT_NE(index, 0u);
    EXPECT_EQ(dimensions, (std::array<float, 3>{4.0f, 2.0f, 1.0f}));
    EXPECT_EQ(scale, (std::array<float, 2>{1.0f, 1.0f}));
    EXPECT_FALSE(hasReplacement);
    Lumara::Texture* texture = cache_->getTexture(index);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(texture->creationFrame, 3u);
    EXPECT_EQ(texture->bytesTMEM, tmem);
    // Row 0 is red, green, blue, grey. Row 1 is grey, blue, red, green: its halves are back in
    // order after the swap in TMEM.
    const std::vector<uint8_t> expected = {255, 0,   0,   255, 0,   255, 0,   255, 0,   0,  255,
                                           255, 132, 132, 132, 255, 132, 132, 132, 255, 0,  0,
                                           255, 255, 255, 0,   0,   255, 0,   255, 0,   255};
    EXPECT_EQ(read(texture->texture.get(), RenderFormat::R8G8B8A8_UNORM, 4, 2), expected);
    // Besides the decoded image, the texture keeps the raw TMEM as a 4096x1 image of single bytes.
    EXPECT_EQ(read(texture->tmem.get(), RenderFormat::R8_UINT, 4096, 1), tmem);
}

TEST_F(TextureCacheTest, RawAndBytelessRequestsAreNotDecoded) {
    std::vector<uint8_t> tmem(4096);
    // As 7 is odd, the values go through all 256 bytes before repeating, so bytes that are shifted
    // or lost show up in the comparison.
    for (size_t i = 0; i < tmem.size(); ++i) tmem[i] = uint8_t(i * 7);
    cache_->queueGPUUploadTMEM(0x2222, 1, tmem.data(), tmem.size(), 8, 8, 0, rgba16Tile(0, 2), false);
    cache_->queueGPUUploadTMEM(0x3333, 1, nullptr, 0, 8, 8, 0, rgba16Tile(0, 2), false);
    cache_->waitForGPUUploads();

    Lumara::Texture* raw = lookUp(0x2222);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->format, RenderFormat::R8_UINT);
    EXPECT_EQ(raw->texture, nullptr);
    EXPECT_EQ(read(raw->tmem.get(), RenderFormat::R8_UINT, 4096, 1), tmem);
    // What a frame reads palettes from.
    Lumara::TextureCacheSource source(*cache_);
    EXPECT_EQ(source.useTMEMTexture(0x2222, 2), raw->tmem.get());
    // An unknown hash gives null here, not the neutral texture that slot 0 offers to a lookup by
    // index.
    EXPECT_EQ(source.useTMEMTexture(0x4444, 2), nullptr);

    Lumara::Texture* known = lookUp(0x3333);
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->format, RenderFormat::R8_UINT);
    EXPECT_EQ(known->texture, nullptr);
    EXPECT_TRUE(known->bytesTMEM.empty());
    EXPECT_NE(known->tmem, nullptr); // one byte wide, never written
}

TEST_F(TextureCacheTest, UnknownHashesGetTheNeutralSlot) {
    // Starts off 0, so the check shows that a failed lookup still writes the neutral slot's index,
    // which a caller can use as it is.
    uint32_t index = 7;
    EXPECT_FALSE(cache_->useTextureIndex(0x4444, 1, index));
    EXPECT_EQ(index, 0u);
    Lumara::Texture* neutral = cache_->getTexture(0);
    ASSERT_NE(neutral, nullptr);
    EXPECT_EQ(read(neutral->texture.get(), RenderFormat::R8G8B8A8_UNORM, 1, 1),
              (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(TextureCacheTest, RequestsQueuedDuringABatchArePublishedBeforeTheWaitReturns) {
    const std::vector<uint8_t> tmem = quadrantTmem(0);
    // Raised after the second of 39 requests, so the other thread queues its 40 while this one is
    // still adding and a batch may be running.
    std::atomic<bool> go{false};
    std::thread late([&] {
        while (!go) std::this_thread::yield();
        for (uint64_t hash = 100; hash < 140; ++hash) {
            // Even hashes are decoded and odd ones stay raw, so both kinds of request arrive late.
            cache_->queueGPUUploadTMEM(hash, 1, tmem.data(), tmem.size(), 4, 2, 0, rgba16Tile(0, 2),
                                       hash % 2 == 0);
        }
    });
    for (uint64_t hash = 1; hash < 40; ++hash) {
        cache_->queueGPUUploadTMEM(hash, 1, tmem.data(), tmem.size(), 4, 2, 0, rgba16Tile(0, 2), true);
        if (hash == 2) go = true;
    }
    // Joined before the wait, so that every late request is already queued when the wait begins;
    // only then must it cover them all.
    late.join();
    cache_->waitForGPUUploads();
    for (uint64_t hash = 1; hash < 40; ++hash) EXPECT_NE(lookUp(hash), nullptr) << hash;
    for (uint64_t hash = 100; hash < 140; ++hash) EXPECT_NE(lookUp(hash), nullptr) << hash;
}

TEST_F(TextureCacheTest, EvictedTexturesWaitOnlyForTheHoldersThatCouldSampleThem) {
    const std::vector<uint8_t> tmem = quadrantTmem(0);
    for (uint64_t hash = 1; hash <= 3; ++hash) {
        cache_->queueGPUUploadTMEM(hash, 10, tmem.data(), tmem.size(), 4, 2, 0, rgba16Tile(0, 2), true);
    }
    cache_->waitForGPUUploads();
    std::vector<uint64_t> hashes;

    // Released while no one holds the lock: freed at the next hold's end.
    EXPECT_TRUE(cache_->evict(20, hashes));
    EXPECT_EQ(hashes.size(), 3u);
    // The hash is forgotten at once, while the texture itself still counts as released and waits
    // to be freed.
    EXPECT_EQ(lookUp(1, 20), nullptr);
    EXPECT_EQ(cache_->releasedTextureCount(), 3u);
    cache_->incrementLock();
    // Ending a hold is what frees released textures; the eviction alone left all three waiting.
    cache_->decrementLock();
    EXPECT_EQ(cache_->releasedTextureCount(), 0u);

    // A second holder on another thread, which took the lock after the eviction, does not keep the
    // first holder's released textures alive.
    for (uint64_t hash = 4; hash <= 5; ++hash) {
        cache_->queueGPUUploadTMEM(hash, 30, tmem.data(), tmem.size(), 4, 2, 0, rgba16Tile(0, 2), true);
    }
    cache_->waitForGPUUploads();
    // Held across the eviction, so this thread might still sample the two textures released under
    // it.
    cache_->incrementLock();
    EXPECT_TRUE(cache_->evict(40, hashes));
    // Two, not five: each eviction replaces the contents of `hashes`.
    EXPECT_EQ(hashes.size(), 2u);
    // The promises fix the order of the two threads: the other one has the lock at `taken`, gives
    // it up after `release`, and has let go by `released`.
    std::promise<void> taken, release, released;
    std::thread other([&] {
        cache_->incrementLock();
        taken.set_value();
        release.get_future().wait();
        cache_->decrementLock();
        released.set_value();
    });
    taken.get_future().wait();
    EXPECT_EQ(cache_->releasedTextureCount(), 2u);
    cache_->decrementLock(); // the counter is still 1, held by the other thread
    EXPECT_EQ(cache_->releasedTextureCount(), 0u);

    // Released while the other thread holds: kept until it lets go.
    cache_->queueGPUUploadTMEM(6, 50, tmem.data(), tmem.size(), 4, 2, 0, rgba16Tile(0, 2), true);
    cache_->waitForGPUUploads();
    EXPECT_TRUE(cache_->evict(60, hashes));
    cache_->incrementLock();
    cache_->decrementLock();
    // This thread's short hold began after the eviction, so its end frees nothing. The other
    // thread has held since before it and could still sample the texture.
    EXPECT_EQ(cache_->releasedTextureCount(), 1u);
    release.set_value();
    // Waiting here makes sure the other thread's decrementLock has returned before the count is
    // read.
    released.get_future().wait();
    EXPECT_EQ(cache_->releasedTextureCount(), 0u);
    other.join();
}

TEST_F(TextureCacheTest, CallersOnSeveralThreadsShareTheCache) {
    const std::vector<uint8_t> tmem = quadrantTmem(0);
    std::atomic<bool> done{false};
    auto requester = [&](uint64_t firstHash) {
        for (uint64_t hash = firstHash; hash < firstHash + 24; ++hash) {
            // The hash serves as the frame too, so the threads work in frames 1000 to 1023 and
            // 2000 to 2023 while the evictor counts up from 1. One hash in three is left
            // undecoded, to mix both kinds of request.
            cache_->queueGPUUploadTMEM(hash, hash, tmem.data(), tmem.size(), 4, 2, 0, rgba16Tile(0, 2),
                                       hash % 3 != 0);
            uint32_t index = 0;
            // The previous hash may be published, still queued or already evicted, so the result
            // is ignored; the call is there to run against the other threads.
            cache_->useTextureIndex(hash - 1, hash, index);
            // Both ranges start at a multiple of 8, so each thread waits at its 1st, 9th and 17th
            // request, in the middle of the other's work.
            if (hash % 8 == 0) cache_->waitForGPUUploads();
        }
    };
    std::thread evictor([&] {
        std::vector<uint64_t> hashes;
        for (uint64_t frame = 1; !done; ++frame) {
            // Each eviction happens inside a hold, so textures are released and freed over and
            // over while the requesters look others up.
            cache_->incrementLock();
            cache_->evict(frame, hashes);
            cache_->decrementLock();
        }
    });
    std::thread first(requester, 1000);
    std::thread second(requester, 2000);
    first.join();
    second.join();
    // Set only after both requesters have ended, so evictions go on for as long as requests are
    // made.
    done = true;
    evictor.join();
    cache_->waitForGPUUploads();
    // With the other threads joined, this is the only holder, and the end of its hold must leave
    // no released texture behind.
    cache_->incrementLock();
    cache_->decrementLock();
    EXPECT_EQ(cache_->releasedTextureCount(), 0u);
}

} // namespace texture_cache_vulkan_test
} // namespace ferrin_test
