// Fill and texture rectangles and raw triangles: edge snapping in copy and fill modes, the lower-right
// fix, alignment origins, one draw call per rectangle in a screen-space projection, corner texture
// coordinates (flipped too), drawn areas and the tile bounds the scissor clips.
#include "tests/lumara_dl/state_fixture.h"

#include "lumara/dl/draw_attribute_names.h"

namespace rectangles_test {

using Lumara::FixedRect;
using lumara_test::StateTest;

// Draws rectangles and raw triangles into a 320-pixel-wide colour image and checks the draw calls,
// vertex data and drawn areas that result. The constants are the cycle types, placed at bit 20 of
// the other mode's high word, and tests set them before drawing because they change how edges
// snap. The newest call can be read from state.drawCall while it is still pending. Earlier ones
// are reached through the pair's projections, after a flush where the last call matters too.
constexpr uint32_t OneCycle = 0;
constexpr uint32_t Copy = 2u << 20;
constexpr uint32_t Fill = 3u << 20;

class RectangleTest : public StateTest {
protected:
    RectangleTest() {
        rdp().setColorImage(0, 2, 320, 0x1000);
        rdp().setScissor(0, 0, 0, 1280, 960);
    }

    // Sees only calls already closed into the current pair, so flush first to include the pending
    // one. The copy stops at drawCallCount, not at the end of the vector.
    std::vector<Lumara::DrawCall> closedDrawCalls() {
        std::vector<Lumara::DrawCall> calls;
        const Lumara::FramebufferPair& pair = state.currentFramebufferPair();
        for (uint32_t p = 0; p < pair.projectionCount; p++) {
            const Lumara::Projection& projection = pair.projections[p];
            calls.insert(calls.end(), projection.drawCalls.begin(),
                         projection.drawCalls.begin() + projection.drawCallCount);
        }
        return calls;
    }

    std::vector<float> lastTexcoords() {
        const auto& list = workload().rectTexcoords;
        // A rectangle adds 6 vertices of 2 floats, so the last 12 are the newest one's. At least
        // one must have been drawn.
        return std::vector<float>(list.end() - 12, list.end());
    }
};

TEST_F(RectangleTest, EdgesSnapByCycleTypeAndTheScissor) {
    // Fill mode rounds the upper left down to a whole pixel and sets the low two bits of the lower
    // right: 2 becomes 0, and 1276 becomes 1279. With fixRectLR an edge at most 4 units short of
    // the scissor then moves onto it, so 1279 becomes 1280 and 956 becomes 960, while 1274, 6
    // units short, stays.
    const struct {
        uint32_t cycle;
        bool fixRectLR;
        FixedRect given;
        FixedRect drawn;
    } cases[] = {
        {Fill, false, {0, 0, 1276, 956}, {0, 0, 1279, 959}},
        {Fill, true, {0, 0, 1276, 956}, {0, 0, 1280, 960}},
        {Fill, true, {2, 2, 100, 100}, {0, 0, 103, 103}},
        {OneCycle, true, {0, 0, 1277, 1000}, {0, 0, 1280, 1000}}, // within a pixel of the scissor
        {OneCycle, true, {0, 0, 1274, 956}, {0, 0, 1274, 960}},
        {OneCycle, false, {0, 0, 1277, 956}, {0, 0, 1277, 956}},
    };
    for (const auto& c : cases) {
        rdp().setOtherMode(c.cycle, 0);
        enhancement.fixRectLR = c.fixRectLR;
        rdp().fillRect(c.given.ulx, c.given.uly, c.given.lrx, c.given.lry);
        EXPECT_EQ(state.drawCall.rect, c.drawn) << c.cycle << " " << c.given.lrx;
    }
}

TEST_F(RectangleTest, EachRectangleIsADrawCallOfItsOwn) {
    rdp().fillRect(0, 0, 400, 400);
    rdp().fillRect(400, 0, 800, 400);
    rdp().fillRect(50, 50, 10, 10); // lower right above the upper left: nothing
    state.flush();
    const auto calls = closedDrawCalls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.triangleCount, 2u);
        EXPECT_EQ(call.maxWorldTransformIndex, 0u);
    }
    EXPECT_EQ(calls[1].rect, FixedRect(400, 0, 800, 400));
    const Lumara::FramebufferPair& pair = state.currentFramebufferPair();
    ASSERT_EQ(pair.projectionCount, 1u);
    EXPECT_EQ(pair.projections[0].type, Lumara::Projection::Rectangle);
    EXPECT_EQ(pair.projections[0].transformIndex, 0u);
    // Two rectangles of 6 vertices with 4 floats each; the refused third one adds no vertices.
    EXPECT_EQ(workload().rectPositions.size(), 2u * 6 * 4);
    // The corners span -1 to 1 whatever the rectangle's size; its place on screen is carried by
    // the call's rect.
    EXPECT_EQ((std::vector<float>(workload().rectPositions.begin(), workload().rectPositions.begin() + 8)),
              (std::vector<float>{-1, 1, 0, 1, 1, 1, 0, 1}));
    EXPECT_EQ(workload().rectColors, std::vector<float>(2 * 6 * 4, 0.0f));
    EXPECT_EQ(pair.colorArea, FixedRect(0, 0, 800, 400));
    EXPECT_TRUE(pair.depthArea.isEmpty());

    // With 0x20 in the low word the fill also counts towards depthArea, which was empty until now.
    rdp().setOtherMode(0, 0x20);
    rdp().setScissor(0, 0, 0, 600, 200);
    rdp().fillRect(500, 0, 1200, 900);
    EXPECT_EQ(pair.depthArea, FixedRect(500, 0, 600, 200)) << "clipped to the scissor";
}

