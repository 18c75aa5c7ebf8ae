// Framebuffers seen from the display-list side: closing a pair registers what it drew, a load from
// that memory records TMEM regions and asks for one tile copy per rectangle, and a draw sampling the
// loaded words takes the copy.
#include "tests/lumara_dl/state_fixture.h"

#include "lumara/dl/draw_attribute_names.h"

namespace framebuffer_loads_test {

using lumara_test::StateTest;
using Lumara::FixedRect;
using Lumara::Framebuffer;
using Lumara::FramebufferOperation;
using Lumara::FramebufferPair;

class FramebufferLoads : public StateTest {
protected:
    // Closes the open pair after it drew rows 0 to 9 of its 320-pixel colour image.
    void drawTenRowsAndClose() {
        FramebufferPair& pair = state.currentFramebufferPair();
        pair.colorArea = FixedRect(0, 0, 1280, 40);
        state.submitFramebufferPair(FramebufferPair::ColorImageChanged);
    }
};

TEST_F(FramebufferLoads, ClosingAPairRegistersItsFramebuffers) {
    // A pair of fill rectangles into a 16-bit image that the next pair takes as its depth image.
    rdp().setColorImage(0, 2, 320, 0x8000);
    rdp().checkFramebufferPair();
    state.currentFramebufferPair().addProjection(0, Lumara::Projection::Rectangle);
    rdp().setOtherMode(3u << 20, 0);
    drawTriangles(2);
    state.flush();
    state.currentFramebufferPair().colorArea = FixedRect(0, 0, 1280, 960);
    state.submitFramebufferPair(FramebufferPair::ColorImageChanged);

    openPair();
    FramebufferPair& pair = state.currentFramebufferPair();
    pair.colorArea = FixedRect(0, 0, 1280, 40);
    pair.depthWrite = true;
    pair.depthArea = FixedRect(0, 0, 1280, 40);
    state.submitFramebufferPair(FramebufferPair::ColorImageChanged);

    const Framebuffer* color = state.framebufferManager.find(0x1000);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->height, 10u);
    EXPECT_EQ(color->maxBytes, 6400u);
    EXPECT_EQ(color->fmt, 0);
    const Framebuffer* depth = state.framebufferManager.find(0x8000);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->fmt, Framebuffer::depthFormat);
    EXPECT_EQ(depth->lastWriteId, color->lastWriteId);
    EXPECT_TRUE(workload().framebufferPairs[0].isDepthClear);
    // A first registration changes the framebuffers, so the pair needs the ones before it drawn.
    EXPECT_TRUE(pair.colorChanged);
    EXPECT_TRUE(pair.syncRequired);
    // The same size again changes nothing.
    openPair();
    drawTenRowsAndClose();
    EXPECT_FALSE(workload().framebufferPairs[2].colorChanged);
}

