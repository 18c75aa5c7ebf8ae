// The framebuffer operations on lavapipe with validation on: CPU writes drawn into the target of the
// type the framebuffer was drawn as; a tile copy of a target made for it, filled from the RAM the
// pair saw and scaled with the resolution; a 32-bit tile copy read as 16-bit texels and a 16-bit one
// read as 8-bit intensity-alpha texels or as colour indices through a palette; and operations
// whose source is gone, which record nothing.
// Expected pixels come from the struct-packed images.
#include "framebuffer_gpu_fixture.h"

#include "lumara/frame/render_target_manager.h"

#include <array>

namespace ferrin_test {
namespace framebuffer_operations_vulkan_test {

using Lumara::Framebuffer;
using Lumara::FramebufferOperation;
using Lumara::RenderTarget;

// The 5-bit channel widened to 8 bits as the decoding passes do.
std::uint8_t widen5(unsigned c) {
    // Copies the top three bits into the gap left at the bottom, so the full range is reached: 31
    // gives 248 | 7 = 255, 0 stays 0 and 16 gives 128 | 4 = 132. The result fits a byte only for c
    // up to 31, which is why callers mask with 31 first.
    return static_cast<std::uint8_t>((c << 3) | (c >> 2));
}

// Joins the base fixture's worker, shader library, scratch pool and framebuffer manager with
// render targets and RAM snapshots of its own in one operation context. Tests build operations by
// hand, pass them to performOperations with that context and read the resulting textures back.
class FramebufferOperationsTest : public FramebufferGPUTest {
protected:
    void SetUp() override {
        FramebufferGPUTest::SetUp();
        // The context keeps plain pointers to these objects, so they are made after the base SetUp
        // and have to outlive every performOperations call.
        targets_ = std::make_unique<Lumara::RenderTargetManager>();
        context_.worker = worker_.get();
        context_.shaderLibrary = library_.get();
        context_.targetManager = targets_.get();
        context_.scratchPool = &*pool_;
        context_.snapshots = &snapshots_;
    }

    void TearDown() override {
        // Render targets hold GPU textures, so they go before the base fixture takes down what it
        // set up.
        targets_.reset();
        FramebufferGPUTest::TearDown();
    }

    // The top-left width x rows texels of an RGBA8 texture, after the work recorded so far.
    std::vector<std::uint8_t> texels(ferrin::RenderTexture* texture, std::uint32_t textureWidth,
                                     std::uint32_t textureHeight, std::uint32_t columns, std::uint32_t rows) {
        // The whole texture is read back and cropped afterwards, so the size covers all its
        // texels: 32 x 32 x 4 = 4096 bytes even when 8 x 2 are wanted.
        const std::uint64_t size = std::uint64_t(textureWidth) * textureHeight * 4;
        auto readback =
            readBack(texture, textureWidth, textureHeight, ferrin::RenderFormat::R8G8B8A8_UNORM, size);
        // readBack only records the copy. The buffer has its contents once run() has executed the
        // list, so the bytes are taken after it.
        run();
        const std::vector<std::uint8_t> all = bufferBytes(*readback, size);
        std::vector<std::uint8_t> block;
        // Rows lie textureWidth * 4 bytes apart in the buffer but are packed tightly in the
        // result. With a 32-texel texture and 8 columns, row 1 is bytes 128 to 159 of the buffer
        // and bytes 32 to 63 of the block.
        for (std::uint32_t y = 0; y < rows; ++y) {
            block.insert(block.end(), all.begin() + y * textureWidth * 4,
                         all.begin() + (y * textureWidth + columns) * 4);
        }
        return block;
    }

    // The tile copy of pixels [2, 6) x [1, 3) of the image of that pixel size, as the pair of index 0
    // saw it; written back without dither.
    std::uint64_t copyTile(const std::vector<std::uint8_t>& image, std::uint8_t siz = 3) {
        // The copy takes its pixels from the framebuffer registered at this address and from the
        // snapshot stored under index 0, so both are put in place before the operation runs.
        Framebuffer& framebuffer = manager_.get(address, siz, width, height);
        framebuffer.maxBytes = static_cast<std::uint32_t>(image.size());
        snapshots_.store(0, address, image.data(), static_cast<std::uint32_t>(image.size()));
        Lumara::FramebufferTile tile;
        tile.address = address;
        tile.siz = siz;
        tile.ditherPattern = noDither;
        // Right and bottom are exclusive: 6 - 2 = 4 columns and 3 - 1 = 2 rows, the same size that
        // is passed to acquireTileCopyId below.
        tile.left = 2;
        tile.top = 1;
        tile.right = 6;
        tile.bottom = 3;
        tile.lineWidth = 4;
        // The id is reserved before the operation is performed, and the operation fills the copy
        // behind it. Callers use the returned id to look up the result or to name it as the source
        // of a reinterpretation.
        const std::uint64_t id = manager_.acquireTileCopyId(4, 2);
        std::vector<FramebufferOperation> operations(1);
        Lumara::FramebufferManager::makeTileCopyOperation(operations[0], id, tile);
        manager_.performOperations(context_, operations);
        return id;
    }

