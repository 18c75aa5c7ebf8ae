// The scratch texture pool on the recording device: size rounding, reuse by kind and rounded size,
// ids in creation order, and release of every pair at a full sync.
#include "lumara/frame/render_worker.h"
#include "lumara/frame/scratch_texture_pool.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

namespace scratch_texture_pool_test {

using ferrin_recording::RecordingDevice;
using ferrin_recording::RecordingTexture;
using Lumara::ScratchTexturePool;

// Exact multiples stay as they are and anything above one moves to the next: 32 stays 32, 33
// becomes 64, and 260 becomes 9 * 32 = 288. Zero is not raised to 32.
TEST(ScratchTexturePool, RoundsUpToMultiplesOf32AndKeepsZero) {
    const struct {
        uint32_t in, out;
    } cases[] = {{0, 0}, {1, 32}, {32, 32}, {33, 64}, {240, 256}, {260, 288}, {320, 320}};
    for (const auto& c : cases) {
        EXPECT_EQ(ScratchTexturePool::roundedSize(c.in), c.out) << c.in;
    }
}

class ScratchTexturePoolTest : public ::testing::Test {
protected:
    // The order of these members matters. The worker is built from the address of the device, and
    // members are destroyed in reverse, so the pool and its textures go before the worker and the
    // device.
    RecordingDevice device_;
    Lumara::RenderWorker worker_{&device_, "Scratch", ferrin::RenderCommandListType::DIRECT};
    ScratchTexturePool pool_;
};

TEST_F(ScratchTexturePoolTest, PairsInOneFrameAreDistinctAndReusedAfterReset) {
    const uint64_t first = pool_.useTexturePair(&worker_, false, 320, 240, false).id;
    const uint64_t second = pool_.useTexturePair(&worker_, false, 320, 240, false).id;
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);

    // Resetting frees the pairs but keeps them, so the same ids come back in creation order and
    // the size stays at 2.
    pool_.resetUsage();
    EXPECT_EQ(pool_.useTexturePair(&worker_, false, 320, 240, false).id, 1u);
    EXPECT_EQ(pool_.useTexturePair(&worker_, false, 320, 240, false).id, 2u);
    EXPECT_EQ(pool_.size(), 2u);

    // Releasing pair 2 makes it available again within the same frame, while pair 1 is still in
    // use. The unknown id 99 must be ignored.
    pool_.release(2);
    pool_.release(99);
    EXPECT_EQ(pool_.useTexturePair(&worker_, false, 320, 240, false).id, 2u);
}

TEST_F(ScratchTexturePoolTest, ReuseNeedsTheSameRoundedSizeAndKind) {
    auto& pair = pool_.useTexturePair(&worker_, false, 320, 240, false);
    EXPECT_EQ(pair.width, 320u);
    EXPECT_EQ(pair.height, 256u);
    const auto& value = static_cast<const RecordingTexture&>(*pair.valueTexture);
    const auto& changed = static_cast<const RecordingTexture&>(*pair.changedTexture);
    EXPECT_EQ(value.desc.width, 320u);
    EXPECT_EQ(value.desc.height, 256u);
    EXPECT_EQ(changed.desc.format, ferrin::RenderFormat::R8_UNORM);
    EXPECT_NE(pair.readSet->get(), nullptr);
    EXPECT_NE(pair.writeSet->get(), nullptr);
    pool_.resetUsage();

    // 300 x 230 rounds to 320 x 256, the size of pair 1, so that pair is reused. A height of 260
    // rounds to 288 and needs a new pair.
    EXPECT_EQ(pool_.useTexturePair(&worker_, false, 300, 230, false).id, 1u);
    pool_.resetUsage();
    EXPECT_EQ(pool_.useTexturePair(&worker_, false, 320, 260, false).id, 2u);
    // Pair 1 is free and has the right rounded size, but it is a colour pair, so the depth request
    // gets a third one.
    auto& depth = pool_.useTexturePair(&worker_, true, 320, 240, false);
    EXPECT_EQ(depth.id, 3u);
    EXPECT_EQ(static_cast<const RecordingTexture&>(*depth.valueTexture).desc.format,
              ferrin::RenderFormat::R32_FLOAT);
}

TEST_F(ScratchTexturePoolTest, FindAnswersOnlyIssuedIds) {
    pool_.useTexturePair(&worker_, false, 64, 64, false);
    ASSERT_NE(pool_.find(1), nullptr);
    EXPECT_TRUE(pool_.find(1)->inUse);
    // Ids start at 1, so 0 is not a valid id; 2 is the first one not yet issued.
    EXPECT_EQ(pool_.find(0), nullptr);
    EXPECT_EQ(pool_.find(2), nullptr);
}

TEST_F(ScratchTexturePoolTest, OnlyStaleFreePairsAreReleasedOldestFirstWhileOverBudget) {
    // Colour pairs take 5 bytes a pixel (RGBA8 and the flags), as do depth pairs (R32 and the flags).
    const uint64_t a = pool_.useTexturePair(&worker_, false, 64, 64, false).id;
    const uint64_t b = pool_.useTexturePair(&worker_, false, 64, 64, false).id;
    const uint64_t c = pool_.useTexturePair(&worker_, true, 32, 32, false).id;
    EXPECT_EQ(pool_.memoryBytes(), 2u * 64 * 64 * 5 + 32 * 32 * 5);
    // Each pass frees everything and then takes the first matching pair, which is a. Its last use
    // stays recent while b and c age.
    for (int frame = 0; frame < 3; ++frame) {
        pool_.resetUsage();
        pool_.useTexturePair(&worker_, false, 64, 64, false); // a, again and again
    }
    pool_.resetUsage();
    // Age alone releases nothing: with an unlimited budget the stale pairs stay.
    EXPECT_EQ(pool_.releaseStale(UINT64_MAX, 3), 0u);

    // b and c went unused for four frames; b is the first of them and alone brings the pool in budget.
    EXPECT_EQ(pool_.releaseStale(64 * 64 * 5 + 32 * 32 * 5, 3), 1u);
    // The pool held 46080 bytes against a budget of 25600. Releasing b frees 64 * 64 * 5 = 20480
    // and lands exactly on the budget, so c stays although it is just as stale.
    EXPECT_EQ(pool_.find(b), nullptr);
    EXPECT_NE(pool_.find(c), nullptr);
    // A budget of 0 can't be met here: c goes, but a is too recent for the age limit of 3, and the
    // pool stays over budget.
    EXPECT_EQ(pool_.releaseStale(0, 3), 1u) << "a was used a frame ago";
    EXPECT_EQ(pool_.find(c), nullptr);
    ASSERT_NE(pool_.find(a), nullptr);

    // Takes a again, so that with an age limit of 0 its being in use is what protects it.
    pool_.useTexturePair(&worker_, false, 64, 64, false);
    EXPECT_EQ(pool_.releaseStale(0, 0), 0u) << "a pair in use stays";
    EXPECT_EQ(pool_.memoryBytes(), 64u * 64 * 5);
}

} // namespace scratch_texture_pool_test
