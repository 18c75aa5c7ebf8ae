// The end of a frame: the workload handed to the ring with its refresh rate and screen size, pending
// framebuffer operations, the shader description's flags word (with the sample count's level) and
// blender classes, tile checks with their messages, index starts, materials, and the frame's extended
// settings restored.
#include "tests/lumara_dl/state_fixture.h"

#include "lumara/dl/draw_attribute_names.h"
#include "lumara/dl/shader_flags.h"
#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/shader_cache.h"
#include "tests/support/recording_device.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace full_sync_test {

using lumara_test::StateTest;
using Lumara::DrawCall;
using Lumara::Workload;

// Drives a renderer state through its full sync and checks what arrives in the workload slot and
// what is reset in the state for the next frame. Tests build a frame with the fixture's helpers or
// by writing straight into the current workload, call fullSync, then read the slot just behind the
// write cursor. That call moves the cursor, so anything meant for a frame has to be in place
// before it. The flags word and the blender classes are also checked directly, through free
// functions fed with hand-made draw calls and mode words. Two later tests attach a shader cache
// and a recording device, whose lifetimes must be kept in step with the state that points at them.
constexpr uint32_t oneCycle = 0u << 20, twoCycle = 1u << 20, copyMode = 2u << 20, fillMode = 3u << 20;
// Bit 14 of the low other-mode word. The cycle types above sit in bits 20 and 21 of the high word,
// so the two kinds of constant go into different operands.
constexpr uint32_t forceBlend = 1u << 14;

// Places a value in the 64-bit combine mode, where word 0 is the low half and word 1 the high
// half. For example combineField(0, 5, 2) is 2 << 5 = 0x40, which ends up in combineL.
uint64_t combineField(uint32_t word, uint32_t low, uint64_t value) {
    return value << (32 * word + low);
}

// Blender fields of the low other-mode word: first cycle P, A, M, B, then the second.
uint32_t blender(uint32_t p0, uint32_t a0, uint32_t m0, uint32_t b0, uint32_t p1 = 0, uint32_t a1 = 0,
                 uint32_t m1 = 0, uint32_t b1 = 0) {
    // Each field is two bits wide and the two cycles interleave, so a first-cycle field sits two
    // bits above its second-cycle twin. blender(0, 0, 1, 1) is 1 << 22 | 1 << 18 = 0x00440000. The
    // low 16 bits stay free for flags such as forceBlend to be ORed in.
    return p0 << 30 | a0 << 26 | m0 << 22 | b0 << 18 | p1 << 28 | a1 << 24 | m1 << 20 | b1 << 16;
}