    // RGBA of pixel (x, y) of the 32-bit image: its console bytes, which guest memory keeps reversed in
    // each word.
    static std::array<std::uint8_t, 4> pixel32(const std::vector<std::uint8_t>& image, std::uint32_t x,
                                               std::uint32_t y) {
        // The framebuffer is 8 pixels wide, so pixel (2, 1) starts at byte (8 + 2) * 4 = 40. Its
        // red is the last byte of the word, 43, and its alpha the first, 40.
        const std::size_t k = (std::size_t(y) * width + x) * 4;
        return {image[k + 3], image[k + 2], image[k + 1], image[k]};
    }

    std::unique_ptr<Lumara::RenderTargetManager> targets_;
    Lumara::RAMSnapshotStore snapshots_;
    Lumara::FramebufferOperationContext context_;
};

// Performs the same uploaded operation twice, changing nothing but drawnType in between, so the
// difference in the target can come from that field alone.
TEST_F(FramebufferOperationsTest, CPUWritesAreDrawnOnlyIntoATargetTheFramebufferWasDrawnInto) {
    Framebuffer& framebuffer = framebufferWith(2, 0, fixture("color16.rdram"));
    // The target is created, sized and cleared beforehand. Skipped writes then leave a known
    // opaque black instead of undefined texels.
    RenderTarget* color = targets_->get({address, width, 2, RenderTarget::Color});
    color->resize(worker_.get(), width, height);
    color->clearColor(worker_.get());
    std::vector<FramebufferOperation> operations;
    std::vector<std::uint32_t> discarded;
    manager_.uploadRAM(worker_.get(), {&framebuffer}, *pool_, rdram_.data(), rdramSize, false, operations,
                       discarded, *library_);
    ASSERT_EQ(operations.size(), 1u);

    manager_.performOperations(context_, operations);
    std::vector<std::uint8_t> black(width * height * 4, 0);
    // Alpha is every fourth byte, starting at index 3, and the clear sets it to 255.
    for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    EXPECT_EQ(texels(color->getTexture(), width, height, width, height), black) << "not drawn this frame";

    framebuffer.drawnType = Framebuffer::DrawnAsColor;
    manager_.performOperations(context_, operations);
    EXPECT_EQ(texels(color->getTexture(), width, height, width, height), fixture("color16.rgba8"));
    EXPECT_TRUE(newValidationErrors().empty());
}

TEST_F(FramebufferOperationsTest, ATileCopyOfANewTargetHoldsTheRAMThePairSawAtTheResolutionScale) {
    const std::vector<std::uint8_t> image = fixture("color32.rdram");
    // Two target texels per framebuffer pixel in both directions. It is set before copyTile,
    // because the operation reads the context when it is performed.
    context_.resolutionScale = {2.0f, 2.0f, 0.0f, 0.0f};
    const std::uint64_t id = copyTile(image);
    const Lumara::TileCopy* copy = manager_.findTileCopy(id);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->invalid);
    EXPECT_TRUE(copy->colorReload) << "the target was made for the copy";
    // The tile's 4 x 2 pixels at (2, 1) double to 8 x 4 texels at (4, 2). The texture behind the
    // copy is larger than the copy itself, so readers must go by the copy's width and height and
    // not by the texture's.
    EXPECT_EQ(copy->width, 8u);
    EXPECT_EQ(copy->height, 4u);
    EXPECT_EQ(copy->left, 4u);
    EXPECT_EQ(copy->top, 2u);
    EXPECT_EQ(copy->textureWidth, 32u);
    // Asking for the same key returns the target that the copy made, 8 pixels wide times 2.
    EXPECT_EQ(targets_->get({address, width, 3, RenderTarget::Color})->width, 16u);

