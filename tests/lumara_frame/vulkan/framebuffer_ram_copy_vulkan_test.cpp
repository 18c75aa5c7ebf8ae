// Framebuffers between guest memory and the GPU on lavapipe with validation on: 16-bit, 32-bit and
// depth images (packed by Python's struct, ram_copy_fixtures.py) go up into scratch textures, are
// drawn into render targets, encoded back and read into guest memory bit-exact; the changed-pixel
// count of repeated uploads; the patch-or-drop rule fed by those counts; a two-byte read-back; and
// framebuffers that run past the end of RDRAM.
#include "framebuffer_gpu_fixture.h"

#include <cstring>

namespace ferrin_test {
namespace framebuffer_ram_copy_vulkan_test {

using Lumara::Framebuffer;
using Lumara::FramebufferOperation;
using Lumara::RenderTarget;
using Lumara::ScratchTexturePair;

using FramebufferRAMCopyTest = FramebufferGPUTest;

// Each image goes up, through a target and back. The 16-bit case also checks the colours in
// between, since two matching errors in decoding and encoding would cancel out in the guest bytes.
TEST_F(FramebufferRAMCopyTest, ColorImagesComeBackFromTheGPUBitExact) {
    struct Case {
        std::uint8_t siz;
        const char* image;
    };
    for (const Case& c : {Case{2, "color16.rdram"}, Case{3, "color32.rdram"}}) {
        SCOPED_TRACE(c.image);
        const std::vector<std::uint8_t> image = fixture(c.image);
        Framebuffer& framebuffer = framebufferWith(c.siz, 0, image);
        RenderTarget target(address, RenderTarget::Color, singleSample(), false);
        ASSERT_NE(roundTrip(framebuffer, target), nullptr);
        // Recorded before run(), so the target's pixels and the encoded copy come out of the same
        // execution.
        auto drawn = readBack(target.getTexture(), width, height, ferrin::RenderFormat::R8G8B8A8_UNORM,
                              width * height * 4);
        run();
        if (c.siz == 2) {
            // The decoded colours drawn into the target, against struct's own widening.
            EXPECT_EQ(bufferBytes(*drawn, width * height * 4), fixture("color16.rgba8"));
        }
        // Guest memory is overwritten first, so matching bytes can only come from the read-back.
        // The same value then shows, just before and just after the image, that nothing was
        // written outside it.
        std::fill(rdram_.begin(), rdram_.end(), 0x5A);
        EXPECT_EQ(framebuffer.readbackToRAM(rdram_.data(), rdramSize, width, 0, height), image.size());
        EXPECT_EQ(guestBytes(image.size()), image);
        EXPECT_EQ(rdram_[address - 1], 0x5A);
        EXPECT_EQ(rdram_[address + image.size()], 0x5A);
        EXPECT_EQ(framebuffer.readbackToRAM(rdram_.data(), rdramSize, width, 0, height), 0u)
            << "one read-back per recorded copy";
        // The next case uploads to the same address, so the old image must not serve as its
        // comparison and the scratch pair is released for reuse.
        framebuffer.ramCopy.resetUploadHistory();
        pool_->resetUsage();
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

// The same round trip through a depth target: the framebuffer has the depth format, and the
// scratch pair must be marked as depth.
TEST_F(FramebufferRAMCopyTest, ADepthBufferComesBackThroughTheConsolesDepthWords) {
    const std::vector<std::uint8_t> image = fixture("depth16.rdram");
    Framebuffer& framebuffer = framebufferWith(2, Framebuffer::depthFormat, image);
    RenderTarget target(address, RenderTarget::Depth, singleSample(), false);
    ScratchTexturePair* pair = roundTrip(framebuffer, target);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->isDepth, 1u);
    run();
    // Cleared so that the comparison sees the bytes read back and not the image the test put
    // there.
    std::fill(rdram_.begin(), rdram_.end(), 0);
    EXPECT_EQ(framebuffer.readbackToRAM(rdram_.data(), rdramSize, width, 0, height), image.size());
    EXPECT_EQ(guestBytes(image.size()), image);
    EXPECT_TRUE(newValidationErrors().empty());
}

TEST_F(FramebufferRAMCopyTest, RepeatedUploadsCountOnlyThePixelsThatChanged) {
    Framebuffer& framebuffer = framebufferWith(2, 0, fixture("color16.rdram"));
    const auto upload = [&](bool firstUpload) {
        // Every call takes a pair from the pool and returns the number of pixels that differ from
        // the previous upload. The count is known at once, while the recorded GPU work waits for
        // run() at the end.
        ScratchTexturePair& pair = pool_->useTexturePair(worker_.get(), false, width, height, false);
        return framebuffer.copyRAMToTexture(worker_.get(), pair, rdram_.data() + address, rdramSize - address,
                                            height, 0, firstUpload, *library_);
    };
    EXPECT_EQ(upload(false), width * height) << "nothing to compare with";
    EXPECT_EQ(upload(false), 0u);
    // Guest memory bytes 0, 7 and 62 belong to pixels 1, 2 and 30 (words are stored byte-reversed).
    for (std::uint32_t offset : {0u, 7u, 62u}) rdram_[address + offset] ^= 0x40;
    EXPECT_EQ(upload(false), 3u);
    EXPECT_EQ(upload(true), width * height) << "a first upload compares with nothing";
    // All four uploads are counted, including the one that found no change. Resetting the history
    // keeps the newest one as the base for the next comparison, hence a count of 1 and not 0.
    EXPECT_EQ(framebuffer.ramCopy.uploadCount(), 4u);
    framebuffer.ramCopy.resetUploadHistory();
    EXPECT_EQ(framebuffer.ramCopy.uploadCount(), 1u);
    EXPECT_EQ(upload(false), 0u) << "compared with the newest upload";
    run();
    EXPECT_TRUE(newValidationErrors().empty());
}

TEST_F(FramebufferRAMCopyTest, CPUWritesArePatchedUntilTheyReachAQuarterOfTheDrawnBytes) {
    Framebuffer& framebuffer = framebufferWith(2, 0, fixture("color16.rdram"));
    // uploadRAM replaces the contents of this list, as the sizes checked below show, whereas the
    // lambda clears the discarded addresses itself.
    std::vector<FramebufferOperation> operations(1);
    std::vector<std::uint32_t> discarded;
    const auto uploadRAM = [&](bool discard) {
        discarded.clear();
        manager_.uploadRAM(worker_.get(), {&framebuffer}, *pool_, rdram_.data(), rdramSize, discard,
                           operations, discarded, *library_);
    };
    // Without an earlier upload every pixel counts as written.
    uploadRAM(false);
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(framebuffer.cpuWrittenBytes, 64u);
    // The written bytes add up over uploads. Without this reset the 64 from the first upload would
    // already be past the limit.
    framebuffer.cpuWrittenBytes = 0;

    // 7 pixels are 14 bytes, below a quarter of 64: patched with the uploaded pair.
    for (std::uint32_t pixel = 0; pixel < 7; ++pixel) rdram_[address + pixel * 2] ^= 0x81;
    uploadRAM(true);
    EXPECT_EQ(framebuffer.cpuWrittenBytes, 14u);
    EXPECT_TRUE(discarded.empty());
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].kind, FramebufferOperation::WriteChanges);
    EXPECT_EQ(operations[0].writeChanges.address, address);
    const ScratchTexturePair* patch = pool_->find(operations[0].writeChanges.scratchTextureId);
    ASSERT_NE(patch, nullptr);
    EXPECT_TRUE(patch->inUse);

