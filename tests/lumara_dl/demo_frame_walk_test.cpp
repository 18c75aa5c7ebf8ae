// The demo game's frame, built by the game's own list builder compiled for the host, with the part in
// the older encoding that the tests add, and the tests' two-dimensional part, walked by the
// display-list processor over the demo's rows of the project's signature file.
#include "tests/lumara_dl/demo_frame_state.h"

#include <gtest/gtest.h>

#include <cstddef>

#include <string>
#include <vector>

namespace lumara_test {
Lumara::GBIDatabase demo_signatures();
} // namespace lumara_test

namespace demo_frame_walk_test {

const Lumara::GBIDatabase& demoDatabase() {
    static const Lumara::GBIDatabase database = lumara_test::demo_signatures();
    return database;
}

class DemoFrameWalk : public testing::Test, protected lumara_test::DemoFrameState {
protected:
    DemoFrameWalk() : DemoFrameState(demoDatabase()) {
        processor.commandHook = recordMicrocode;
        processor.commandHookUser = reinterpret_cast<uint64_t>(this);
    }

    // The build each command ran under, once per change.
    static void recordMicrocode(uint64_t user, Lumara::State*, uint32_t, uint32_t, uint32_t) {
        auto* self = reinterpret_cast<DemoFrameWalk*>(user);
        const Lumara::GBIDescription* build = self->processor.gbiManager.identified;
        const std::string name = build == nullptr ? "" : build->name;
        if (self->builds.empty() || self->builds.back() != name) self->builds.push_back(name);
    }