// The horizontal span is 0x2EC - 0x6C = 640, and a scale of 0x200 / 0x400 = 0.5 makes it 320
// pixels. The vertical span is 0x1FF - 0x25 = 474 half-lines, or 237 lines at scale 1.0, which the
// first test expects to be reported as 240.
Lumara::VI shown320x240() {
    Lumara::VI vi;
    vi.status = 2;
    vi.origin = 0x1280;
    vi.width = 320;
    vi.hStart = 0x006C02EC;
    vi.vStart = 0x002501FF;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

class FullSyncTest : public StateTest {
protected:
    // Frames stay out of RDRAM unless a test turns this back on or overrides it for one frame.
    FullSyncTest() { emulator.renderToRAM = false; }

    // The slot the last full sync handed over.
    Workload& handedOver() { return queue.workloads()[queue.previousWriteCursor()]; }

    // All three indices count from 0. Projection 0 is the one openPair leaves behind, so the first
    // openProjection after it makes projection 1.
    const DrawCall& drawCallOf(Workload& w, uint32_t pair, uint32_t projection, uint32_t call) {
        return w.framebufferPairs[pair].projections[projection].drawCalls[call];
    }

    // Closes the pending draw call into the current projection first.
    void openProjection(uint32_t type) {
        // Without this, triangles drawn before the call would still be pending when the new
        // projection becomes the current one, and would be counted under the wrong type.
        state.flush();
        state.currentFramebufferPair().addProjection(0, type);
    }
};

TEST_F(FullSyncTest, FrameWithoutDrawCallsStillHandsOffAWorkload) {
    state.viHistory.pushVI(shown320x240(), 320);
    // A steady interval of 2 at 60 per second gives the 30 expected below.
    for (int i = 0; i < 3; i++) state.viHistory.pushInterval(2);
    state.frameCounter = 7;
    state.fullSync();
    // The cursor started at slot 0, so handedOver reads slot 0 from here on, until the next full
    // sync.
    EXPECT_EQ(queue.writeCursor(), 1u);
    Workload& w = handedOver();
    EXPECT_EQ(w.id, 1u);
    EXPECT_EQ(w.presentId, 0u);
    EXPECT_EQ(w.repeat, 0u);
    EXPECT_EQ(w.gameRefreshRate, 30u);
    EXPECT_EQ(w.nativeWidth, 320u);
    EXPECT_EQ(w.nativeHeight, 240u);
    EXPECT_EQ(w.pairCount, 0u);
    EXPECT_EQ(state.lastWorkloadCursor, 0u);
    // The next slot starts empty with the frame number, which then grows.
    EXPECT_EQ(queue.writeSlot().submissionFrame, 7u);
    EXPECT_EQ(state.frameCounter, 8u);
    // Nothing at all was recorded since the last sync, and still a slot is used and the id grows.
    state.fullSync();
    EXPECT_EQ(queue.writeCursor(), 2u);
    EXPECT_EQ(handedOver().id, 2u);
}

// A declared rate wins over the measurement, even when it is 0, and 0xFFFF means none was
// declared. Measuring divides 60 by a steady interval, so 2 gives 30 and 1 gives 60, while uneven
// or zero intervals give 0.
TEST_F(FullSyncTest, RefreshRateIsDeclaredOrMeasured) {
    const struct {
        uint16_t declared;
        uint32_t intervals[3];
        uint32_t rate;
    } cases[] = {
        {0xFFFF, {2, 2, 2}, 30}, {0xFFFF, {1, 1, 1}, 60}, {0xFFFF, {2, 3, 2}, 0},
        {0xFFFF, {0, 0, 0}, 0},  {20, {2, 2, 2}, 20},     {0, {1, 1, 1}, 0},
    };
    for (const auto& c : cases) {
        // The history carries over from case to case. The second case gets 60 right after the
        // first pushed only twos, so three new intervals are enough to displace the old ones.
        for (uint32_t interval : c.intervals) state.viHistory.pushInterval(interval);
        state.setRefreshRate(c.declared);
        state.fullSync();
        EXPECT_EQ(handedOver().gameRefreshRate, c.rate) << c.declared << " " << c.intervals[1];
        // A declaration lasts for one frame, which is why each case sets its own again.
        EXPECT_EQ(state.refreshRate, 0xFFFF);
    }
}

TEST_F(FullSyncTest, PendingOperationsWithoutAPairCreateOne) {
    rdp().setColorImage(0, 2, 320, 0x1000);
    rdp().setDepthImage(0x8000);
    // No draw call follows, so this discard has no pair to belong to until the full sync makes one
    // from the colour and depth images set above.
    state.pendingDiscards.push_back(0x4000);
    state.fullSync();
    Workload& w = handedOver();
    ASSERT_EQ(w.pairCount, 1u);
    EXPECT_EQ(w.framebufferPairs[0].colorImage.address, 0x1000u);
    EXPECT_EQ(w.framebufferPairs[0].colorImage.width, 320u);
    EXPECT_EQ(w.framebufferPairs[0].depthImageAddress, 0x8000u);
    EXPECT_EQ(w.framebufferPairs[0].discardedFramebuffers, std::vector<uint32_t>{0x4000});
    EXPECT_FALSE(state.hasPendingFramebufferOperations());
}

TEST_F(FullSyncTest, PerFrameSettingsReachTheWorkloadAndAreRestored) {
    state.setRefreshRate(30);
    state.setRenderToRAM(1);
    state.setResolutionScale(2.0f);
    // The workload holds a quarter of each argument: -4 arrives as -1.0 and 8 as 2.0.
    state.setTexcoordWrap(-4, 8);
    state.setExtendedRDRAMAddressing(true);
    state.markerRegionOpen = true;
    rdp().setExtendedFlag3(true);
    state.rsp->markerType = 2;
    state.fullSync();
    // The slot keeps the frame's values although the state has been reset by now, so they must be
    // copied out before the reset.
    Workload& w = handedOver();
    EXPECT_EQ(w.resolutionScale, 2.0f);
    EXPECT_EQ(w.extendedState.texcoordWrap[0], -1.0f);
    EXPECT_EQ(w.extendedState.texcoordWrap[1], 2.0f);
    EXPECT_EQ(state.refreshRate, 0xFFFF);
    // 0xFF stands for no override, which leaves the choice to the emulator configuration.
    EXPECT_EQ(state.renderToRAMOverride, 0xFF);
    EXPECT_EQ(state.resolutionScale, 1.0f);
    EXPECT_EQ(state.texcoordWrap.s, 8092.0f);
    EXPECT_EQ(state.texcoordWrap.t, 8092.0f);
    EXPECT_FALSE(state.extendedRDRAMAddressing);
    EXPECT_FALSE(state.markerRegionOpen);
    EXPECT_EQ(rdp().extendedFlags, 0u);
    EXPECT_EQ(state.rsp->markerType, 0u);
    // Every full sync arms the write check for the next list, whether the frame reaches RDRAM or not.
    state.framebufferWriteCheck = false;
    // Has to be set again, because the full sync above already dropped the override.
    state.setRenderToRAM(1);
    state.fullSync();
    EXPECT_TRUE(state.framebufferWriteCheck);
    state.framebufferWriteCheck = false;
    state.fullSync(); // the emulator configuration says no
    EXPECT_TRUE(state.framebufferWriteCheck);
}

TEST_F(FullSyncTest, FlagsWordBitsByProjectionAndMode) {
    // With three-point filtering on, bit 4 stays clear unless the draw's own filter mode sets it.
    // The next test turns the setting off and expects the bit.
    user.threePointFiltering = true;
    user.upscale2D = Lumara::UserConfiguration::Upscale2D::Original;
    const struct {
        const char* what;
        uint32_t projection;
        uint64_t combine;
        uint32_t high;
        uint32_t extendedFlags;
        uint32_t geometryMode;
        bool noN;
        uint32_t flags;
    } cases[] = {
        // bit 1 noN, 2 cull, 3 smooth, 27 upscale for every non-rectangle
        {"perspective, cull and smooth", 1, 0, oneCycle, 0, 0x3200, true, 1u << 1 | 1u << 2 | 1u << 3 | 1u << 27},
        {"orthographic, flat without noN", 2, 0, oneCycle, 0, 0, false, 1u << 27},
        // rectangles: bits 0, 1, 3; no upscale in Original without the rectangle's own flag
        {"rectangle", 3, 0, oneCycle, 0, 0x3200, false, 1u << 0 | 1u << 1 | 1u << 3},
        {"rectangle asking to upscale", 3, 0, oneCycle, 1, 0, false, 1u << 0 | 1u << 1 | 1u << 3 | 1u << 27},
        {"raster triangle", 4, 0, oneCycle, 0, 0, false, 1u << 1 | 1u << 3 | 1u << 27},
        // bit 4: linear when the draw asks for it, or for bilinear filtering with mode 1
        {"filter mode 2", 4, 0, oneCycle, 2 << 1, 0, false, 1u << 1 | 1u << 3 | 1u << 4 | 1u << 27},
        {"filter mode 1, bilinear", 4, 0, oneCycle | 2u << 12, 1 << 1, 0, false,
         1u << 1 | 1u << 3 | 1u << 4 | 1u << 27},
        {"filter mode 1, point", 4, 0, oneCycle, 1 << 1, 0, false, 1u << 1 | 1u << 3 | 1u << 27},
        // bits 17 and 18: a one-cycle TEXEL1 is texel 1
        {"one cycle TEXEL1 only", 4, combineField(0, 5, 2), oneCycle, 0, 0, false,
         1u << 1 | 1u << 3 | 1u << 18 | 1u << 27},
        {"one cycle TEXEL0", 4, combineField(0, 5, 1), oneCycle, 0, 0, false,
         1u << 1 | 1u << 3 | 1u << 17 | 1u << 27},
        {"two cycles TEXEL0 in the second cycle", 4, combineField(0, 5, 1), twoCycle, 0, 0, false,
         1u << 1 | 1u << 3 | 1u << 18 | 1u << 27},
        // bit 28: texture LOD only with the enhancement or the draw's flag 3
        {"texture LOD without scaling", 4, 0, oneCycle | 1u << 16, 0, 0, false, 1u << 1 | 1u << 3 | 1u << 27},
        {"texture LOD with flag 3", 4, 0, oneCycle | 1u << 16, 8, 0, false,
         1u << 1 | 1u << 3 | 1u << 27 | 1u << 28},
    };
    for (const auto& c : cases) {
        DrawCall call;
        // The table keeps both combine words in one 64-bit value; this splits it back into the
        // halves the draw call stores.
        call.combineL = static_cast<uint32_t>(c.combine);
        call.combineH = static_cast<uint32_t>(c.combine >> 32);
        call.otherModeH = c.high;
        call.extendedFlags = c.extendedFlags;
        call.geometryMode = c.geometryMode;
        // The masks tell which geometry mode bits mean culling and smooth shading, since these
        // differ between microcodes. A mode of 0x3200 hits both masks, and a mode of 0 hits
        // neither.
        call.cullMask = 0x3000;
        call.shadingSmoothMask = 0x200;
        call.noNearClipping = c.noN;
        // One texel per pixel, in steps of 1/1024.
        call.dsdx = call.dtdy = 1 << 10;
        Lumara::ShaderFlagInputs inputs;
        inputs.projectionType = c.projection;
        inputs.user = &user;
        inputs.enhancement = &enhancement;
        // The last argument fills bits 5 and 6. It is 0 here, and the next test passes 2 to see it
        // arrive.
        EXPECT_EQ(Lumara::shaderFlags(call, inputs, 0), c.flags) << c.what;
    }
}

TEST_F(FullSyncTest, FlagsWordTakesSettingsAndTiles) {
    DrawCall call;
    call.otherModeH = oneCycle | 1u << 16;
    Lumara::ShaderFlagInputs inputs;
    inputs.projectionType = Lumara::Projection::Rectangle;
    inputs.user = &user;
    inputs.enhancement = &enhancement;
    inputs.hdr = true;
    inputs.multisamplingLevel = 3;
    user.threePointFiltering = false;
    user.upscale2D = Lumara::UserConfiguration::Upscale2D::All;
    enhancement.scaleLOD = true;
    // Bits 0, 1 and 3 come from the rectangle, 4 from filtering without three points, 5 and 6 from
    // the argument 2, 27 from upscaling all 2D, 28 from LOD scaling together with the texture LOD
    // mode, 29 from HDR, and 30 and 31 from level 3.
    EXPECT_EQ(Lumara::shaderFlags(call, inputs, 2),
              1u << 0 | 1u << 1 | 1u << 3 | 1u << 4 | 2u << 5 | 1u << 27 | 1u << 28 | 1u << 29 | 3u << 30);
    // ScaledOnly upscales a rectangle that does not step one texel per pixel.
    user.upscale2D = Lumara::UserConfiguration::Upscale2D::ScaledOnly;
    call.dsdx = 2 << 10;
    call.dtdy = 1 << 10;
    EXPECT_NE(Lumara::shaderFlags(call, inputs, 0) & 1u << 27, 0u);
    // Both steps are now one texel per pixel, so the rectangle counts as unscaled and loses bit
    // 27.
    call.dsdx = 1 << 10;
    EXPECT_EQ(Lumara::shaderFlags(call, inputs, 0) & 1u << 27, 0u);

    // Two tiles: clamp modes in 9-16, sampler indices in 19-26; texture LOD with differing levels
    // sets bit 7 and leaves them 0; a tile that can sample past TMEM sets bit 8.
    Lumara::RDPTile tiles[2] = {};
    tiles[0].cms = 2;
    tiles[0].cmt = 1;
    tiles[0].samplerIndex = 5;
    tiles[1].cms = 3;
    tiles[1].cmt = 0;
    tiles[1].samplerIndex = 9;
    Lumara::DrawCallTile callTiles[2] = {};
    callTiles[1].exceedsTMEM = 1;
    // The inputs only point at these local arrays, so the edits to tiles and callTiles further
    // down take effect in the next call without being assigned again.
    inputs.rdpTiles = tiles;
    inputs.callTiles = callTiles;
    inputs.projectionType = Lumara::Projection::Triangle;
    inputs.hdr = false;
    inputs.multisamplingLevel = 0;
    call.tileCount = 2;
    call.otherModeH = twoCycle;
    // Covers bits 7 to 16 and 19 to 26, the ones that depend on tiles, and hides the projection,
    // texel and settings bits tested above.
    const uint32_t mask = 0x3FFu << 7 | 0xFFu << 19;
    // Tile 0 puts cms 2 at bit 9 and cmt 1 at bit 11; tile 1 puts cms 3 at bit 13 and cmt 0 at bit
    // 15. The samplers 5 and 9 go to bits 19 and 23, four bits each. Bit 8 is set although only
    // the second tile exceeds TMEM.
    EXPECT_EQ(Lumara::shaderFlags(call, inputs, 0) & mask, 1u << 8 | 2u << 9 | 1u << 11 | 3u << 13 | 0u << 15 |
                                                              5u << 19 | 9u << 23);
    call.otherModeH = twoCycle | 1u << 16;
    EXPECT_EQ(Lumara::shaderFlags(call, inputs, 0) & mask, 1u << 7 | 1u << 8);
    // With equal levels, texture LOD no longer needs bit 7, and the clamp modes and sampler index
    // go back into the word even though the LOD mode is still on.
    tiles[1] = tiles[0];
    EXPECT_EQ(Lumara::shaderFlags(call, inputs, 0) & mask, 1u << 8 | 2u << 9 | 1u << 11 | 2u << 13 | 1u << 15 |
                                                              5u << 19 | 5u << 23);
    // With a single tile the second tile's fields are still filled. Both tiles are equal here, so
    // the result does not tell which one they were taken from.
    call.tileCount = 1;
    call.otherModeH = twoCycle;
    callTiles[1].exceedsTMEM = 0;
    EXPECT_EQ(Lumara::shaderFlags(call, inputs, 0) & mask, 2u << 9 | 1u << 11 | 2u << 13 | 1u << 15 | 5u << 19 |
                                                              5u << 23);
}

// The same inputs change class with the mode. blender(0, 0, 1, 1) is fast in one cycle without
// force blend, since no blending cycle counts, and loses the fast path once force blend or a
// second cycle makes its memory alpha matter. In this table a nonzero special code goes with no
// fast path.
TEST_F(FullSyncTest, BlenderClasses) {
    const struct {
        const char* what;
        uint32_t low;
        uint32_t high;
        bool fastPath;
        uint32_t specialCode;
    } cases[] = {
        {"one cycle without force blend has no blending cycle", blender(0, 0, 1, 1), oneCycle, true, 0},
        {"one cycle, force blend, pixel over memory with memory alpha", blender(0, 0, 1, 1) | forceBlend, oneCycle,
         false, 0},
        {"one cycle, force blend, standard alpha blend", blender(0, 0, 1, 0) | forceBlend, oneCycle, true, 0},
        {"copy and fill have none", blender(0, 0, 1, 1) | forceBlend, copyMode, true, 0},
        {"fill", blender(1, 0, 1, 1) | forceBlend, fillMode, true, 0},
        {"two cycles without force blend: one cycle counted", blender(0, 0, 1, 1), twoCycle, false, 0},
        {"two cycles, special 1", blender(0, 0, 1, 0, 0, 0, 1, 0) | forceBlend, twoCycle, false, 1},
        {"two cycles, special 2", blender(2, 1, 1, 0, 0, 2, 1, 0) | forceBlend, twoCycle, false, 2},
        {"two cycles, first reads memory standardly", blender(1, 0, 0, 0, 0, 0, 0, 0) | forceBlend, twoCycle, false,
         0},
        {"two cycles, simple both", blender(0, 3, 0, 0, 0, 3, 0, 0) | forceBlend, twoCycle, true, 0},
    };
    for (const auto& c : cases) {
        const Lumara::BlenderClass result = Lumara::classifyBlender(c.low, c.high);
        EXPECT_EQ(result.fastPath, c.fastPath) << c.what;
        EXPECT_EQ(result.specialCode, c.specialCode) << c.what;
    }
}

TEST_F(FullSyncTest, TheSampleCountSetsTheLevelEveryDrawCallsFlagsCarry) {
    // As the application changes the anti-aliasing: counts of 1, 2, 4 and 8 samples are levels 0 to 3;
    // any other count keeps the level before it.
    const struct {
        uint32_t samples, level;
    } cases[] = {{2, 1}, {8, 3}, {3, 3}, {1, 0}, {16, 0}, {4, 2}, {0, 2}};
    // The order of the cases matters, since a count that is not supported shows the level left by
    // the case before it: 3 after 8 stays at 3, 16 after 1 stays at 0, and 0 after 4 stays at 2.
    for (const auto& c : cases) {
        state.updateMultisampling(c.samples, nullptr, nullptr);
        EXPECT_EQ(state.multisamplingLevel, c.level) << c.samples << " samples";
        openPair();
        drawTriangles(1);
        state.fullSync();
        // The level takes the top two bits of the word, so the shift leaves nothing else to mask
        // off.
        EXPECT_EQ(drawCallOf(handedOver(), 0, 0, 0).shaderDescription.flags >> 30, c.level)
            << c.samples << " samples";
    }
}

TEST_F(FullSyncTest, DrawCallsGetIndexStartsDescriptionsAndMaterials) {
    user.developerMode = true;
    openPair();
    rdp().setOtherMode(oneCycle, blender(0, 0, 1, 1) | forceBlend | 3u << 10); // decal, memory blend
    drawTriangles(2);
    openProjection(Lumara::Projection::Perspective);
    rdp().setOtherMode(oneCycle, 0x30); // depth compare and update, no blending cycle
    drawTriangles(3);
    openProjection(Lumara::Projection::Rectangle);
    rdp().setOtherMode(oneCycle, 0);
    drawTriangles(1);
    state.materialOverrideEnabled = true;
    // Set only after the perspective draw call was closed by openProjection. That call still gets
    // 0.25 below, so the override is applied at the full sync and not when a draw call closes.
    state.materialOverrideValue = 0.25f;
    state.flush();
    workload().rspIndexCount = 6;
    // A size in bytes: 40 bytes of four-byte indices put the first raw index at 10.
    workload().rasterIndexSize = 40;
    state.fullSync();

    Workload& w = handedOver();
    const DrawCall& rect = drawCallOf(w, 0, 0, 0);
    const DrawCall& rsp = drawCallOf(w, 0, 1, 0);
    const DrawCall& flat = drawCallOf(w, 0, 2, 0);
    EXPECT_EQ(rect.rawFaceIndexStart, 10u);
    // The first draw call's two triangles take six raw indices, so the third starts at 10 + 6 =
    // 16. The perspective call between them does not move this count; it starts at rspIndexCount
    // instead.
    EXPECT_EQ(flat.rawFaceIndexStart, 16u);
    EXPECT_EQ(rsp.faceIndexStart, 6u);
    EXPECT_TRUE(rect.presetFlag);
    EXPECT_EQ(rect.shaderDescription.omL, blender(0, 0, 1, 1) | forceBlend | 3u << 10);
    EXPECT_EQ(w.shaderDescriptions.size(), 3u);
    EXPECT_EQ(w.rdpParams.size(), 3u);
    // Asserted rather than expected, as are other sizes here, so that a short vector ends the test
    // before an element is read from it.
    ASSERT_EQ(w.materials.size(), 3u);

    // Material defaults, then the decal biases and the no-depth self light.
    const Lumara::MaterialAttributes& m = rsp.material;
    EXPECT_EQ(m.rspLightDiffuseMix, 0.25f);
    EXPECT_EQ(m.uvDetailScale, 1.0f);
    EXPECT_EQ(m.reflectionFresnelFactor, 1.0f);
    EXPECT_EQ(m.specularColor[0], 0.5f);
    EXPECT_EQ(m.specularColor[2], 0.5f);
    EXPECT_EQ(m.specularExponent, 5.0f);
    EXPECT_EQ(m.solidAlphaMultiplier, 1.0f);
    EXPECT_EQ(m.shadowAlphaMultiplier, 1.0f);
    EXPECT_EQ(m.shadowRayBias, 1.0f);
    EXPECT_EQ(m.lightGroupMaskBits, 0xFFFFFFFFu);
    EXPECT_EQ(m.selfLight[0], 0.0f);
    // Comes from the decal depth mode, the 3 << 10 in this call's other mode.
    EXPECT_EQ(rect.material.depthDecalBias, 0.02f);
    EXPECT_EQ(rect.material.depthOrderBias, 0.02f);
    // This call has a low mode word of 0, so it neither compares nor updates depth. It is lit by
    // itself and left out of all light groups.
    EXPECT_EQ(flat.material.selfLight[1], 1.0f);
    EXPECT_EQ(flat.material.lightGroupMaskBits, 0u);

    // Only the memory blend in one cycle with force blend has no fast path.
    ASSERT_EQ(w.warnings.size(), 1u);
    EXPECT_EQ(w.warnings[0].kind, Workload::Warning::BlenderWithoutFastPath);
    EXPECT_EQ(w.warnings[0].message, "Unable to provide a fast rendering path for blender with non-standard "
                                     "behavior. The render mode might not be intentional.");
    EXPECT_EQ(w.warnings[0].position[1], 0.0f);
}

TEST_F(FullSyncTest, DrawCallsButFillsAskTheShaderCacheOnce) {
    std::mutex mutex;
    std::vector<Lumara::ShaderDescription> built;
    // The callback runs on the cache's side while this thread goes on, hence the lock around the
    // vector. The null shader it returns is enough, as the wait below only looks at how many
    // builds were counted.
    Lumara::ShaderCache cache(1, 1, [&](const Lumara::ShaderDescription& description) {
        std::lock_guard lock(mutex);
        built.push_back(description);
        return std::unique_ptr<Lumara::RasterShader>();
    });
    // The state only holds a pointer to this local cache. It is cleared before the test ends,
    // because the cache is destroyed before the fixture is.
    state.ext.shaderCache = &cache;
    openPair();
    rdp().setOtherMode(oneCycle, 0x30);
    drawTriangles(1);
    // A fill needs no shader, so this draw call must add nothing to the built list.
    rdp().setOtherMode(fillMode, 0);
    drawTriangles(1);
    openProjection(Lumara::Projection::Rectangle);
    rdp().setOtherMode(oneCycle, 0x30);
    drawTriangles(2);
    state.fullSync();
    state.fullSync(); // an empty frame asks for nothing
    // The queue is first in, first out: once a last request of our own is built, so is every
    // request the frames made.
    const Lumara::ShaderDescription last{1, 2, 3, 4, 5};
    cache.submit(last);
    while (cache.compiledCount() < 2) std::this_thread::yield();
    // Has to come before the vector is read, since the checks below take no lock.
    cache.discardPendingAndWait();
    state.ext.shaderCache = nullptr;

    // The second, empty full sync moved the cursor on, so handedOver would return the frame
    // without draw calls.
    const DrawCall& first = drawCallOf(queue.workloads()[0], 0, 0, 0);
    const DrawCall& again = drawCallOf(queue.workloads()[0], 0, 1, 0);
    ASSERT_EQ(first.shaderDescription, again.shaderDescription);
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(built[0], first.shaderDescription);
    EXPECT_EQ(built[1], last);
}

// Scene lights come first, from enabled presets and their enabled lights only; then the draw call
// whose key a draw-call preset matches takes its material preset and that preset's lights.
TEST_F(FullSyncTest, PresetsGiveSceneLightsAndMatchedMaterials) {
    openPair();
    rdp().setOtherMode(oneCycle, 0x30);
    drawTriangles(1);
    state.flush();

    Lumara::PresetLibraries& presets = state.presets;
    // Indexing the maps creates the entries with their defaults, and those are enabled: light a is
    // expected in the result without ever being switched on.
    auto& scene = presets.lights.presetMap["scene"].lights;
    scene["a"].description.position[0] = 1.0f;
    scene["b"].description.position[0] = 2.0f;
    scene["b"].enabled = false;
    presets.lights.presetMap["off"].enabled = false;
    presets.lights.presetMap["off"].lights["c"].description.position[0] = 3.0f;
    // No key is filled in, and a default preset matches the draw call.
    Lumara::PresetDrawCall& everything = presets.drawCalls.presetMap["everything"];
    everything.materialPresetName = "rough";
    Lumara::PresetMaterial& rough = presets.materials.presetMap["rough"];
    rough.description.roughnessFactor = 0.75f;
    rough.description.enabledAttributes = Lumara::MaterialAttribute::RoughnessFactor;
    rough.lightPresetName = "off";
    state.fullSync();

    Workload& w = handedOver();
    EXPECT_EQ(drawCallOf(w, 0, 0, 0).material.roughnessFactor, 0.75f);
    ASSERT_EQ(w.materials.size(), 1u);
    EXPECT_EQ(w.materials[0].roughnessFactor, 0.75f);
    // Three lights exist and two arrive. Light a comes from the scene pass and c through the
    // material preset, while b is disabled. Light c appears once, because its own preset is
    // disabled for the scene pass.
    ASSERT_EQ(w.lights.size(), 2u);
    EXPECT_EQ(w.lights[0].position[0], 1.0f);
    EXPECT_EQ(w.lights[1].position[0], 3.0f); // a material's named preset applies even when disabled
}

TEST_F(FullSyncTest, PerspectiveProjectionsGetTheirStrongestLightWhenPickingIsOn) {
    // A red light from above and the ambient light after it.
    state.rsp->lights[0] = {0xFF000000, 0xFF000000, 0x007F0000, 0};
    state.rsp->lights[1] = {0x10101000, 0x10101000, 0, 0};
    // Counts the directional lights only, so the ambient colour is read from the entry after them,
    // index 1.
    state.rsp->lightNumber = 1;
    const auto frame = [this] {
        openPair();
        openProjection(Lumara::Projection::Perspective);
        // The lights were written straight into the RSP state, so nothing else has told the
        // renderer that they changed.
        state.markAttributeChanged(Lumara::DrawAttribute::Lights);
        drawTriangles(1);
        openProjection(Lumara::Projection::Orthographic);
        drawTriangles(1);
        state.flush();
        state.fullSync();
    };
    frame();
    EXPECT_EQ(handedOver().framebufferPairs[0].projections[1].lightCount, 0u) << "picking is off by default";

    state.lightPickEnabled = true;
    frame();
    const Lumara::FramebufferPair& pair = handedOver().framebufferPairs[0];
    ASSERT_EQ(pair.projections[1].lightCount, 1u);
    const Lumara::LightRecord& light = pair.projections[1].lights[0];
    // Red 0xFF becomes 1.0 and is then scaled by 1.5. The direction's y byte 0x7F is normalised to
    // 1 and the light placed 25000 units out along it.
    EXPECT_FLOAT_EQ(light.diffuseColor[0], 1.5f);
    EXPECT_FLOAT_EQ(light.diffuseColor[1], 0.0f);
    EXPECT_FLOAT_EQ(light.position[1], 25000.0f);
    EXPECT_EQ(pair.projections[2].lightCount, 0u) << "orthographic";
}

TEST_F(FullSyncTest, TileChecksSettleTileCopiesAndReportInDeveloperMode) {
    user.developerMode = true;
    Workload& w = workload();
    // Tile 0: a tile copy of 16 x 16 that the draw samples 40 texels wide: back to TMEM.
    // Tile 1: a tile copy that serves all it samples: no longer past TMEM.
    // Tile 2: clamped both ways with reversed coordinates, unbounded and past TMEM.
    Lumara::DrawCallTile tiles[3] = {};
    Lumara::RDPTile gpu[3] = {};
    // Tiles are written into the workload by hand, without any draw call, so the scales a real
    // tile setup would fill in are set here.
    for (auto& g : gpu) g.shiftScaleS = g.shiftScaleT = 1.0f;
    for (auto& t : tiles) {
        t.valid = 1;
        t.tile.cms = t.tile.cmt = 2;
        t.tile.siz = 2;
        t.tile.line = 16;
    }
    tiles[0].fromTileCopy = 1;
    tiles[0].tileCopyWidth = tiles[0].tileCopyHeight = 16;
    // Tile corners carry two fraction bits, so 63 << 2 describes a tile 64 texels wide and high.
    tiles[0].tile.lrs = tiles[0].tile.lrt = 63 << 2;
    tiles[0].sampleRect = Lumara::FixedRect(0, 0, 40, 8);
    tiles[1] = tiles[0];
    tiles[1].exceedsTMEM = 1;
    // 12 x 16 fits inside the 16 x 16 copy, so the copy is kept, and the TMEM flag set just above
    // has to be cleared by the check.
    tiles[1].sampleRect = Lumara::FixedRect(0, 0, 12, 16);
    tiles[2].tile.uls = 8 << 2;
    tiles[2].tile.lrs = 4 << 2;
    tiles[2].tile.ult = 9 << 2;
    tiles[2].tile.lrt = 1 << 2;
    tiles[2].tile.cms = tiles[2].tile.cmt = 0; // wrap, but no mask: clamped
    tiles[2].exceedsTMEM = 1;
    tiles[2].sampledWidth = tiles[2].sampledHeight = 0xFFFF;
    tiles[2].sampleRect = Lumara::FixedRect(0, 0, 300, 300);
    // The two arrays run in parallel: entry n of one describes the same tile as entry n of the
    // other, so they must be the same length.
    w.drawCallTiles.assign(tiles, tiles + 3);
    w.rdpTiles.assign(gpu, gpu + 3);
    state.fullSync();

    Workload& done = handedOver();
    EXPECT_EQ(done.drawCallTiles[0].fromTileCopy, 0u);
    EXPECT_EQ(done.drawCallTiles[1].fromTileCopy, 1u);
    EXPECT_EQ(done.drawCallTiles[1].exceedsTMEM, 0u);
    // Reversed clamps leave one texel each way, which TMEM holds.
    EXPECT_EQ(done.drawCallTiles[2].sampledWidth, 0u);
    EXPECT_EQ(done.drawCallTiles[2].exceedsTMEM, 0u);
    EXPECT_EQ(done.gpuTiles.size(), 3u);
    std::vector<std::string> messages;
    for (const auto& warning : done.warnings) {
        EXPECT_EQ(warning.kind, Workload::Warning::TextureTile);
        messages.push_back(warning.message);
    }
    // The whole list is compared, so it also shows that tiles 0 and 1 report nothing.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Texture tile #2: The tile uses horizontal clamp, but the left coordinate is a higher "
                            "value than the right coordinate. Only one column of pixels can be used.",
                            "Texture tile #2: The tile uses vertical clamp, but the top coordinate is a higher "
                            "value than the bottom coordinate. Only one row of pixels can be used.",
                        }));
}

