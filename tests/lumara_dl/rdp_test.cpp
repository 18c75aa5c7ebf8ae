// The rasteriser state: which attribute each setter marks, its stacks, the aligned scissor, images
// and framebuffer pairs, the recorded loads with their developer warnings, the copy into TMEM and the
// background hash.
#include "tests/lumara_dl/state_fixture.h"

#include "lumara/dl/draw_attribute_names.h"

#include <functional>
#include <string>

namespace rdp_test {

using lumara_test::StateTest;
using Lumara::DrawAttributes;
using Lumara::FixedRect;
using Lumara::RDP;
namespace Attr = Lumara::DrawAttribute;

// Drives the rasteriser state through its setters and checks what they leave in the state and in
// the workload. Attribute checks go through marks, which clears the pending marks, runs one action
// and returns the bits it set. Pair and load checks read the workload instead, where
// checkFramebufferPair opens pairs and the load commands append operations. Calls within a test
// build on each other, since the images, tiles and stacks they set stay in place until changed.
class RDPTest : public StateTest {
protected:
    RDPTest() { state.applyChangedAttributes(); }

    // The attributes an action marks, starting from none.
    uint32_t marks(const std::function<void(RDP&)>& action) {
        // Marks left by earlier calls are dropped here, so the value returned holds this action's
        // bits alone.
        state.changedAttributes.clear();
        action(rdp());
        return state.changedAttributes.value;
    }
};

TEST_F(RDPTest, SettersMarkTheirAttribute) {
    // The rows run in order on one RDP, and the checks after the loop rely on the combine and
    // other mode values left by their rows.
    const struct {
        const char* name;
        std::function<void(RDP&)> action;
        uint32_t attribute;
    } cases[] = {
        {"texture image", [](RDP& r) { r.setTextureImage(0, 2, 32, 0x100); }, Attr::Texture},
        {"tile", [](RDP& r) { r.setTile(1, 0, 2, 8, 0, 0, 0, 0, 5, 5, 0, 0); }, Attr::Texture},
        {"tile size", [](RDP& r) { r.setTileSize(1, 0, 0, 124, 124); }, Attr::Texture},
        {"replacement", [](RDP& r) { r.setReplacementHash(2, 42); }, Attr::Texture},
        {"combine", [](RDP& r) { r.setCombine(0x1234); }, Attr::Combine},
        {"other mode", [](RDP& r) { r.setOtherMode(0x00100000, 0x30); }, Attr::OtherMode},
        {"env", [](RDP& r) { r.setEnvColor(0xFF0000FF); }, Attr::EnvColor},
        {"prim", [](RDP& r) { r.setPrimColor(128, 16, 0x00FF00FF); }, Attr::PrimColor},
        {"prim depth", [](RDP& r) { r.setPrimDepth(0x7FFF, 0); }, Attr::PrimDepth},
        {"blend", [](RDP& r) { r.setBlendColor(1); }, Attr::BlendColor},
        {"fog", [](RDP& r) { r.setFogColor(1); }, Attr::FogColor},
        {"fill", [](RDP& r) { r.setFillColor(0xFFFEFFFE); }, Attr::FillColor},
        {"convert", [](RDP& r) { r.setConvert(1, 2, 3, 4, 5, 6); }, Attr::Convert},
        {"key r", [](RDP& r) { r.setKeyR(255, 51, 7); }, Attr::Key},
        {"key gb", [](RDP& r) { r.setKeyGB(1, 2, 3, 4, 5, 6); }, Attr::Key},
        {"scissor", [](RDP& r) { r.setScissor(0, 0, 0, 1280, 960); }, Attr::Scissor},
        {"flag 0", [](RDP& r) { r.setExtendedFlag0(true); }, Attr::ExtendedFlags},
        {"flags 1", [](RDP& r) { r.setExtendedFlags1(3); }, Attr::ExtendedFlags},
        {"flag 3", [](RDP& r) { r.setExtendedFlag3(true); }, Attr::ExtendedFlags},
    };
    for (const auto& c : cases) {
        // Comparing the whole value, not just testing one bit, also fails a setter that marks a
        // second attribute.
        EXPECT_EQ(marks(c.action), 1u << c.attribute) << c.name;
    }
    // Unchanged combine and other mode mark nothing; the texture image always marks.
    EXPECT_EQ(marks([](RDP& r) { r.setCombine(0x1234); }), 0u);
    EXPECT_EQ(marks([](RDP& r) { r.setOtherMode(0x00100000, 0x30); }), 0u);
    EXPECT_EQ(marks([](RDP& r) { r.setTextureImage(0, 2, 32, 0x100); }), 1u << Attr::Texture);
    // Images and alignment records mark nothing.
    EXPECT_EQ(marks([](RDP& r) { r.setColorImage(0, 2, 320, 0x2000); }), 0u);
    EXPECT_EQ(marks([](RDP& r) { r.setRectAlign(Lumara::ExtendedAlignment{}); }), 0u);
    // The three flag rows add up: flag 0 gives bit 0, the 3 given to setExtendedFlags1 fills bits
    // 1 and 2, and flag 3 gives bit 3, so 1 + 6 + 8 = 0xF.
    EXPECT_EQ(rdp().extendedFlags, 0xFu);
}

TEST_F(RDPTest, ColoursAreStoredAsFloats) {
    // The bytes run red, green, blue, alpha from the top: 0xFF, 0x00, 0x80 (128) and 0x40 (64),
    // each divided by 255.
    rdp().setEnvColor(0xFF008040);
    EXPECT_EQ(rdp().envColor(), (RDP::Color{1.0f, 0.0f, 128 / 255.0f, 64 / 255.0f}));
    rdp().setPrimColor(128, 16, 0x000000FF);
    // The two LOD values have different scales, 128 / 256 and 16 / 32, which both come to 0.5.
    EXPECT_EQ(rdp().primLOD()[0], 0.5f);
    EXPECT_EQ(rdp().primLOD()[1], 0.5f);
    rdp().setPrimDepth(0xFFFF, 0xFFFF); // the sign bit of z is dropped
    // Without its sign bit 0xFFFF becomes 0x7FFF, the largest depth, which maps to exactly 1.0.
    // The second value keeps all 16 bits and reaches 1.0 at 0xFFFF.
    EXPECT_EQ(rdp().primDepth()[0], 1.0f);
    EXPECT_EQ(rdp().primDepth()[1], 1.0f);
    rdp().setKeyGB(51, 102, 0, 255, 0, 0);
    // Green takes 51 / 255 = 0.2 as its centre and 102 / 255 = 0.4 as its scale, and the fourth
    // argument, 255, is the blue centre. Red stays 0 because setKeyR was not called.
    EXPECT_EQ(rdp().keyCenter, (RDP::Color{0.0f, 0.2f, 1.0f, 0.0f}));
    EXPECT_EQ(rdp().keyScale, (RDP::Color{0.0f, 0.4f, 0.0f, 0.0f}));
}

TEST_F(RDPTest, StacksPushCopyPopMarksAndLimitsHold) {
    rdp().setPrimColor(64, 8, 0xFF0000FF);
    rdp().pushPrimColor();
    // A stack starts with one level in use, so one push makes two. The new top is a copy, which is
    // why the colour still reads as red below.
    EXPECT_EQ(rdp().primColorStackSize, 2);
    EXPECT_EQ(rdp().primColor()[0], 1.0f);
    EXPECT_EQ(rdp().primLOD()[0], 0.25f); // colour and LOD move together
    // Overwrites the top level only; the pop that follows must bring back the red saved
    // underneath.
    rdp().setPrimColor(0, 0, 0);
    EXPECT_EQ(marks([](RDP& r) { r.popPrimColor(); }), 1u << Attr::PrimColor);
    EXPECT_EQ(rdp().primColor()[0], 1.0f);
    // A pop at one level and a push on a full stack are ignored.
    EXPECT_EQ(marks([](RDP& r) { r.popPrimColor(); }), 0u);
    EXPECT_EQ(rdp().primColorStackSize, 1);
    // Twenty pushes on top of the first level would ask for 21 levels, so the size has to stop at
    // StackDepth.
    for (int i = 0; i < 20; i++) rdp().pushFillColor();
    EXPECT_EQ(rdp().fillColorStackSize, RDP::StackDepth);
    // A pushed scissor keeps its mode and origins.
    Lumara::ExtendedAlignment anchored;
    // Only the left origin is set, so the right one must come through the push as noOrigin.
    anchored.leftOrigin = 512;
    rdp().setScissorAligned(2, 0, 0, 1280, 960, anchored);
    rdp().pushScissor();
    EXPECT_EQ(rdp().scissorMode(), 2);
    EXPECT_EQ(rdp().scissorLeftOrigin(), 512);
    EXPECT_EQ(rdp().scissorRightOrigin(), Lumara::ExtendedAlignment::noOrigin);
    EXPECT_EQ(marks([](RDP& r) { r.popScissor(); }), 1u << Attr::Scissor);
}

TEST_F(RDPTest, AlignedScissorMovesByTheColourImageWidthAndClamps) {
    rdp().setColorImage(0, 2, 320, 0x1000);
    Lumara::ExtendedAlignment a;
    // An origin of 1024 stands for the full image width. The left edge is 4 - 8 + 1280 = 1276, and
    // the right edge stays at 1280 because the bound of 1600 lies beyond it.
    a.leftOrigin = 1024;
    a.leftOffset = -8;
    a.rightBound = 1600;
    rdp().setScissorAligned(0, 4, 8, 1280, 960, a);
    // The left edge moves by the full width (1280 quarter pixels) after its offset; the right edge
    // has no origin but is held to the bound.
    EXPECT_EQ(rdp().scissor(), FixedRect(1276, 8, 1280, 960));
    // With the bound inside the rectangle both edges are held to it: 1280 and 1276 each become
    // 1000, which leaves an empty scissor and not an inverted one.
    a.rightBound = 1000;
    rdp().setScissorAligned(0, 4, 8, 1280, 960, a);
    EXPECT_EQ(rdp().scissor(), FixedRect(1000, 8, 1000, 960));
}

TEST_F(RDPTest, AddressesAreMaskedTo24BitsUnlessExtended) {
    rdp().setTextureImage(0, 2, 32, 0x80123456);
    EXPECT_EQ(rdp().textureImage.address, 0x123456u);
    state.setExtendedRDRAMAddressing(true);
    // Bit 24 survives here, with only the top bit removed from 0x81000010. The texture address
    // below has no top bit and is still cut to 24 bits, giving 0x10.
    rdp().setDepthImage(0x81000010);
    EXPECT_EQ(rdp().depthImageAddress, 0x01000010u);
    rdp().setTextureImage(0, 2, 32, 0x01000010);
    EXPECT_EQ(rdp().textureImage.address, 0x000010u);
}

TEST_F(RDPTest, ImageChangesOpenAndCloseFramebufferPairs) {
    openPair();
    EXPECT_EQ(workload().pairCount, 1u);
    EXPECT_FALSE(rdp().colorImageChanged);
    EXPECT_TRUE(state.changedAttributes.isSet(Attr::FramebufferPair));
    // The same image again changes nothing.
    rdp().setColorImage(0, 2, 320, 0x1000);
    EXPECT_FALSE(rdp().colorImageChanged);

    // Leaves a draw call pending, so that the change of depth image has something to close into
    // the first pair.
    drawTriangles(2);
    rdp().setDepthImage(0x9000);
    rdp().checkFramebufferPair();
    ASSERT_EQ(workload().pairCount, 2u);
    EXPECT_EQ(workload().closedPairCount, 1u);
    const Lumara::FramebufferPair& first = workload().framebufferPairs[0];
    EXPECT_EQ(first.flushReason, Lumara::FramebufferPair::DepthImageChanged);
    EXPECT_EQ(first.drawCallCount, 1u); // the pending call was closed into it
    EXPECT_EQ(workload().framebufferPairs[1].depthImageAddress, 0x9000u);

    state.currentFramebufferPair().addProjection(0, Lumara::Projection::Rectangle);
    drawTriangles(2);
    // The address is the same as before; the width going from 320 to 160 is enough to make it a
    // different colour image.
    rdp().setColorImage(0, 2, 160, 0x1000);
    rdp().checkFramebufferPair();
    EXPECT_EQ(workload().framebufferPairs[1].flushReason, Lumara::FramebufferPair::ColorImageChanged);
}

TEST_F(RDPTest, LoadsThatReadDrawnRowsClosePairs) {
    openPair();
    // The drawn area is set by hand, in quarter pixels. At 320 pixels of 2 bytes a row takes 640
    // bytes, so rows 10 to 20 cover 0x2900 up to 0x4200.
    state.currentFramebufferPair().colorArea = FixedRect(0, 40, 1280, 80); // rows 10 to 20
    const uint32_t rowBytes = 640;
    const uint32_t drawn = 0x1000 + 10 * rowBytes;
    // Ranges just before and just after the drawn rows leave the pair open.
    rdp().checkFramebufferOverlap(0x1000, drawn);
    // Ends are exclusive: the first range stops at 0x2900 and this one starts at 0x4200, so both
    // touch the drawn rows without overlapping them.
    rdp().checkFramebufferOverlap(drawn + 10 * rowBytes, drawn + 20 * rowBytes);
    EXPECT_EQ(workload().closedPairCount, 0u);
    EXPECT_FALSE(rdp().colorImageChanged);
    // A texture load over them closes it.
    rdp().setTextureImage(0, 2, 320, 0x1000);
    // The load starts at row 12, 0x1000 + 12 * 640 = 0x2E00, and reads 2048 texels of 2 bytes up
    // to 0x3E00, which lies inside the drawn rows.
    rdp().loadBlock(7, 0, 12, 2047, 0);
    EXPECT_EQ(workload().closedPairCount, 1u);
    EXPECT_EQ(workload().framebufferPairs[0].flushReason, Lumara::FramebufferPair::NextPairSamplesColor);
    // The next primitive opens a pair for the same images.
    rdp().checkFramebufferPair();
    EXPECT_EQ(workload().pairCount, 2u);
    EXPECT_EQ(workload().framebufferPairs[1].colorImage.address, 0x1000u);

    // The depth image's drawn rows close the pair with reason 2.
    Lumara::FramebufferPair& pair = state.currentFramebufferPair();
    pair.depthWrite = true;
    pair.depthArea = FixedRect(0, 0, 1280, 4);
    // One byte is enough: row 0 of the depth image at 0x8000 was marked as drawn, and offset 100
    // falls in it.
    rdp().checkFramebufferOverlap(0x8000 + 100, 0x8000 + 101);
    EXPECT_EQ(workload().framebufferPairs[1].flushReason, Lumara::FramebufferPair::NextPairSamplesDepth);
    EXPECT_TRUE(rdp().depthImageChanged);
}

TEST_F(RDPTest, LoadCommandsRecordOperations) {
    rdp().setTextureImage(0, 2, 64, 0x2000);
    rdp().setTile(3, 0, 2, 16, 32, 0, 0, 0, 0, 0, 0, 0);
    // setTextureImage and setTile have both marked Texture, so the marks are cleared to show that
    // loadTile sets the bit itself.
    state.changedAttributes.clear();
    rdp().loadTile(3, 4, 8, 63 << 2, 15 << 2);
    ASSERT_EQ(workload().loadOperations.size(), 1u);
    const Lumara::LoadOperation& op = workload().loadOperations[0];
    EXPECT_EQ(op.type, Lumara::LoadOperation::Tile);
    EXPECT_EQ(op.tileIndex, 3);
    EXPECT_EQ(op.tile.tmem, 32);
    EXPECT_EQ(op.tile.lrs, 63 << 2); // the copy holds the size the load set
    EXPECT_EQ(op.texture.address, 0x2000u);
    EXPECT_EQ(op.lrt, 15 << 2);
    EXPECT_EQ(state.changedAttributes.value, 1u << Attr::Texture);

    // Loads that read nothing keep the new size fields but record nothing.
    rdp().loadTile(3, 8, 0, 4, 0);
    rdp().loadBlock(3, 0, 0, 2048, 0x800);
    EXPECT_EQ(workload().loadOperations.size(), 1u);
    EXPECT_EQ(rdp().tiles[3].lrs, 2048);
    EXPECT_EQ(rdp().tiles[3].lrt, 0x800);

    rdp().loadBlock(3, 0, 0, 2047, 0x800);
    rdp().loadTLUT(3, 0, 0, 15 << 2, 0);
    ASSERT_EQ(workload().loadOperations.size(), 3u);
    EXPECT_EQ(workload().loadOperations[1].type, Lumara::LoadOperation::Block);
    EXPECT_EQ(workload().loadOperations[2].type, Lumara::LoadOperation::TLUT);
    // The TLUT load went through a tile of siz 2, which does raise a warning in developer mode.
    EXPECT_TRUE(workload().warnings.empty()); // developer mode is off
}

TEST_F(RDPTest, DeveloperModeWarnsOfPixelSizeMismatches) {
    user.developerMode = true;
    rdp().setTextureImage(0, 1, 64, 0x2000);
    rdp().setTile(2, 0, 2, 16, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(2, 0, 0, 4, 4);
    rdp().loadBlock(2, 0, 0, 10, 0);
    rdp().setTile(5, 0, 2, 0, 256, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTLUT(5, 0, 0, 15 << 2, 0);
    // Three loads give four warnings, because the TLUT load is checked twice, once for the image's
    // siz and once for the tile's.
    ASSERT_EQ(workload().warnings.size(), 4u);
    const char* expected[] = {
        "Load Operation #0: RDP::loadTile called with texture image siz 1 and tile descriptor #2 with siz 2. "
        "Pixel size mismatch might not work correctly.",
        "Load Operation #1: RDP::loadBlock called with texture image siz 1 and tile descriptor #2 with siz 2. "
        "Pixel size mismatch might not work correctly.",
        "Load Operation #2: RDP::loadTLUT called with incorrect texture image siz 1. Loading TLUTs that don't "
        "use 16-bit formats might not work correctly.",
        "Load Operation #2: RDP::loadTLUT called with incorrect tile descriptor #5 with siz 2. Loading TLUTs "
        "that don't use 4-bit formats as their tile size might not work correctly.",
    };
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(workload().warnings[i].message, expected[i]);
        EXPECT_EQ(workload().warnings[i].kind, Lumara::Workload::Warning::LoadOperation);
    }
    // The index is that of the load operation, not of the warning, so the fourth warning points to
    // operation 2.
    EXPECT_EQ(workload().warnings[3].index, 2u);
}

TEST_F(RDPTest, ReplayCopiesIntoTMEMWithinRDRAM) {
    // 2x1 texels of 32-bit RGBA: red and green low, blue and alpha in the high half.
    Lumara::TileDescriptor t;
    t.fmt = 0;
    t.siz = 3;
    t.line = 1;
    // Right edges are in quarter texels and inclusive, so 1 << 2 with a left edge of 0 means two
    // texels.
    t.lrs = 1 << 2;
    ASSERT_TRUE(rdp().loadTileIntoTMEM(t, {0x100, 0, 3, 2}, false));
    EXPECT_EQ(rdp().tmem[0], pattern(0x100));
    // The second texel starts at 0x104. Its green byte at 0x105 is the fourth byte of the low
    // half, and its alpha at 0x107 the fourth byte from 0x800.
    EXPECT_EQ(rdp().tmem[3], pattern(0x105));
    EXPECT_EQ(rdp().tmem[0x800], pattern(0x102));
    EXPECT_EQ(rdp().tmem[0x803], pattern(0x107));
    // Record-only touches no byte; a source beyond RDRAM is refused.
    const Lumara::TMEM before = rdp().tmem;
    EXPECT_TRUE(rdp().loadTileIntoTMEM(t, {0x200, 0, 3, 2}, true));
    // The row needs 8 bytes and only 4 are left before the end of RDRAM. The block address below
    // lies 16 bytes under the 32-bit limit, where an end worked out in 32 bits could wrap round to
    // a small address.
    EXPECT_FALSE(rdp().loadTileIntoTMEM(t, {rdramSize - 4, 0, 3, 2}, false));
    EXPECT_FALSE(rdp().loadBlockIntoTMEM(t, {0xFFFFFFF0u, 0, 3, 2}, false));
    EXPECT_EQ(rdp().tmem, before);
}

TEST_F(RDPTest, BackgroundHashMatchesTheTextureHashAndFindsNoReplacement) {
    rdp().setTextureImage(2, 1, 100, 0x8000);
    rdp().setTile(7, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    uint64_t hash = 0;
    // False means that no replacement was found; the hash is written all the same.
    EXPECT_FALSE(rdp().backgroundHash(7, 5 << 2, 2 << 2, 60 << 2, 9 << 2, 1, 2, 0x0102, 0xABCD, &hash));
    const auto expected = Lumara::backgroundTextureHash(
        {0x8000, 2, 1, 100}, {1, 5 << 2, 2 << 2, 60 << 2, 9 << 2, 1, 2, 0x0102, 0xABCD}, state.rdramView());
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(hash, *expected);
    // lrs < uls answers at once and leaves the hash alone.
    uint64_t untouched = 7;
    EXPECT_FALSE(rdp().backgroundHash(7, 8, 0, 4, 0, 1, 2, 0, 0, &untouched));
    EXPECT_EQ(untouched, 7u);
}

TEST_F(RDPTest, ConstructionAndResetValues) {
    EXPECT_EQ(rdp().commandLengths[0x08], 4);
    // Lengths are in 64-bit commands: 4 for the edges, 8 for shade, 8 for texture and 2 for depth
    // make 22.
    EXPECT_EQ(rdp().commandLengths[0x0F], 22);
    EXPECT_EQ(rdp().commandLengths[0x24], 2);
    EXPECT_EQ(rdp().commandLengths[0x3F], 1);
    rdp().setTile(1, 0, 2, 8, 4, 0, 0, 0, 0, 0, 0, 0);
    // The push gives reset a second level to discard, so the size and value checks below cannot
    // pass by default.
    rdp().pushCombine();
    rdp().setCombine(5);
    rdp().setOtherMode(1, 2);
    rdp().setRectFlag(1);
    rdp().setExtendedFlag3(true);
    rdp().reset();
    EXPECT_EQ(rdp().combineStackSize, 1);
    EXPECT_EQ(rdp().combine(), 0u);
    EXPECT_EQ(rdp().otherMode.high, 0u);
    // The limits are in quarter pixels, so 8192 is 2048 pixels each way.
    EXPECT_EQ(rdp().scissor(), FixedRect(0, 0, 8192, 8192));
    EXPECT_EQ(rdp().rectFlag, 0);
    EXPECT_EQ(rdp().extendedFlags, 0u);
    EXPECT_EQ(rdp().tiles[1].line, 8); // tiles survive a reset
    EXPECT_EQ(rdp().rectAlignment, Lumara::ExtendedAlignment{});
}

} // namespace rdp_test