    std::vector<std::string> builds;
};

// Screen positions by hand: the frame's orthographic projection holds 1/160 and 1/120 as the s15.16
// values 409 and 546 (/ 65536), its viewport maps x and y from [-1, 1] to 160 ± 160 and 120 ∓ 120, and
// z from [-1, 1] to 511/1024 ± 511/1024.
float orthoX(float x) {
    return 160.0f + x * 409.0f / 65536.0f * 160.0f;
}
float orthoY(float y) {
    return 120.0f - y * 546.0f / 65536.0f * 120.0f;
}
constexpr float viewportZ = 511.0f / 1024.0f;

struct Point {
    float x, y, z;
};

// The six shaded vertices; the textured triangle's, pushed (80, -70) away; with the older part, the
// quad's, 32 ahead of the eye: x' = 0.75 x / 32, y' = y / 32, z' = (64 - 48) / 32 = 0.5; last the
// moving square's corners, 8 either way of (-120, -100) in frame 0.
std::vector<Point> handComputedPositions(bool olderPart) {
    std::vector<Point> screen = {
        {orthoX(-60), orthoY(-50), viewportZ}, {orthoX(60), orthoY(-50), viewportZ},
        {orthoX(0), orthoY(60), viewportZ},    {orthoX(-110), orthoY(70), viewportZ},
        {orthoX(-80), orthoY(100), viewportZ}, {orthoX(-140), orthoY(100), viewportZ},
        {orthoX(80), orthoY(-70), viewportZ},  {orthoX(112), orthoY(-70), viewportZ},
        {orthoX(80), orthoY(-38), viewportZ},
    };
    if (olderPart) {
        screen.insert(screen.end(), {{100, 180, 1.5f * viewportZ},
                                     {220, 180, 1.5f * viewportZ},
                                     {220, 60, 1.5f * viewportZ},
                                     {100, 60, 1.5f * viewportZ}});
    }
    screen.insert(screen.end(), {{orthoX(-128), orthoY(-108), viewportZ},
                                 {orthoX(-112), orthoY(-108), viewportZ},
                                 {orthoX(-112), orthoY(-92), viewportZ},
                                 {orthoX(-128), orthoY(-92), viewportZ}});
    return screen;
}

// The perspective scene's vertices come first: its eight objects' eight each, which stay in two
// columns left and right of the middle, clear of what the other checks of the frame read.
constexpr size_t sceneVertices = 8 * DEMO_SCENE_OBJECTS;

void expectPositions(const Lumara::Workload& w, const std::vector<Point>& screen) {
    ASSERT_EQ(w.screenPositions.size(), sceneVertices + screen.size());
    for (size_t v = 0; v < sceneVertices; ++v) {
        const float x = w.screenPositions[v].x, y = w.screenPositions[v].y;
        EXPECT_TRUE((x >= 16.0f && x <= 89.0f) || (x >= 225.0f && x <= 295.0f)) << "scene vertex " << v << " x " << x;
        EXPECT_TRUE(y >= 48.0f && y <= 193.0f) << "scene vertex " << v << " y " << y;
    }
    for (size_t v = 0; v < screen.size(); ++v) {
        const Lumara::Float4& seen = w.screenPositions[sceneVertices + v];
        EXPECT_NEAR(seen.x, screen[v].x, 1e-3f) << "vertex " << v;
        EXPECT_NEAR(seen.y, screen[v].y, 1e-3f) << "vertex " << v;
        EXPECT_NEAR(seen.z, screen[v].z, 1e-5f) << "vertex " << v;
    }
}

struct Call {
    uint32_t projection;
    uint32_t triangles;
    uint32_t combineL, combineH; // the list's SETCOMBINE words, w0 and w1
    uint32_t geometryMode;
};

TEST_F(DemoFrameWalk, SwitchesToTheOlderEncodingAndBackAndDrawsWhatTheListsSay) {
    demo_lists::FrameLayout at;
    demo_lists::put_frame(rdram.data(), at);
    testing::internal::CaptureStderr();
    runTask(at);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "every microcode is known";
    EXPECT_EQ(builds, (std::vector<std::string>{"F3DEX2.fifo 2.08", "F3DEX 1.23", "F3DEX2.fifo 2.08"}));
    EXPECT_TRUE(state.returnStack.empty()) << "the older part returned, the tail was reached by branch";

    // Fill rectangles, each a call of its own (the clear, the letterbox's two bands and inset fill, the
    // marker, the bar; the depth clear went to the depth image's pair); the shaded triangles and, after
    // the texture load, the sub-list's textured triangle under the orthographic projection; the texture
    // rectangle and the small one; the split-screen part's two triangles; the menu cursor's bar; the extended
    // part's aligned fill rectangle; the older part's quad under its perspective projection; the moving
    // square in flat primitive colour under the orthographic projection again. Geometry modes: F3DEX2's
    // clipping bit (set at reset) with shade and smooth shading, culling cleared; then F3DEX's shade and
    // smooth shading, which the square is drawn with too.
    constexpr uint32_t rect = Lumara::Projection::Rectangle, ortho = Lumara::Projection::Orthographic,
                       perspective = Lumara::Projection::Perspective;
    constexpr uint32_t shadeL = 0xFCFFFFFF, shadeH = 0xFFFE793C, texelPrimL = 0xFC119623,
                       texelPrimH = 0xFF2FFFFF, primL = 0xFCFFFFFF, primH = 0xFFFDF6FB;
    const std::vector<Call> expected = {
        {rect, 2, 0, 0, 0x800000},
        {rect, 2, 0, 0, 0x800000},
        {rect, 2, 0, 0, 0x800000},
        {rect, 2, 0, 0, 0x800000},
        {rect, 2, 0, 0, 0x800000},
        {rect, 2, 0, 0, 0x800000},
        {perspective, 32, shadeL, shadeH, 0xA00004},
        {ortho, 3, shadeL, shadeH, 0xA00004},
        {ortho, 1, texelPrimL, texelPrimH, 0xA00004},
        {rect, 2, texelPrimL, texelPrimH, 0xA00004},
        {rect, 2, texelPrimL, texelPrimH, 0xA00004},
        {ortho, 1, texelPrimL, texelPrimH, 0xA00004},
        {ortho, 1, texelPrimL, texelPrimH, 0xA00004},
        {rect, 2, texelPrimL, texelPrimH, 0xA00004},
        {rect, 2, texelPrimL, texelPrimH, 0xA00004},
        {rect, 2, texelPrimL, texelPrimH, 0xA00004},
        {rect, 2, texelPrimL, texelPrimH, 0xA00004},
        {rect, 2, texelPrimL, texelPrimH, 0xA00004},
        {perspective, 2, texelPrimL, texelPrimH, 0x204},
        {ortho, 2, primL, primH, 0x204},
    };
    const Lumara::FramebufferPair& pair = handedOverPair();
    std::vector<const Lumara::DrawCall*> calls;
    std::vector<uint32_t> kinds, callKinds;
    for (uint32_t p = 0; p < pair.projectionCount; ++p) {
        kinds.push_back(pair.projections[p].type);
        for (uint32_t c = 0; c < pair.projections[p].drawCallCount; ++c) {
            calls.push_back(&pair.projections[p].drawCalls[c]);
            callKinds.push_back(pair.projections[p].type);
        }
    }
    EXPECT_EQ(kinds, (std::vector<uint32_t>{rect, perspective, ortho, rect, ortho, rect, perspective, ortho}));
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(callKinds[i], expected[i].projection) << "call " << i;
        EXPECT_EQ(calls[i]->triangleCount, expected[i].triangles) << "call " << i;
        EXPECT_EQ(calls[i]->combineL, expected[i].combineL) << "call " << i;
        EXPECT_EQ(calls[i]->combineH, expected[i].combineH) << "call " << i;
        EXPECT_EQ(calls[i]->geometryMode, expected[i].geometryMode) << "call " << i;
    }
    // Fill colours in RGBA5551, both halves: the clear, black bands, the inset fill in the clear's colour,
    // the bar; fill mode takes in the lower-right pixel of a rectangle (the bar: 16 to 32 by 200 to
    // 215); the texture rectangle, 16 x 16 pixels from (304, 224) at one texel per pixel.
    EXPECT_EQ(calls[0]->fillColor, 0x10D110D1u);
    EXPECT_EQ(calls[1]->fillColor, 0x00010001u);
    EXPECT_EQ(calls[2]->fillColor, 0x00010001u);
    EXPECT_EQ(calls[3]->fillColor, 0x10D110D1u);
    // The marker, from (296, 8) to (311, 23) inclusive: its right edge, within a pixel of the inset
    // scissor's, reaches it.
    EXPECT_EQ(calls[4]->fillColor, 0x27192719u);
    EXPECT_EQ(calls[4]->rect, Lumara::FixedRect(1184, 32, 312 * 4, 92 | 3));
    EXPECT_EQ(calls[5]->fillColor, 0xF331F331u);
    EXPECT_EQ(calls[5]->rect, Lumara::FixedRect(64, 800, 128 | 3, 860 | 3));
    EXPECT_EQ(calls[9]->rect, Lumara::FixedRect(1216, 896, 1280, 960));
    EXPECT_TRUE(calls[9]->textureEnabled);
    EXPECT_EQ(calls[9]->dsdx, 1 << 10);
    EXPECT_EQ(calls[9]->dtdy, 1 << 10);
    // The small one, 8 x 8 pixels from (296, 200) at two texels per pixel.
    EXPECT_EQ(calls[10]->rect, Lumara::FixedRect(1184, 800, 1216, 832));
    EXPECT_EQ(calls[10]->dsdx, 2 << 10);
    EXPECT_EQ(calls[10]->dtdy, 2 << 10);
    EXPECT_FLOAT_EQ(calls[8]->primColor[0], 1.0f);
    EXPECT_TRUE(calls[8]->textureEnabled);
    EXPECT_FALSE(calls[11]->textureEnabled) << "the sub-list turned the texture off again";
    // The menu cursor's gold bar on its first row, from (100, 96) to (219, 105) inclusive.
    EXPECT_EQ(calls[13]->fillColor, 0xF609F609u);
    EXPECT_EQ(calls[13]->rect, Lumara::FixedRect(400, 384, 876 | 3, 420 | 3));
    // The extended part's fill rectangle, green in fill mode, from (288, 16) to (303, 31) inclusive.
    EXPECT_EQ(calls[14]->fillColor, 0x27112711u);
    EXPECT_EQ(calls[14]->rect, Lumara::FixedRect(1152, 64, 1212 | 3, 124 | 3));
    // The overlay in fill mode on lines 36 to 43: the left meter, the right one (its right edge cut at
    // the inset scissor's) and the timer, each in its colour.
    EXPECT_EQ(calls[15]->fillColor, 0xFC01FC01u);
    EXPECT_EQ(calls[15]->rect, Lumara::FixedRect(32, 144, 240 | 3, 172 | 3));
    EXPECT_EQ(calls[16]->fillColor, 0x063F063Fu);
    EXPECT_EQ(calls[16]->rect, Lumara::FixedRect(1040, 144, 312 * 4, 172 | 3));
    EXPECT_EQ(calls[17]->fillColor, 0xC7C1C7C1u);
    EXPECT_EQ(calls[17]->rect, Lumara::FixedRect(560, 144, 720 | 3, 172 | 3));
    EXPECT_FALSE(calls[18]->textureEnabled);
    // The shaded triangles, the textured one and the quad each have their world transform.
    EXPECT_EQ(calls[6]->minWorldTransformIndex, 1) << "the scene's eight objects";
    EXPECT_EQ(calls[7]->minWorldTransformIndex, 1 + DEMO_SCENE_OBJECTS);
    EXPECT_EQ(calls[8]->minWorldTransformIndex, 2 + DEMO_SCENE_OBJECTS);
    EXPECT_EQ(calls[18]->minWorldTransformIndex, 3 + DEMO_SCENE_OBJECTS);
    EXPECT_EQ(calls[19]->minWorldTransformIndex, 4 + DEMO_SCENE_OBJECTS);
    EXPECT_FLOAT_EQ(calls[19]->primColor[0], 1.0f);
    EXPECT_FLOAT_EQ(calls[19]->primColor[1], 0.0f);
    EXPECT_FLOAT_EQ(calls[19]->primColor[2], 1.0f);