TEST_F(RectangleTest, AlignmentOriginsMoveRectanglesWithTheImageWidth) {
    Lumara::ExtendedAlignment right;
    right.leftOrigin = right.rightOrigin = 1024;
    rdp().fillRectAligned(0, 0, 400, 400, right);
    // The image is 1280 quarter pixels wide, so both edges move by that much: 0 to 1280 and 400 to
    // 1680. The vertical edges stay put.
    EXPECT_EQ(state.drawCall.rect, FixedRect(1280, 0, 1680, 400));
    EXPECT_EQ(state.drawCall.rectHorizontalOrigin, 1024);
    EXPECT_EQ(state.drawCall.rectVerticalOrigin, 1024);
}

TEST_F(RectangleTest, TextureRectanglesStepTheirCoordinatesAcrossTheCorners) {
    // 10 by 5 pixels at one texel per pixel from (0, 0).
    rdp().texRect(0, 0, 40, 20, 2, 0, 0, 1024, 1024, false);
    // The vertices run upper left, upper right, lower left, then lower right, upper right, lower
    // left. A step of 1024 is one texel a pixel.
    EXPECT_EQ(lastTexcoords(), (std::vector<float>{0, 0, 10, 0, 0, 5, 10, 5, 10, 0, 0, 5}));
    EXPECT_TRUE(state.drawCall.textureEnabled);
    EXPECT_EQ(state.drawCall.firstTile, 2u);
    EXPECT_EQ(state.drawCall.tileLevels, 1u);

    // Flipped: width and height trade places and so do the off-diagonal corners.
    rdp().texRect(0, 0, 40, 20, 2, 0, 0, 1024, 1024, true);
    EXPECT_EQ(lastTexcoords(), (std::vector<float>{0, 0, 0, 10, 5, 0, 5, 10, 0, 10, 5, 0}));

    // A top edge inside a pixel starts later by the row step; s and t start at s10.5 values.
    rdp().texRect(0, 2, 40, 22, 2, 64, 32, 1024, 2048, false);
    // s starts at 64 / 32 = 2. t starts at 32 / 32 = 1 plus one row step of 2, giving 3, and five
    // rows later reaches 13.
    EXPECT_EQ(lastTexcoords(), (std::vector<float>{2, 3, 12, 3, 2, 13, 12, 13, 12, 3, 2, 13}));

    // Copy mode steps four texels per unit of dsdx and includes the lower-right pixel.
    rdp().setOtherMode(Copy, 0);
    rdp().texRect(0, 0, 396, 236, 0, 0, 0, 4096, 1024, false);
    // The step of 4096 is divided by four, and the lower right becomes 396 + 3 and 236 + 3.
    EXPECT_EQ(state.drawCall.dsdx, 1024);
    EXPECT_EQ(state.drawCall.rect, FixedRect(0, 0, 399, 239));
}

TEST_F(RectangleTest, TileBoundsCoverOnlyWhatTheScissorLetsThrough) {
    rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 5, 5, 0, 0);
    rdp().setTileSize(0, 0, 0, 31 << 2, 31 << 2);
    rdp().setCombine(1); // TEXEL0
    const struct {
        FixedRect scissor;
        FixedRect sampled;
    } cases[] = {
        {{0, 0, 1280, 960}, {0, 0, 320, 240}},
        {{0, 0, 640, 480}, {0, 0, 160, 120}},
        {{640, 480, 1280, 960}, {160, 120, 320, 240}},
    };
    // At one texel a pixel the sampled bounds equal the scissor in whole pixels, so 640 becomes
    // 160. They may run past the 32-texel tile.
    for (const auto& c : cases) {
        rdp().setScissor(0, c.scissor.ulx, c.scissor.uly, c.scissor.lrx, c.scissor.lry);
        state.markAttributeChanged(Lumara::DrawAttribute::Texture); // fresh tiles for each call
        rdp().texRect(0, 0, 1280, 960, 0, 0, 0, 1024, 1024, false);
        ASSERT_GE(state.drawCall.tileCount, 1u);
        EXPECT_EQ(workload().drawCallTiles[state.drawCall.tileIndex].sampleRect, c.sampled);
    }
}

TEST_F(RectangleTest, RawTrianglesGoIntoATriangleProjection) {
    const float positions[] = {10, 10, 0, 1, 20, 10, 0, 1, 10, 30, 0, 1};
    const float texcoords[] = {0, 0, 1, 0, 0, 1};
    const float colors[] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1};
    rdp().fillRect(0, 0, 40, 40);
    rdp().drawRawTriangles(1, positions, texcoords, colors, 5, 2);
    rdp().drawRawTriangles(1, positions, texcoords, colors, 5, 2);
    EXPECT_EQ(state.drawCall.triangleCount, 2u) << "both triangles share one draw call";
    EXPECT_EQ(state.drawCall.firstTile, 5u);
    // The last argument counts the levels beyond the first, so 2 gives 3.
    EXPECT_EQ(state.drawCall.tileLevels, 3u);
    const Lumara::FramebufferPair& pair = state.currentFramebufferPair();
    ASSERT_EQ(pair.projectionCount, 2u);
    EXPECT_EQ(pair.projections[1].type, Lumara::Projection::Triangle);
    // No flush is needed here, since moving to the triangle projection has already closed the
    // fill's call.
    EXPECT_EQ(pair.projections[0].drawCallCount, 1u);
    EXPECT_EQ(workload().rectPositions.size(), 6u * 4 + 2 * 12);
    EXPECT_EQ(workload().rectColors.back(), 1.0f);
    // The fill covers 0 to 40, and the triangle's box in quarter pixels is 40 to 80 by 40 to 120;
    // the area is the union of both.
    EXPECT_EQ(pair.colorArea, FixedRect(0, 0, 80, 120));
}

} // namespace rectangles_test