    const std::vector<std::uint8_t> copied = texels(copy->texture.get(), 32, 32, 8, 4);
    for (std::uint32_t v = 0; v < 4; ++v) {
        for (std::uint32_t u = 0; u < 8; ++u) {
            // Each source pixel covers a 2 x 2 block of texels, so the halved coordinates find it:
            // texel (5, 3) comes from pixel (2 + 2, 1 + 1) = (4, 2).
            const auto expected = pixel32(image, 2 + u / 2, 1 + v / 2);
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(copied[(v * 8 + u) * 4 + c], expected[c]) << u << "," << v << " channel " << c;
            }
        }
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

TEST_F(FramebufferOperationsTest, A32BitTileCopyReadAs16BitTexelsSplitsEachPixelInTwo) {
    const std::vector<std::uint8_t> image = fixture("color32.rdram");
    const std::uint64_t source = copyTile(image);
    // Four 32-bit pixels per row hold eight 16-bit texels, so the destination is twice as wide as
    // the source and equally high.
    const std::uint64_t destination = manager_.acquireTileCopyId(8, 2);
    FramebufferOperation::ReinterpretTileOperands operands;
    operands.sourceTileCopyId = source;
    operands.sourceSiz = 3;
    operands.destinationTileCopyId = destination;
    operands.destinationSiz = 2;
    std::vector<FramebufferOperation> operations(1);
    Lumara::FramebufferManager::makeReinterpretTileOperation(operations[0], operands);
    manager_.performOperations(context_, operations);
    const Lumara::TileCopy* copy = manager_.findTileCopy(destination);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 8u);
    EXPECT_EQ(copy->height, 2u);
    // One texel of the result spans half a source pixel.
    EXPECT_EQ(copy->texelScale, 0.5f);