    expectPositions(handedOver(), handComputedPositions(true));
}

TEST_F(DemoFrameWalk, TheGamesOwnFrameStaysInTheNewerEncoding) {
    demo_lists::FrameLayout at;
    at.f3dex_part = 0;
    demo_lists::put_frame(rdram.data(), at);
    runTask(at);
    EXPECT_EQ(builds, std::vector<std::string>{"F3DEX2.fifo 2.08"});
    const Lumara::FramebufferPair& pair = handedOverPair();
    ASSERT_EQ(pair.projectionCount, 7u);
    EXPECT_EQ(pair.projections[1].type, Lumara::Projection::Perspective) << "the scene";
    EXPECT_EQ(pair.projections[3].type, Lumara::Projection::Rectangle) << "the two texture rectangles";
    EXPECT_EQ(pair.projections[4].type, Lumara::Projection::Orthographic) << "the split-screen part";
    EXPECT_EQ(pair.projections[5].type, Lumara::Projection::Rectangle)
        << "the menu cursor, the extended part and the overlay";
    EXPECT_EQ(pair.projections[6].type, Lumara::Projection::Orthographic) << "the square comes last";
    EXPECT_EQ(pair.drawCallCount, 19u);
    EXPECT_EQ(handedOver().screenPositions.size(), sceneVertices + 13u);
}