TEST_F(FullSyncTest, TileBigMaskPastTMEMIsReported) {
    user.developerMode = true;
    Workload& w = workload();
    Lumara::DrawCallTile tile{};
    tile.valid = 1;
    tile.tile.siz = 2;
    tile.tile.line = 16;
    tile.tile.masks = tile.tile.maskt = 8; // 256 x 256 texels of 16 bits
    tile.exceedsTMEM = 1;
    // 256 x 256 texels of two bytes are 131072 bytes, against the 4096 that TMEM holds.
    tile.sampledWidth = tile.sampledHeight = 256;
    tile.sampleRect = Lumara::FixedRect(0, 0, 255, 255);
    w.drawCallTiles.push_back(tile);
    w.rdpTiles.push_back(Lumara::RDPTile{});
    state.fullSync();
    ASSERT_EQ(handedOver().warnings.size(), 1u);
    EXPECT_EQ(handedOver().warnings[0].message,
              "Texture tile #0: The tile can sample more bytes than what TMEM can hold due to using a big mask or "
              "big clamp coordinates. Unable to provide a fast path for texture sampling.");
    EXPECT_EQ(handedOver().warnings[0].index, 0u);
    user.developerMode = false;
    // The full sync moved on to a new slot, so the same tile is added again. Only developer mode
    // differs now, and the warning must be gone.
    workload().drawCallTiles.push_back(tile);
    workload().rdpTiles.push_back(Lumara::RDPTile{});
    state.fullSync();
    EXPECT_TRUE(handedOver().warnings.empty());
}

