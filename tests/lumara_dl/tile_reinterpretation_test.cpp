// Tiles that read a tile copy in another pixel size take a reinterpretation of it, made at the end of
// the frame by an operation at the start of the pair that samples it; reads of the same source in the
// same way share one, and a rectangle stepping whole narrower texels reads the copy with a mask.
#include "tests/lumara_dl/state_fixture.h"

#include <vector>

namespace tile_reinterpretation_test {

using Lumara::FixedRect;
using Lumara::FramebufferOperation;
using Lumara::FramebufferPair;
using Lumara::Workload;
using lumara_test::StateTest;

class TileReinterpretation : public StateTest {
protected:
    TileReinterpretation() { emulator.renderToRAM = false; }

    // A 16-bit framebuffer at 0x1000 drawn over its first ten rows, then 32 of its pixels of rows 2
    // to 9 loaded into TMEM from word 0: one tile copy of 32 x 8.
    uint64_t loadFromTheFramebuffer() {
        openPair();
        FramebufferPair& pair = state.currentFramebufferPair();
        pair.colorArea = FixedRect(0, 0, 1280, 40);
        state.submitFramebufferPair(FramebufferPair::ColorImageChanged);
        rdp().setTextureImage(0, 2, 320, 0x1000);
        rdp().setTile(7, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp().loadTile(7, 16 << 2, 2 << 2, 47 << 2, 9 << 2);
        EXPECT_EQ(state.pendingFramebufferOperations.size(), 1u);
        return state.pendingFramebufferOperations.empty()
                   ? 0
                   : state.pendingFramebufferOperations[0].createTileCopy.tileCopyId;
    }

    // A one-cycle texture rectangle over 16 x 4 pixels that reads the loaded words as 8-bit
    // intensity-alpha texels from texel `uls`, stepping `steps` texels per pixel, combined as texel 0
    // times the primitive colour.
    void drawIA8Rectangle(uint16_t uls, int16_t steps) {
        rdp().setOtherMode(0, 0);
        rdp().setCombine(uint64_t{0xFF2FFFFF} << 32 | 0xFC119623);
        rdp().setTile(0, 3, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp().setTileSize(0, uint16_t(uls << 2), 0, 63 << 2, 7 << 2);
        rdp().texRect(0, 0, 16 << 2, 4 << 2, 0, int16_t(uls << 5), 0, int16_t(steps << 10), 1 << 10, false);
    }

    Workload& handedOver() { return queue.workloads()[queue.previousWriteCursor()]; }
};

TEST_F(TileReinterpretation, ReadsOfOneCopyInTheSameWayShareOneReinterpretation) {
    const uint64_t source = loadFromTheFramebuffer();
    ASSERT_NE(source, 0u);
    drawIA8Rectangle(0, 1);
    drawIA8Rectangle(0, 1);
    drawIA8Rectangle(1, 4);
    drawIA8Rectangle(6, 4);
    state.fullSync();

    const Workload& w = handedOver();
    ASSERT_EQ(w.pairCount, 2u);
    const std::vector<FramebufferOperation>& operations = w.framebufferPairs[1].startOperations;
    ASSERT_EQ(operations.size(), 4u);
    EXPECT_EQ(operations[0].kind, FramebufferOperation::CreateTileCopy);
    for (size_t i = 1; i < operations.size(); ++i) {
        ASSERT_EQ(operations[i].kind, FramebufferOperation::ReinterpretTile) << i;
    }

    // The plain read: 16-bit RGBA pixels read as 8-bit intensity-alpha texels, every texel of them.
    const FramebufferOperation::ReinterpretTileOperands& plain = operations[1].reinterpretTile;
    EXPECT_EQ(plain.sourceTileCopyId, source);
    EXPECT_EQ(plain.sourceSiz, 2);
    EXPECT_EQ(plain.sourceFmt, 0);
    EXPECT_NE(plain.destinationTileCopyId, source);
    EXPECT_EQ(plain.destinationSiz, 1);
    EXPECT_EQ(plain.destinationFmt, 3);
    EXPECT_EQ(plain.ulScaleS, 1);
    EXPECT_EQ(plain.ulScaleT, 1);
    EXPECT_EQ(plain.texelShift[0], 0u);
    EXPECT_EQ(plain.texelMask[0], 0xFFFFFFFFu);
    EXPECT_EQ(plain.texelMask[1], 0xFFFFFFFFu);
    EXPECT_EQ(plain.tlutHash, 0u);

    // Four texels per pixel from texel 1: every fourth texel from the second, the first texel within
    // the two that one pixel holds, so the tile's left edge does not scale.
    const FramebufferOperation::ReinterpretTileOperands& stepped = operations[2].reinterpretTile;
    EXPECT_EQ(stepped.sourceTileCopyId, source);
    EXPECT_NE(stepped.destinationTileCopyId, plain.destinationTileCopyId);
    EXPECT_EQ(stepped.texelMask[0], uint32_t(-4));
    EXPECT_EQ(stepped.texelShift[0], 1u);
    EXPECT_EQ(stepped.ulScaleS, 0);
    EXPECT_EQ(stepped.texelMask[1], 0xFFFFFFFFu);
    // From texel 6, past the two texels of the first pixel, the left edge scales.
    const FramebufferOperation::ReinterpretTileOperands& farIn = operations[3].reinterpretTile;
    EXPECT_EQ(farIn.texelMask[0], uint32_t(-4));
    EXPECT_EQ(farIn.texelShift[0], 2u);
    EXPECT_EQ(farIn.ulScaleS, 1);

    // Each rectangle's tile samples its reinterpretation, the first two the same one.
    std::vector<uint64_t> sampled;
    for (const Lumara::DrawCallTile& tile : w.drawCallTiles) {
        if (tile.valid && tile.fromTileCopy) sampled.push_back(tile.texture);
    }
    EXPECT_EQ(sampled, (std::vector<uint64_t>{plain.destinationTileCopyId, plain.destinationTileCopyId,
                                              stepped.destinationTileCopyId, farIn.destinationTileCopyId}));

    // The next frame makes its own, of the copy it loads.
    const uint64_t next = loadFromTheFramebuffer();
    drawIA8Rectangle(0, 1);
    state.fullSync();
    const std::vector<FramebufferOperation>& again = handedOver().framebufferPairs[1].startOperations;
    ASSERT_EQ(again.size(), 2u);
    ASSERT_EQ(again[1].kind, FramebufferOperation::ReinterpretTile);
    EXPECT_EQ(again[1].reinterpretTile.sourceTileCopyId, next);
}

TEST_F(TileReinterpretation, WithoutTheLeftEdgeSettingOrWholePowerOfTwoStepsTheReadIsPlain) {
    ASSERT_NE(loadFromTheFramebuffer(), 0u);
    enhancement.reinterpretationFixULS = 0;
    drawIA8Rectangle(1, 4);
    drawIA8Rectangle(0, 3); // three texels per pixel: no mask
    state.fullSync();

    const std::vector<FramebufferOperation>& operations = handedOver().framebufferPairs[1].startOperations;
    ASSERT_EQ(operations.size(), 3u);
    EXPECT_EQ(operations[1].reinterpretTile.ulScaleS, 1);
    EXPECT_EQ(operations[1].reinterpretTile.texelShift[0], 1u);
    EXPECT_EQ(operations[1].reinterpretTile.texelMask[0], uint32_t(-4));
    EXPECT_EQ(operations[2].reinterpretTile.texelMask[0], 0xFFFFFFFFu);
    EXPECT_EQ(operations[2].reinterpretTile.texelShift[0], 0u);
}

} // namespace tile_reinterpretation_test