TEST_F(FramebufferLoads, LoadsFromAFramebufferAskForOneTileCopy) {
    openPair();
    drawTenRowsAndClose();
    // 32 texels of 8 rows from row 2, texel 16 of the framebuffer.
    rdp().setTextureImage(0, 2, 320, 0x1000);
    rdp().setTile(7, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    const auto load = [this] { rdp().loadTile(7, 16 << 2, 2 << 2, 47 << 2, 9 << 2); };
    load();
    ASSERT_EQ(state.pendingFramebufferOperations.size(), 1u);
    const FramebufferOperation& operation = state.pendingFramebufferOperations[0];
    EXPECT_EQ(operation.kind, FramebufferOperation::CreateTileCopy);
    const Lumara::FramebufferTile& tile = operation.createTileCopy.tile;
    EXPECT_EQ(tile.left, 16u);
    EXPECT_EQ(tile.top, 2u);
    EXPECT_EQ(tile.right, 48u);
    EXPECT_EQ(tile.bottom, 10u);
    ASSERT_EQ(state.framebufferManager.tmemRegions().size(), 1u);
    EXPECT_EQ(state.framebufferManager.tmemRegions().front().tileCopyId, operation.createTileCopy.tileCopyId);
    // The same rectangle again is served by the same copy.
    load();
    EXPECT_EQ(state.pendingFramebufferOperations.size(), 1u);
    ASSERT_EQ(state.framebufferManager.tmemRegions().size(), 1u); // the old region was overwritten

    // A draw sampling those words takes the copy.
    rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().setTileSize(0, 0, 0, 31 << 2, 7 << 2);
    rdp().setOtherMode(2u << 20, 0);
    state.applyChangedAttributes();
    ASSERT_EQ(state.drawCall.tileCount, 1u);
    const Lumara::DrawCallTile& callTile = workload().drawCallTiles[state.drawCall.tileIndex];
    EXPECT_EQ(callTile.fromTileCopy, 1);
    EXPECT_EQ(callTile.texture, operation.createTileCopy.tileCopyId);
    EXPECT_EQ(callTile.tileCopyWidth, 32);
    EXPECT_EQ(callTile.tileCopyHeight, 8);
    EXPECT_EQ(workload().rdpTiles[state.drawCall.tileIndex].samplerIndex, 0u);

    // Once the framebuffer is drawn again, the same rectangle needs a copy of its own.
    const uint64_t firstCopy = operation.createTileCopy.tileCopyId;
    openPair();
    drawTenRowsAndClose();
    state.pendingFramebufferOperations.clear();
    rdp().setTextureImage(0, 2, 320, 0x1000);
    rdp().setTile(7, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    load();
    ASSERT_EQ(state.pendingFramebufferOperations.size(), 1u);
    EXPECT_EQ(state.pendingFramebufferOperations[0].kind, FramebufferOperation::CreateTileCopy);
    EXPECT_NE(state.pendingFramebufferOperations[0].createTileCopy.tileCopyId, firstCopy);

    // Without GPU copies nothing is recorded, and a draw over such words needs the earlier pairs
    // drawn and written back instead.
    emulator.copyWithGPU = false;
    rdp().loadTile(7, 0, 0, 31 << 2, 7 << 2);
    EXPECT_EQ(state.pendingFramebufferOperations.size(), 1u);
}

TEST_F(FramebufferLoads, SamplingLoadedWordsWithoutACopyNeedsASync) {
    openPair();
    drawTenRowsAndClose();
    // An odd start is no rectangle of the framebuffer but still a region over its drawn rows.
    rdp().setTextureImage(0, 1, 640, 0x1001);
    rdp().setTile(7, 0, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadBlock(7, 0, 0, 63, 0);
    EXPECT_TRUE(state.pendingFramebufferOperations.empty());
    ASSERT_EQ(state.framebufferManager.tmemRegions().size(), 1u);
    EXPECT_TRUE(state.framebufferManager.tmemRegions().front().mark);

    openPair();
    rdp().setTile(0, 0, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().setTileSize(0, 0, 0, 7 << 2, 0);
    rdp().setOtherMode(2u << 20, 0);
    state.applyChangedAttributes();
    const Lumara::DrawCallTile& callTile = workload().drawCallTiles[state.drawCall.tileIndex];
    EXPECT_EQ(callTile.fromFramebufferRegion, 1);
    EXPECT_EQ(callTile.fromTileCopy, 0);
    EXPECT_TRUE(state.currentFramebufferPair().syncRequired);
}

TEST_F(FramebufferLoads, BackgroundOverAFramebufferIsATileOfIt) {
    openPair();
    drawTenRowsAndClose();
    // 320 texels of 8 rows from row 1 of the framebuffer: 80 words a line.
    rdp().setTextureImage(0, 2, 320, 0x1000 + 640);
    rdp().setTile(7, 0, 2, 80, 0, 0, 0, 0, 0, 0, 0, 0);
    Lumara::FramebufferTile tile;
    ASSERT_TRUE(rdp().backgroundFramebufferTile(7, 0, 0, 319 << 2, 7 << 2, &tile));
    EXPECT_EQ(tile.left, 0u);
    EXPECT_EQ(tile.top, 1u);
    EXPECT_EQ(tile.right, 320u);
    EXPECT_EQ(tile.bottom, 9u);

    EXPECT_FALSE(rdp().backgroundFramebufferTile(7, 8, 0, 4, 28, &tile)) << "right edge before the left";
    rdp().setTextureImage(0, 2, 320, 0x9000);
    EXPECT_FALSE(rdp().backgroundFramebufferTile(7, 0, 0, 319 << 2, 7 << 2, &tile)) << "no framebuffer there";
    rdp().setTextureImage(0, 2, 320, 0x1000 + 640);
    emulator.copyWithGPU = false;
    EXPECT_FALSE(rdp().backgroundFramebufferTile(7, 0, 0, 319 << 2, 7 << 2, &tile)) << "without GPU copies";
}

} // namespace framebuffer_loads_test