    // Texel u holds the high (even u) or low (odd u) half of pixel u / 2, read as 5-5-5-1.
    const std::vector<std::uint8_t> reinterpreted = texels(copy->texture.get(), 32, 32, 8, 2);
    for (std::uint32_t v = 0; v < 2; ++v) {
        for (std::uint32_t u = 0; u < 8; ++u) {
            const auto rgba = pixel32(image, 2 + u / 2, 1 + v);
            // Red and green form the high half, blue and alpha the low one. A pixel of bytes 12 34
            // 56 78 (hex) gives 0x1234 for even u and 0x5678 for odd u. 0x1234 then splits into
            // red 2, green 8, blue 26 and alpha 0, which widen to 16, 66, 214 and 0.
            const unsigned half = u % 2 == 0 ? (rgba[0] << 8 | rgba[1]) : (rgba[2] << 8 | rgba[3]);
            const std::uint8_t expected[4] = {widen5(half >> 11 & 31), widen5(half >> 6 & 31),
                                              widen5(half >> 1 & 31), std::uint8_t(half & 1 ? 255 : 0)};
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(reinterpreted[(v * 8 + u) * 4 + c], expected[c])
                    << u << "," << v << " channel " << c;
            }
        }
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

TEST_F(FramebufferOperationsTest, A16BitTileCopyReadAs8BitTexelsMatchesTheIndependentDecoding) {
    const std::uint64_t source = copyTile(fixture("color16.rdram"), 2);
    // A 16-bit pixel yields two 8-bit texels, so 4 source columns become 8.
    const std::uint64_t destination = manager_.acquireTileCopyId(8, 2);
    FramebufferOperation::ReinterpretTileOperands operands;
    operands.sourceTileCopyId = source;
    operands.sourceSiz = 2;
    operands.destinationTileCopyId = destination;
    operands.destinationSiz = 1;
    operands.destinationFmt = 3; // intensity-alpha
    std::vector<FramebufferOperation> operations(1);
    Lumara::FramebufferManager::makeReinterpretTileOperation(operations[0], operands);
    manager_.performOperations(context_, operations);
    const Lumara::TileCopy* copy = manager_.findTileCopy(destination);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 8u);
    EXPECT_EQ(copy->height, 2u);
    EXPECT_EQ(texels(copy->texture.get(), 32, 32, 8, 2), fixture("color16_tile_ia8.rgba8"));
    EXPECT_TRUE(newValidationErrors().empty());
}

// The palette comes from the texture of the operation's palette hash, which holds TMEM bytes; the
// other mode's palette bits choose how its entries read.
TEST_F(FramebufferOperationsTest, A16BitTileCopyReadAsColourIndicesLooksUpThePalette) {
    const std::vector<std::uint8_t> tmem = fixture("palette.tmem");
    // One 8-bit unsigned texel per TMEM byte, so the shader gets the raw bytes and has to assemble
    // the palette entries itself.
    auto palette = device_->createTexture(
        textureDesc(ferrin::RenderTextureDimension::TEXTURE_1D, 4096, 1, ferrin::RenderFormat::R8_UINT));
    upload(palette.get(), 4096, 1, ferrin::RenderFormat::R8_UINT, tmem.data(), tmem.size());
    constexpr std::uint64_t paletteHash = 0x5EED;
    std::vector<std::uint64_t> asked;
    // The function captures locals by reference, so the context may call it only while this test's
    // body is running. It notes each hash it is asked for and returns null for an unknown one.
    context_.tlutTexture = [&](std::uint64_t hash) {
        asked.push_back(hash);
        return hash == paletteHash ? palette.get() : nullptr;
    };
    // The first two cases differ only in tlutType, so the same indices must read the same palette
    // bytes in two formats. The third uses 4-bit indices, which reach just 16 entries, so there
    // the palette number matters as well.
    const struct {
        std::uint8_t siz;
        std::uint32_t tlutType;
        std::uint8_t palette;
        const char* expected;
    } cases[] = {{1, 0x8000, 0, "color16_tile_ci8_rgba16.rgba8"},
                 {1, 0xC000, 0, "color16_tile_ci8_ia16.rgba8"},
                 {0, 0x8000, 5, "color16_tile_ci4_p5_rgba16.rgba8"}};
    for (const auto& c : cases) {
        const std::uint64_t source = copyTile(fixture("color16.rdram"), 2);
        // Each step down in texel size doubles the columns from the 4 source pixels: siz 1 gives 4
        // << 1 = 8 and siz 0 gives 4 << 2 = 16.
        const std::uint32_t columns = 4 << (2 - c.siz);
        const std::uint64_t destination = manager_.acquireTileCopyId(columns, 2);
        FramebufferOperation::ReinterpretTileOperands operands;
        operands.sourceTileCopyId = source;
        operands.sourceSiz = 2;
        operands.destinationTileCopyId = destination;
        operands.destinationSiz = c.siz;
        operands.destinationFmt = 2; // colour index
        operands.tlutHash = paletteHash;
        operands.tlutType = c.tlutType;
        operands.palette = c.palette;
        std::vector<FramebufferOperation> operations(1);
        Lumara::FramebufferManager::makeReinterpretTileOperation(operations[0], operands);
        manager_.performOperations(context_, operations);
        const Lumara::TileCopy* copy = manager_.findTileCopy(destination);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(texels(copy->texture.get(), 32, 32, columns, 2), fixture(c.expected)) << c.expected;
        // Tracking is reset after the comparison, because copy points to an entry held by the
        // manager. The next case acquires its ids anew.
        manager_.resetTracking();
    }
    // One lookup per case, each with the operation's own hash.
    EXPECT_EQ(asked, std::vector<std::uint64_t>(3, paletteHash));
    EXPECT_TRUE(newValidationErrors().empty());
}

// Three operations each lack what they read from: a tile copy without a framebuffer, a
// reinterpretation of an id this test did not acquire, and a write of changes without a
// framebuffer or an uploaded pair.
TEST_F(FramebufferOperationsTest, OperationsWhoseSourceIsGoneRecordNothing) {
    Lumara::FramebufferTile tile;
    tile.address = 0x200; // no framebuffer there
    tile.right = 4;
    tile.bottom = 4;
    const std::uint64_t copyId = manager_.acquireTileCopyId(4, 4);
    FramebufferOperation::ReinterpretTileOperands operands;
    operands.sourceTileCopyId = 77;
    operands.destinationTileCopyId = manager_.acquireTileCopyId(4, 4);
    std::vector<FramebufferOperation> operations(3);
    Lumara::FramebufferManager::makeTileCopyOperation(operations[0], copyId, tile);
    Lumara::FramebufferManager::makeReinterpretTileOperation(operations[1], operands);
    operations[2].kind = FramebufferOperation::WriteChanges;
    operations[2].writeChanges = {0x300, 5};
    manager_.performOperations(context_, operations);
    // Both destination ids were acquired, so their entries exist. The invalid flag is what tells a
    // later user that nothing was copied into them.
    EXPECT_TRUE(manager_.findTileCopy(copyId)->invalid);
    EXPECT_TRUE(manager_.findTileCopy(operands.destinationTileCopyId)->invalid);
    EXPECT_EQ(manager_.findTileCopy(copyId)->texture, nullptr);
    // The list is still executed, so that validation would report anything the skipped operations
    // had left in it.
    run();
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace framebuffer_operations_vulkan_test
} // namespace ferrin_test