    // One pixel more makes exactly 16 bytes: dropped.
    rdram_[address + 40] ^= 0x81;
    uploadRAM(true);
    EXPECT_EQ(framebuffer.cpuWrittenBytes, 16u);
    EXPECT_TRUE(operations.empty());
    EXPECT_EQ(discarded, std::vector<std::uint32_t>{address});
    run();
    EXPECT_TRUE(newValidationErrors().empty());
}

TEST_F(FramebufferRAMCopyTest, ATwoByteReadbackChangesOnlyBytesThreeAndTwoOfItsWord) {
    // One 16-bit pixel of a target cleared to opaque black: the console's word 0x0001.
    Framebuffer& framebuffer = manager_.get(address, 2, 1, 1);
    RenderTarget target(address, RenderTarget::Color, singleSample(), false);
    target.resize(worker_.get(), 1, 1);
    target.clearColor(worker_.get());
    framebuffer.recordCopyToRAM(worker_.get(), target, 0, 1, noDither, 0, *library_);
    run();
    // Distinct bytes show which ones the read-back replaces. The pixel is the high half of the
    // console's word, stored in bytes 3 and 2, so 0xDD and 0xCC must survive.
    const std::uint8_t before[4] = {0xDD, 0xCC, 0xBB, 0xAA};
    std::memcpy(rdram_.data() + address, before, 4);
    EXPECT_EQ(framebuffer.readbackToRAM(rdram_.data(), rdramSize, 1, 0, 1), 2u);
    const std::vector<std::uint8_t> expected = {0xDD, 0xCC, 0x01, 0x00};
    EXPECT_EQ(guestBytes(4), expected);
    EXPECT_TRUE(newValidationErrors().empty());
}

TEST_F(FramebufferRAMCopyTest, FramebuffersPastTheEndOfRDRAMTouchNothingOutside) {
    // The last 32 of the image's 64 bytes lie past RDRAM, which the buffer's guard bytes stand for.
    const std::vector<std::uint8_t> image = fixture("color16.rdram");
    // The 8 x 4 image of 16-bit pixels has 16 bytes per row, so its first two rows fit into RDRAM
    // and the last two do not.
    constexpr std::uint32_t tail = rdramSize - 32;
    // Resizing may move the buffer, so pointers into it are taken afterwards. The calls below
    // still pass rdramSize as the limit, which leaves the 64 guard bytes outside it.
    rdram_.resize(rdramSize + 64, 0xEE);
    std::copy(image.begin(), image.begin() + 32, rdram_.begin() + tail);
    Framebuffer& framebuffer = manager_.get(tail, 2, width, height);
    framebuffer.maxBytes = 64;
    // The first reference is used again after this second lookup, so the manager has to keep its
    // framebuffers in place when it adds one.
    Framebuffer& outside = manager_.get(rdramSize + 16, 2, width, height);
    std::vector<FramebufferOperation> operations;
    std::vector<std::uint32_t> discarded;
    manager_.uploadRAM(worker_.get(), {&framebuffer, &outside}, *pool_, rdram_.data(), rdramSize, false,
                       operations, discarded, *library_);
    ASSERT_EQ(operations.size(), 1u) << "the framebuffer wholly outside is skipped";
    const ScratchTexturePair* pair = pool_->find(operations[0].writeChanges.scratchTextureId);
    ASSERT_NE(pair, nullptr);

    RenderTarget target(tail, RenderTarget::Color, singleSample(), false);
    target.resize(worker_.get(), width, height);
    target.clearColor(worker_.get());
    target.copyFromRAMTexture(worker_.get(), changesOf(*pair), width, height, 0, *library_);
    // All four rows are asked for. The cut at the end of RDRAM happens in the read-back, which
    // reports 32 bytes.
    framebuffer.recordCopyToRAM(worker_.get(), target, 0, height, noDither, 0, *library_);
    run();
    // Only RDRAM is cleared, so the guard bytes keep the value checked at the end.
    std::fill(rdram_.begin(), rdram_.begin() + rdramSize, 0);
    EXPECT_EQ(framebuffer.readbackToRAM(rdram_.data(), rdramSize, width, 0, height), 32u);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 32, rdram_.begin() + tail));
    EXPECT_TRUE(
        std::all_of(rdram_.begin() + rdramSize, rdram_.end(), [](std::uint8_t b) { return b == 0xEE; }));
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace framebuffer_ram_copy_vulkan_test
} // namespace ferrin_test