// The support check writes 1 into the scene's word the game copies into its results; the list switches
// the extended opcode off again, and the full sync puts the frame's wrap period back.
TEST_F(DemoFrameWalk, TheExtendedPartAnswersItsSupportCheckAndSwitchesItselfOff) {
    demo_lists::FrameLayout at;
    at.f3dex_part = 0;
    demo_lists::put_frame(rdram.data(), at);
    const uint32_t word = demo_lists::kseg0 | (at.scene + offsetof(DemoScene, ext_support));
    ASSERT_EQ(vexil::guest::read_u32(rdram.data(), word), 0u);
    // The wrap period as the full sync found it.
    float wrapAtSync = 0;
    processor.commandHook = [](uint64_t out, Lumara::State* s, uint32_t, uint32_t w0, uint32_t) {
        if (w0 >> 24 == G_RDPFULLSYNC) *reinterpret_cast<float*>(out) = s->texcoordWrap.s;
    };
    processor.commandHookUser = reinterpret_cast<uint64_t>(&wrapAtSync);
    runTask(at);
    EXPECT_EQ(vexil::guest::read_u32(rdram.data(), word), 1u);
    EXPECT_EQ(processor.extendedOpcode, 0u);
    EXPECT_EQ(wrapAtSync, float(DEMO_EXT_WRAP));
    EXPECT_EQ(state.texcoordWrap.s, Lumara::State::defaultWrapPeriod) << "the full sync reset it";
}

