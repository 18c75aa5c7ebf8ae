// The renderer state: reset values, closing the pending draw call, copying changed attributes, the
// texture set-up of a draw call, closing framebuffer pairs, interrupts, the return stack, the frame's
// extended settings and background draw-call groups.
#include "tests/lumara_dl/state_fixture.h"

#include "lumara/dl/draw_attribute_names.h"

namespace state_test {

using lumara_test::StateTest;
using Lumara::DrawCall;
using Lumara::FixedRect;
namespace Attr = Lumara::DrawAttribute;

// These three go into the high word given to setOtherMode. The cycle type is a two-bit field at
// bit 20, so two-cycle is 1 and copy is 2 there, and a zero high word means one-cycle mode.
constexpr uint32_t twoCycle = 1u << 20;
constexpr uint32_t copyMode = 2u << 20;
constexpr uint32_t textureLOD = 1u << 16;

// Reads the newest closed call of the current pair's last projection. Both counts are reduced by
// one without a check, so a projection must exist and a flush must have appended a call to it
// first; the pending call in state.drawCall is not seen here.
const DrawCall& lastDrawCall(Lumara::Workload& workload) {
    const Lumara::FramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    const Lumara::Projection& projection = pair.projections[pair.projectionCount - 1];
    return projection.drawCalls[projection.drawCallCount - 1];
}

// Reset leaves the low 28 attribute bits set, so the first applyChangedAttributes copies all the
// state.
TEST_F(StateTest, ResetMarksEveryAttributeAndAnEmptyFlushAppendsNothing) {
    EXPECT_EQ(state.changedAttributes.value, 0x0FFFFFFFu);
    EXPECT_EQ(state.drawCall.minWorldTransformIndex, 0xFFFF);
    EXPECT_EQ(state.drawCall.rectHorizontalOrigin, 0x0800);
    EXPECT_EQ(state.drawCall.scissorVerticalOrigin, 0x0800);
    EXPECT_TRUE(state.drawCall.rect.isEmpty());
    EXPECT_TRUE(state.drawCall.scissor.isEmpty());
    openPair();
    // The pending triangle count is zero, so neither the pair's count nor the workload's may move.
    state.flush();
    EXPECT_EQ(state.currentFramebufferPair().drawCallCount, 0u);
    EXPECT_EQ(workload().drawCallCount, 0u);
    EXPECT_TRUE(state.flushIfChanged()); // something changed, though nothing was drawn
    EXPECT_EQ(workload().drawCallCount, 0u);
}

// A call is closed by the next primitive rather than by the state change itself: setPrimColor only
// leaves a mark, and the flushIfChanged inside drawTriangles acts on it before the new colour is
// copied.
TEST_F(StateTest, FlushClosesThePendingDrawCall) {
    openPair();
    rdp().setEnvColor(0xFF0000FF);
    drawTriangles(2);
    state.drawCall.dsdx = 1024;
    state.drawCall.minWorldTransformIndex = 3;
    // Neither field is marked as changed, yet the closed call must show both. The flush therefore
    // takes them from the RSP as it closes the call, not when the attributes were applied.
    state.rsp->noN = true;
    state.rsp->cullBothMask = 0x3000;
    // Green is 0xFF here, so primColor[1] is 1.0 in the pending call. The closed call must still
    // have 0.0, which shows that the flush runs before the copy.
    rdp().setPrimColor(0, 0, 0x00FF00FF);
    drawTriangles(1); // the changed colour closes the first call
    ASSERT_EQ(workload().drawCallCount, 1u);
    const DrawCall& first = lastDrawCall(workload());
    EXPECT_EQ(first.index, 0u);
    EXPECT_EQ(first.triangleCount, 2u);
    EXPECT_EQ(first.envColor[0], 1.0f);
    EXPECT_EQ(first.primColor[1], 0.0f);
    EXPECT_EQ(first.dsdx, 1024);
    EXPECT_TRUE(first.noNearClipping);
    EXPECT_EQ(first.cullMask, 0x3000u);
    // The closed call records the change that ended it, not the attributes it was drawn with: the
    // environment colour set before its triangles is absent.
    EXPECT_EQ(first.changedAttributes.value, 1u << Attr::PrimColor);
    // The pending call keeps the render state but starts its counters again.
    EXPECT_EQ(state.drawCall.triangleCount, 1u);
    EXPECT_EQ(state.drawCall.dsdx, 0);
    EXPECT_EQ(state.drawCall.minWorldTransformIndex, 0xFFFF);
    EXPECT_EQ(state.drawCall.envColor[0], 1.0f);
    EXPECT_EQ(state.drawCall.primColor[1], 1.0f);
    state.flush();
    // Indices count closed calls from 0, so the one-triangle call gets 1.
    EXPECT_EQ(lastDrawCall(workload()).index, 1u);
}

// Type 1 opens a region and type 2 closes it. Four triangles of three indices give 12; the single
// triangle of each marker and the five drawn after the region are left out.
TEST_F(StateTest, MarkerRegionsCountTheirIndices) {
    openPair();
    // A marker is a draw call of its own; the next one is ordinary again.
    const auto marker = [this](uint8_t type) {
        // The type is back at 0 before the marker's call is closed by a later draw, so the call
        // has to take its type when the attributes are applied.
        state.rsp->markerType = type;
        // The field is written directly and leaves no mark of its own. Without this one the marker
        // would not be split from the draws before it.
        state.markAttributeChanged(Attr::Extended);
        drawTriangles(1);
        state.rsp->markerType = 0;
        state.markAttributeChanged(Attr::Extended);
    };
    marker(1);
    rdp().setFillColor(1);
    drawTriangles(4);
    marker(2);
    rdp().setFillColor(2);
    drawTriangles(5);
    state.flush();
    EXPECT_EQ(workload().markerIndexCount, 12u); // only the four triangles inside the region
    EXPECT_FALSE(state.markerRegionOpen);
}

TEST_F(StateTest, OnlyChangedAttributesAreCopied) {
    // Uses up the marks left by reset. With them still set, the environment colour written further
    // down without a mark would be copied too and the last check would fail.
    state.applyChangedAttributes();
    // The 64-bit value splits into its low word for combineL and its high word for combineH.
    rdp().setCombine(0x1122334455667788ull);
    rdp().setFillColor(0xABCD);
    rdp().setScissorAligned(3, 4, 8, 400, 500, Lumara::ExtendedAlignment{});
    rdp().setConvert(1, 2, 3, 4, 5, 6);
    // The centre comes first and is scaled from a byte, so 255 becomes 1.0.
    rdp().setKeyR(255, 0, 0);
    // Flag 3 is bit 3 of extendedFlags, hence the 8 below.
    rdp().setExtendedFlag3(true);
    state.rsp->geometryModeStack[0] = 0x204;
    // RSP fields written directly need their mark set by hand, here and for the lights.
    state.markAttributeChanged(Attr::GeometryMode);
    state.rsp->lightNumber = 2;
    state.markAttributeChanged(Attr::Lights);
    // A colour written without its mark is not taken.
    rdp().envColorStack[0] = {0.5f, 0.5f, 0.5f, 0.5f};
    state.applyChangedAttributes();
    EXPECT_FALSE(state.changedAttributes.any());
    EXPECT_EQ(state.drawCall.combineL, 0x55667788u);
    EXPECT_EQ(state.drawCall.combineH, 0x11223344u);
    EXPECT_EQ(state.drawCall.fillColor, 0xABCDu);
    EXPECT_EQ(state.drawCall.scissor, FixedRect(4, 8, 400, 500));
    EXPECT_EQ(state.drawCall.scissorMode, 3);
    EXPECT_EQ(state.drawCall.convertK[5], 6);
    EXPECT_EQ(state.drawCall.keyCenter[0], 1.0f);
    EXPECT_EQ(state.drawCall.extendedFlags, 8u);
    EXPECT_EQ(state.drawCall.geometryMode, 0x204u);
    EXPECT_TRUE(state.lightsActive);
    EXPECT_EQ(state.drawCall.envColor[0], 0.0f);
}

// Drives the texture set-up without a primitive or a framebuffer pair and gives access to the
// records it appends to the workload.
class TextureSetUp : public StateTest {
protected:
    // The draw call's texture set-up for a combine and other-mode high word.
    void setUp(uint64_t combine, uint32_t high, uint8_t firstTile = 0, uint8_t levels = 1, bool on = true) {
        // These three fields are inputs of the set-up and have to be in place before the
        // attributes are applied.
        state.drawCall.firstTile = firstTile;
        state.drawCall.tileLevels = levels;
        state.drawCall.textureEnabled = on;
        rdp().setCombine(combine);
        rdp().setOtherMode(high, 0);
        // The tile fields above are plain writes to the draw call, so the texture mark is set by
        // hand to have the set-up run again.
        state.markAttributeChanged(Attr::Texture);
        state.applyChangedAttributes();
    }
    // The index counts from the call's first tile and must stay below tileCount. Each set-up moves
    // tileIndex on, so this reads the records of the latest one.
    const Lumara::DrawCallTile& callTile(uint32_t i) {
        return workload().drawCallTiles[state.drawCall.tileIndex + i];
    }
    // One tileIndex serves both lists, which holds only while each set-up adds the same number of
    // records to both.
    const Lumara::RDPTile& gpuTile(uint32_t i) { return workload().rdpTiles[state.drawCall.tileIndex + i]; }
};

// Without texture LOD the count follows the texels the combiner reads in the current cycle type.
// Reading texel 1 alone still takes two tiles, because the slot of texel 0 comes before it.
TEST_F(TextureSetUp, TileCountFollowsTheCombinerOrTheLevels) {
    const struct {
        const char* name;
        uint64_t combine;
        uint32_t high;
        uint8_t levels;
        uint32_t tiles;
    } cases[] = {
        {"one cycle naming TEXEL1 reads texel 0 only", 2u << 5, 0, 1, 1},
        {"two cycles reading texel 1 only", 2u << 20, twoCycle, 1, 2},
        {"two cycles reading neither", 3u << 20, twoCycle, 1, 0},
        {"copy reads texel 0", 0, copyMode, 1, 1},
        {"texture LOD takes the levels", 0, textureLOD, 5, 5},
    };
    for (const auto& c : cases) {
        // The length of one list stands for both, so the checks also fail if the two ever grow
        // apart.
        const size_t before = workload().rdpTiles.size();
        setUp(c.combine, c.high, 0, c.levels);
        EXPECT_EQ(state.drawCall.tileCount, c.tiles) << c.name;
        EXPECT_EQ(workload().rdpTiles.size(), before + c.tiles) << c.name;
        EXPECT_EQ(workload().drawCallTiles.size(), before + c.tiles) << c.name;
        if (c.tiles > 0) {
            EXPECT_EQ(state.drawCall.tileIndex, before) << c.name;
        }
    }
}

TEST_F(TextureSetUp, TileRecordsDescribeWhatIsSampled) {
    // Tile 6: 64x64 16-bit texels, masked, line 16; tile 7: none (line 0); tile 0 after the wrap:
    // 32x32, line 8, clamped S with an exact mask, mirrored T, shifts.
    rdp().setTile(6, 0, 2, 16, 0, 0, 0, 0, 6, 6, 0, 0);
    rdp().setTileSize(6, 0, 0, 63 << 2, 63 << 2);
    rdp().setTile(7, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().setTile(0, 2, 2, 8, 64, 3, 1, 2, 5, 5, 15, 1);
    // Corners are in quarter texels. S spans 0 to 31, which is 32 texels and equal to its mask; T
    // spans 1 to 40 but is not clamped, so its mask of 32 decides the height.
    rdp().setTileSize(0, 0, 4, 31 << 2, 40 << 2);
    rdp().setReplacementHash(0, 0xFEED);
    setUp(0, textureLOD, 6, 3);
    ASSERT_EQ(state.drawCall.tileCount, 3u);

    EXPECT_EQ(callTile(0).valid, 1);
    EXPECT_EQ(callTile(0).sampledWidth, 64);
    EXPECT_EQ(callTile(0).exceedsTMEM, 1); // 128 + 63 x 128 bytes
    EXPECT_EQ(callTile(0).lineWidth, 64);
    // The area stays empty until a primitive extends it.
    EXPECT_TRUE(callTile(0).sampleRect.isEmpty());
    // Index 0 is the general sampler. The others are 1 + 3 x S + T, with wrap 0, mirror 1 and
    // clamp 2.
    EXPECT_EQ(gpuTile(0).samplerIndex, 1u); // wrap, wrap
    EXPECT_EQ(gpuTile(0).maskWidth, 64u);

    // Dropping the record instead would move the next tile to index 1 and break the step from
    // level to record.
    EXPECT_EQ(callTile(1).valid, 0); // keeps its slot

    const Lumara::DrawCallTile& t = callTile(2);
    EXPECT_EQ(t.valid, 1);
    EXPECT_EQ(t.sampledWidth, 32);  // clamp range equals the mask
    EXPECT_EQ(t.sampledHeight, 32); // mirrored, not clamped: the mask
    EXPECT_EQ(t.exceedsTMEM, 0);    // 64 + 31 x 64 = 2048 bytes
    EXPECT_EQ(t.tlut, 0u);
    EXPECT_EQ(t.texture, 0xFEEDu);
    EXPECT_EQ(t.tile.palette, 3);
    const Lumara::RDPTile& g = gpuTile(2);
    EXPECT_EQ(g.stride, 64u);
    EXPECT_EQ(g.address, 512u);
    EXPECT_EQ(g.shiftScaleS, 0.5f);
    EXPECT_EQ(g.shiftScaleT, 2.0f);
    // The GPU record keeps the corners in quarter texels: 40 << 2 stays 160.
    EXPECT_EQ(g.ult, 4.0f);
    EXPECT_EQ(g.lrt, 160.0f);
    EXPECT_EQ(g.samplerIndex, 1u + 3 * 2 + 1); // clamp, mirror
}

TEST_F(TextureSetUp, SamplersAndTextureOff) {
    // A clamped, masked S whose clamp range differs from the mask needs the general sampler.
    rdp().setTile(0, 0, 2, 8, 0, 0, 0, 2, 0, 5, 0, 0);
    // S covers 16 texels against a mask of 32, so clamping and wrapping at the mask would give
    // different texels.
    rdp().setTileSize(0, 0, 0, 15 << 2, 7 << 2);
    setUp(0, copyMode);
    EXPECT_EQ(callTile(0).sampledWidth, 16);
    EXPECT_EQ(callTile(0).sampledHeight, 8); // no mask: clamped to the size
    EXPECT_EQ(gpuTile(0).cmt, 2u);           // clamp added without a mask
    EXPECT_EQ(gpuTile(0).samplerIndex, 0u);
    // With a palette the limit is half of TMEM.
    rdp().setTile(0, 2, 1, 33, 0, 0, 0, 0, 0, 6, 0, 0);
    rdp().setTileSize(0, 0, 0, 63 << 2, 63 << 2);
    // Bit 0x8000 of the high word turns the palette on, and the draw call tile keeps it in place,
    // unshifted.
    setUp(0, copyMode | 0x8000);
    EXPECT_EQ(callTile(0).tlut, 0x8000u);
    EXPECT_EQ(callTile(0).exceedsTMEM, 1);
    // With texturing off each tile samples its upper-left corner, clamped.
    setUp(0, copyMode, 0, 1, false);
    // With both corners equal and clamping added to a tile set to wrap, each coordinate ends on
    // the same texel.
    EXPECT_EQ(gpuTile(0).lrs, gpuTile(0).uls);
    EXPECT_EQ(gpuTile(0).lrt, gpuTile(0).ult);
    EXPECT_EQ(gpuTile(0).cms & 2, 2u);
}

TEST_F(TextureSetUp, PrimitivesWidenTheSampledArea) {
    rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    setUp(0, copyMode);
    ASSERT_EQ(state.drawCall.tileCount, 1u);
    // The upper-left corner is cut toward zero and the lower-right one rounded up: 1.5 gives 1,
    // -2.5 gives -2, and 10.2 gives 11. The rectangle is the union over both points.
    rdp().extendTileCoordinates(1.5f, -2.5f);
    rdp().extendTileCoordinates(10.2f, 3.0f);
    EXPECT_EQ(callTile(0).sampleRect, FixedRect(1, -2, 11, 3));
}

// A draw call refers to its loads by a first index and a count into a running list. The range
// grows while the call is pending, and the flush starts the next range where the last one ended.
TEST_F(TextureSetUp, LoadRangesAccumulateUntilTheFlush) {
    openPair();
    rdp().setTextureImage(0, 2, 64, 0x2000);
    rdp().loadBlock(7, 0, 0, 63, 0);
    rdp().loadBlock(7, 0, 0, 63, 0);
    drawTriangles(1);
    EXPECT_EQ(state.drawCall.loadIndex, 0u);
    EXPECT_EQ(state.drawCall.loadCount, 2u);
    rdp().loadBlock(7, 0, 0, 63, 0);
    state.applyChangedAttributes(); // a second set-up before the flush adds to the range
    EXPECT_EQ(state.drawCall.loadCount, 3u);
    EXPECT_EQ(state.drawCall.loadIndex, 0u);
    rdp().loadBlock(7, 0, 0, 63, 0);
    // Closes the first call with loads 0 to 2, then takes the newest load as a range of its own,
    // from 3.
    drawTriangles(1);
    EXPECT_EQ(lastDrawCall(workload()).loadCount, 3u);
    EXPECT_EQ(state.drawCall.loadIndex, 3u);
    EXPECT_EQ(state.drawCall.loadCount, 1u);
}

// Closing a pair hands it the operations, discards and display list position gathered so far and
// empties the pending operations.
TEST_F(StateTest, SubmittingClosesOnlyAnOpenPair) {
    state.submitFramebufferPair(5);
    EXPECT_EQ(workload().closedPairCount, 0u);
    openPair();
    Lumara::FramebufferOperation operation;
    operation.kind = Lumara::FramebufferOperation::CreateTileCopy;
    state.pendingFramebufferOperations.push_back(operation);
    state.pendingDiscards.push_back(0x4000);
    EXPECT_TRUE(state.hasPendingFramebufferOperations());
    state.displayListAddress = 0x123450;
    state.displayListCounter = 9;
    // Cleared so that the check further down can only pass if the submission sets it.
    rdp().colorImageChanged = false;
    state.submitFramebufferPair(Lumara::FramebufferPair::AllDisplayListsProcessed);
    const Lumara::FramebufferPair& pair = workload().framebufferPairs[0];
    EXPECT_EQ(pair.flushReason, 5u);
    EXPECT_EQ(pair.startOperations.size(), 1u);
    EXPECT_EQ(pair.discardedFramebuffers, std::vector<uint32_t>{0x4000});
    EXPECT_EQ(pair.displayListAddress, 0x123450u);
    EXPECT_EQ(pair.displayListCounter, 9u);
    EXPECT_FALSE(state.hasPendingFramebufferOperations());
    EXPECT_TRUE(rdp().colorImageChanged); // the next primitive opens a pair
    EXPECT_EQ(workload().closedPairCount, 1u);
    // The pair is already closed, so a second reason must neither replace the first nor raise the
    // count.
    state.submitFramebufferPair(1);
    EXPECT_EQ(pair.flushReason, 5u);
    EXPECT_EQ(workload().closedPairCount, 1u);
}

TEST_F(StateTest, InterruptsReturnStackAndFrameSettings) {
    // Two bits are set beforehand to show that interrupts are added with OR: 0x0C | 0x20 = 0x2C,
    // then | 0x01 = 0x2D. Each one calls the check callback once.
    miInterrupt = 0x0C;
    state.dpInterrupt();
    EXPECT_EQ(miInterrupt, 0x2Cu);
    state.spInterrupt();
    EXPECT_EQ(miInterrupt, 0x2Du);
    EXPECT_EQ(interruptChecks, 2u);

    EXPECT_EQ(state.popReturnAddress(), nullptr);
    // Made-up addresses, only compared here and never dereferenced.
    auto* a = reinterpret_cast<Lumara::DisplayList*>(0x10);
    auto* b = reinterpret_cast<Lumara::DisplayList*>(0x20);
    state.pushReturnAddress(a);
    state.pushReturnAddress(b);
    EXPECT_EQ(state.popReturnAddress(), b);
    EXPECT_EQ(state.popReturnAddress(), a);
    EXPECT_EQ(state.popReturnAddress(), nullptr);

    EXPECT_EQ(state.texcoordWrap.s, 8092.0f);
    // The arguments are in quarter units: -4 gives -1.0 and 8 gives 2.0.
    state.setTexcoordWrap(-4, 8);
    EXPECT_EQ(state.texcoordWrap.s, -1.0f);
    EXPECT_EQ(state.texcoordWrap.t, 2.0f);
    // Each setting differs from its reset value, so resetExtendedState has to write it for the
    // checks to pass.
    state.setRefreshRate(30);
    state.setRenderToRAM(1);
    state.setResolutionScale(2.0f);
    state.setExtendedRDRAMAddressing(true);
    state.resetExtendedState();
    EXPECT_EQ(state.texcoordWrap.t, 8092.0f);
    EXPECT_EQ(state.refreshRate, 0xFFFF);
    EXPECT_EQ(state.renderToRAMOverride, 0xFF);
    EXPECT_EQ(state.resolutionScale, 1.0f);
    EXPECT_FALSE(state.extendedRDRAMAddressing);
}

TEST_F(StateTest, BackgroundDrawCallsAreGrouped) {
    openPair();
    drawTriangles(2);
    state.beginDrawCallGroup(0xBEEF); // closes the call before the group
    rdp().setFillColor(1);
    // The first two triangles became call 0 when the group began, so the group starts at call 1.
    // The new fill colour then splits its four triangles into two calls.
    drawTriangles(2);
    rdp().setFillColor(2);
    drawTriangles(2);
    // The last call is still pending here and must be closed before the group is counted, or the
    // count would be 1.
    state.endDrawCallGroup();
    ASSERT_EQ(workload().drawCallGroups.size(), 1u);
    const Lumara::DrawCallGroup& group = workload().drawCallGroups[0];
    EXPECT_EQ(group.pairIndex, 0u);
    EXPECT_EQ(group.projectionIndex, 0u);
    EXPECT_EQ(group.drawCallIndex, 1u);
    EXPECT_EQ(group.drawCallCount, 2u);
    EXPECT_EQ(group.key, 0xBEEFu);
    EXPECT_EQ(state.groupKey, 0u);
    // A group that drew nothing leaves no record.
    state.beginDrawCallGroup(7);
    state.endDrawCallGroup();
    EXPECT_EQ(workload().drawCallGroups.size(), 1u);
}

// Guards the closed-pair count when a slot is reused: the empty pair was closed once, but its slot
// must count as open until the pair with the triangles closes.
TEST_F(StateTest, AnEmptyClosedPairReusedForTheNextImagesIsOpenAgain) {
    rdp().setColorImage(0, 2, 320, 0x1000);
    rdp().checkFramebufferPair();
    // Nothing drawn: the next image change closes it, and the next pair reuses its slot.
    rdp().setColorImage(0, 2, 320, 0x2000);
    rdp().checkFramebufferPair();
    EXPECT_EQ(workload().pairCount, 1u);
    EXPECT_EQ(workload().closedPairCount, 0u);
    state.currentFramebufferPair().addProjection(0, Lumara::Projection::Rectangle);
    drawTriangles(2);
    rdp().setColorImage(0, 2, 320, 0x3000);
    // Also flushes the pending triangles into the old pair before closing it. Slot 0 is read by
    // number below because the current pair is now a new one.
    rdp().checkFramebufferPair();
    EXPECT_EQ(workload().framebufferPairs[0].flushReason, Lumara::FramebufferPair::ColorImageChanged);
    EXPECT_EQ(workload().framebufferPairs[0].drawCallCount, 1u);
    EXPECT_EQ(workload().closedPairCount, 1u);
}

} // namespace state_test