TEST_F(FullSyncTest, RenderToRAMMarksBatchesWithoutGPUCopies) {
    emulator.renderToRAM = true;
    emulator.copyWithGPU = false;
    for (uint32_t address : {0x1000u, 0x2000u, 0x3000u}) {
        rdp().setColorImage(0, 2, 320, address);
        // Opens a pair for the colour image just set, so three addresses make three pairs.
        rdp().checkFramebufferPair();
        openProjection(Lumara::Projection::Rectangle);
        drawTriangles(2);
    }
    state.fullSync();
    Workload& w = handedOver();
    ASSERT_EQ(w.pairCount, 3u);
    // The first pair of the frame is left unmarked; both pairs after it are marked.
    EXPECT_FALSE(w.framebufferPairs[0].syncRequired);
    EXPECT_TRUE(w.framebufferPairs[1].syncRequired);
    EXPECT_TRUE(w.framebufferPairs[2].syncRequired);
    EXPECT_TRUE(state.framebufferWriteCheck);
}

// The device outlives the workload ring, whose slots keep the buffers it made.
struct RecordingGPU {
    // Declared first so that it is destroyed last, after the worker and the uploaders that were
    // given its address.
    ferrin_recording::RecordingDevice device;
    Lumara::RenderWorker worker{&device, "Framebuffer Graphics", ferrin::RenderCommandListType::DIRECT};
    Lumara::BufferUploader drawData{&device};
    Lumara::BufferUploader vertexData{&device};
};