TEST_F(DemoFrameWalk, TwoFramesWithScreenUpdatesHandOffTwoWorkloadsAndOnePresentPerChangedOrigin) {
    demo_lists::FrameLayout at;
    at.f3dex_part = 0;
    demo_lists::put_frame(rdram.data(), at);
    Lumara::VI vi; // 320 x 240 at 16 bits, showing the frame's colour image
    vi.status = 2;
    vi.width = 320;
    vi.origin = at.color_image + 640;
    vi.hStart = 0x006C02EC;
    vi.vStart = 0x002501FF;
    vi.xScale = 0x200;
    vi.yScale = 0x400;

    runTask(at);
    state.updateScreen(vi, false);
    state.updateScreen(vi, false); // nothing changed
    runTask(at);
    Lumara::VI moved = vi;
    moved.origin += 0x40000; // the game swapped to its other framebuffer
    state.updateScreen(moved, false);

    EXPECT_EQ(queue.writeCursor(), 2u);
    const Lumara::Workload& first = queue.workloads()[0];
    const Lumara::Workload& second = queue.workloads()[1];
    EXPECT_EQ(first.id, 1u);
    EXPECT_EQ(second.id, 2u);
    EXPECT_EQ(second.presentId, 1u); // it follows the first present
    EXPECT_EQ(first.nativeWidth, 0u); // nothing was shown yet
    EXPECT_EQ(second.nativeWidth, 320u);
    EXPECT_EQ(second.nativeHeight, 240u);
    EXPECT_EQ(presents.publishedCount(), 2u);
    EXPECT_EQ(presents.slot(0).workloadId, 1u);
    EXPECT_EQ(presents.slot(1).workloadId, 2u);
    EXPECT_EQ(presents.slot(1).vi.origin, moved.origin);
    // Both frames drew the vertices worked out by hand.
    expectPositions(first, handComputedPositions(false));
    expectPositions(second, handComputedPositions(false));
    // The nineteen draw calls of the colour image and the depth clear.
    EXPECT_EQ(second.shaderDescriptions.size(), 20u);
    EXPECT_EQ(second.materials.size(), 20u);
}

TEST_F(DemoFrameWalk, TwoDimensionalPartDrawsItsBackgroundsAndLoadsItsObjectTexture) {
    demo_lists::FrameLayout at;
    const uint32_t part = 0x4'0000, s2dex2Text = 0x5'0000, s2dex2Data = 0x5'2000;
    demo_lists::put_segment(rdram.data(), at.f3dex2_text, DEMO_F3DEX2_TEXT_SIZE, DEMO_F3DEX2_TEXT_NAME);
    demo_lists::put_segment(rdram.data(), at.f3dex2_data, DEMO_F3DEX2_DATA_SIZE, DEMO_F3DEX2_DATA_NAME);
    demo_lists::put_segment(rdram.data(), s2dex2Text, DEMO_S2DEX2_TEXT_SIZE, DEMO_S2DEX2_TEXT_NAME);
    demo_lists::put_segment(rdram.data(), s2dex2Data, DEMO_S2DEX2_DATA_SIZE, DEMO_S2DEX2_DATA_NAME);
    DemoS2dex2Part built{};
    const DemoS2dex2PartArgs args{part, s2dex2Text, s2dex2Data, at.f3dex2_text, at.f3dex2_data};
    ASSERT_EQ(demo_s2dex2_part(&built, &args), 8u);
    demo_lists::put(rdram.data(), part, built);
    // A 320-pixel RGBA16 colour image, then a call into the part.
    const Gfx list[] = {{0xFF10013F, at.color_image}, {0xDE000000, part}, {0xDF000000, 0}};
    demo_lists::put_words(rdram.data(), at.list, list, 3);

    testing::internal::CaptureStderr();
    runTask(at);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "every microcode is known";
    EXPECT_EQ(builds, (std::vector<std::string>{"F3DEX2.fifo 2.08", "S2DEX2.fifo 2.08", "F3DEX2.fifo 2.08"}));

    // The copy in three strips of 16 lines and the 1:1 scaled copy in bands of 30 and 17 lines, each
    // a rectangle of its own.
    const Lumara::Workload& w = state.workload();
    const Lumara::FramebufferPair& pair = w.framebufferPairs[w.currentFramebufferPairIndex()];
    std::vector<uint32_t> triangles;
    for (uint32_t p = 0; p < pair.projectionCount; ++p) {
        EXPECT_EQ(pair.projections[p].type, Lumara::Projection::Rectangle);
        for (uint32_t c = 0; c < pair.projections[p].drawCallCount; ++c) {
            triangles.push_back(pair.projections[p].drawCalls[c].triangleCount);
        }
    }
    EXPECT_EQ(triangles, (std::vector<uint32_t>{2, 2, 2, 2, 2}));
    // Three strip loads, the scaled copy's two band loads, the object texture's block load.
    EXPECT_EQ(w.loadOperations.size(), 6u);
    EXPECT_EQ(state.rsp->objLoadStatus[0], 0xABCDu);
    EXPECT_EQ(state.rsp->objLastLoad, 0x81);
    // The first strip's rectangle starts at the screen's top-left corner.
    ASSERT_GE(w.rectPositions.size(), 24u);
    EXPECT_EQ(w.rectPositions[0], -1.0f);
    EXPECT_EQ(w.rectPositions[1], 1.0f);
}

} // namespace demo_frame_walk_test