// The order of the bases matters. They are destroyed in reverse, so the fixture with its ring goes
// before the device; swapping them would leave the slots' buffers without it.
class FullSyncUploadTest : protected RecordingGPU, public FullSyncTest {};

TEST_F(FullSyncUploadTest, DrawDataIsUploadedOnceForTheFrame) {
    // Starts from the services already in use, so the second setup keeps the queues and
    // configurations and only adds the GPU ones.
    Lumara::StateServices services = state.ext;
    services.framebufferGraphicsWorker = &worker;
    services.drawDataUploader = &drawData;
    services.vertexDataUploader = &vertexData;
    state.setup(services);
    openPair();
    drawTriangles(1);
    // Nine floats, three for each corner of the one triangle. After the upload the range's first
    // value has moved to 9, past what was sent.
    workload().positions.assign(9, 1.0f);
    state.fullSync();
    Workload& w = handedOver();
    EXPECT_TRUE(w.bufferPairs[0].destinationBuffer);  // positions
    EXPECT_TRUE(w.bufferPairs[13].destinationBuffer); // render parameters
    EXPECT_TRUE(w.bufferPairs[23].destinationBuffer); // world transforms
    EXPECT_EQ(w.uploadRanges[0].first, 9u);           // committed
    // One draw call, so one set of render parameters.
    EXPECT_EQ(w.uploadRanges[13].first, 1u);
    EXPECT_TRUE(device.journal.faults().empty());
}

} // namespace full_sync_test
