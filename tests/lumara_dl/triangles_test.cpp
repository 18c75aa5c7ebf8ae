// Triangles: culling and winding, the draw call and projection they go into, the areas they draw,
// vertex edits after a triangle used the vertex, marker regions, and branches on a vertex.
#include "tests/lumara_dl/geometry_fixture.h"

#include "lumara/dl/draw_attribute_names.h"
#include "tests/lumara_dl/microcode_settings.h"

namespace triangles_test {

using Lumara::FixedRect;
using Lumara::Matrix4;
using lumara_test::GeometryTest;
namespace Attr = Lumara::DrawAttribute;

using TriangleTest = GeometryTest;

TEST_F(TriangleTest, CullBitsDropOrReverseTriangles) {
    const struct {
        uint32_t mode;
        std::vector<uint32_t> indices;
    } cases[] = {
        {0, {0, 1, 2}},
        {CullBack, {0, 1, 2}},
        {CullFront, {2, 1, 0}},
        {CullBoth, {}},
    };
    loadTriangle({{0, 0}, {100, 0}, {0, 50}});
    for (const auto& c : cases) {
        workload().faceIndices.clear();
        // The cases share one geometry mode, so the zero first argument has to clear the bits of
        // the case before. If CullBack survived into the third case, both bits would be set and no
        // triangle would come out.
        rsp().modifyGeometryMode(0, c.mode);
        rsp().drawTriangle(0, 1, 2);
        EXPECT_EQ(workload().faceIndices, c.indices) << c.mode;
    }
}

TEST_F(TriangleTest, WithoutCullBitsFromTheMicrocodeEveryTriangleIsDropped) {
    loadTriangle({{0, 0}, {100, 0}, {0, 50}});
    lumara_test::setMicrocodeBits(rsp(), 0, 0, Projection, Load, 0x04, 0);
    // Debug builds stop there: no microcode leaves the bits unset once identified.
    EXPECT_DEBUG_DEATH(rsp().drawTriangle(0, 1, 2), "cull bits");
    // In a debug build the macro runs the call in a child process, so this list stays empty
    // whatever happens there. With NDEBUG the call runs in this process, and then this line shows
    // that nothing was appended.
    EXPECT_TRUE(workload().faceIndices.empty());
}

TEST_F(TriangleTest, TrianglesFillTheDrawCallOfTheCurrentProjection) {
    loadTriangle({{0, 0}, {100, 0}, {0, 50}});
    Matrix4 moved = Matrix4::identity();
    moved.m[12] = 5.0f;
    loadMatrix(moved, Load, 0x180);
    // Slots 3 to 5 take the second transform while slots 0 to 2 keep the first. Triangle 0, 4, 5
    // therefore spans both, and the draw call's transform range must run from 1 to 2.
    rsp().loadVertices(VertexAddress, 3, 3);
    rsp().setTexture(3, 1, 1, 0xFFFF, 0xFFFF);
    rsp().drawTriangle(0, 4, 5);

    const Lumara::DrawCall& call = state.drawCall;
    EXPECT_EQ(call.triangleCount, 1u);
    EXPECT_EQ(call.minWorldTransformIndex, 1u);
    EXPECT_EQ(call.maxWorldTransformIndex, 2u);
    EXPECT_TRUE(call.textureEnabled);
    EXPECT_EQ(call.firstTile, 3u);
    EXPECT_EQ(call.tileLevels, 2u);
    EXPECT_FALSE(state.changedAttributes.any()) << "the triangle took every changed attribute";
    const Lumara::FramebufferPair& pair = state.currentFramebufferPair();
    ASSERT_EQ(pair.projectionCount, 1u);
    EXPECT_TRUE(pair.lastProjectionMatches(rsp().projectionIndex, Lumara::Projection::Orthographic));

    // A triangle of another projection closes the draw call into the earlier one.
    rsp().setClipRatios(2);
    // This refills slots 0 to 2, but vertices are appended after the six already loaded, so the
    // slots now point at 6, 7 and 8.
    rsp().loadVertices(VertexAddress, 3, 0);
    rsp().drawTriangle(0, 1, 2);
    const auto calls = closedDrawCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].triangleCount, 1u);
    EXPECT_EQ(state.currentFramebufferPair().projectionCount, 2u);
    EXPECT_EQ(workload().faceIndices, (std::vector<uint32_t>{0, 4, 5, 6, 7, 8}));
}

TEST_F(TriangleTest, DrawnAreasFollowTheTriangleScissorAndViewport) {
    // Object (0, 0), (100, 0), (0, 50) lies at screen (160, 120), (260, 120), (160, 70).
    loadTriangle({{0, 0}, {100, 0}, {0, 50}});
    rsp().drawTriangle(0, 1, 2);
    const Lumara::FramebufferPair& pair = state.currentFramebufferPair();
    // Areas are in quarter pixels: 160 * 4 = 640, 70 * 4 = 280, 260 * 4 = 1040 and 120 * 4 = 480.
    EXPECT_EQ(pair.colorArea, FixedRect(640, 280, 1040, 480));
    EXPECT_TRUE(pair.depthArea.isEmpty()) << "no depth update";
    EXPECT_EQ(pair.rectArea, FixedRect(0, 0, 1280, 960));

    // Bit 0x20 turns depth updates on, so this draw is the first to grow depthArea. The scissor
    // cuts its right edge from 1040 to 800 and its bottom from 480 to 400.
    rsp().setOtherMode(0, 0x20);
    rdp().setScissor(0, 0, 0, 800, 400);
    rsp().drawTriangle(0, 1, 2);
    EXPECT_EQ(pair.depthArea, FixedRect(640, 280, 800, 400));

    // Back-facing under back-face culling: drawn, but no area.
    state.currentFramebufferPair().colorArea.reset();
    rsp().setGeometryMode(CullBack);
    rsp().drawTriangle(0, 2, 1);
    EXPECT_TRUE(pair.colorArea.isEmpty());
    // The geometry mode change started a new draw call, which holds this triangle alone, while
    // faceIndices keeps the three triangles of the whole test: 3 * 3 = 9.
    EXPECT_EQ(state.drawCall.triangleCount, 1u);
    EXPECT_EQ(workload().faceIndices.size(), 9u);
}

TEST_F(TriangleTest, ACornerBehindTheEyeDrawsTheScissorInsideTheViewport) {
    // w = -z: the vertex at z 5 lies behind the eye.
    Matrix4 perspective = Matrix4::identity();
    perspective.m[11] = -1.0f;
    perspective.m[15] = 0.0f;
    loadMatrix(perspective, Projection | Load, 0x140);
    // Half extents 80 and 60 around (160, 120) give x 80 to 240 and y 60 to 180, or 320 to 960 and
    // 240 to 720 in quarter pixels. Ratio 2 doubles the half extents, reaching x 0 to 320 and y 0
    // to 240.
    setViewport(80, 60, 160, 120);
    writeVertex(VertexAddress, 0, 0, -5);
    writeVertex(VertexAddress + 16, 10, 0, -5);
    writeVertex(VertexAddress + 32, 0, 10, 5);
    const struct {
        int16_t ratio;
        FixedRect area;
    } cases[] = {
        {1, FixedRect(320, 240, 960, 720)},
        {2, FixedRect(0, 0, 1280, 960)}, // twice the viewport around its centre
    };
    for (const auto& c : cases) {
        rsp().setClipRatios(c.ratio);
        rsp().loadVertices(VertexAddress, 3, 0);
        state.currentFramebufferPair().colorArea.reset();
        rsp().drawTriangle(0, 1, 2);
        EXPECT_EQ(state.currentFramebufferPair().colorArea, c.area) << c.ratio;
    }
}

TEST_F(TriangleTest, ModifyingAUsedVertexLeavesTheEarlierTriangleItsCopy) {
    loadTriangle({{0, 0}, {100, 0}, {0, 50}});
    rsp().drawTriangle(0, 1, 2);
    // A triangle already refers to vertex 1, so the edit goes to a copy appended as vertex 3, and
    // slot 1 is pointed at it. Editing in place would recolour the triangle drawn before.
    rsp().modifyVertex(1, 0x10, 0xAABBCCDD);
    const Lumara::Workload& w = workload();
    ASSERT_EQ(w.vertexCount(), 4u);
    EXPECT_EQ(rsp().vertexIndices[1], 3u);
    EXPECT_EQ(w.colors[4 * 1], 0xFF) << "the triangle's vertex is unchanged";
    EXPECT_EQ((std::vector<uint8_t>(w.colors.begin() + 12, w.colors.end())),
              (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));
    EXPECT_FLOAT_EQ(w.screenPositions[3].x, 260.0f) << "the copy keeps the other attributes";

    // The copy is not used yet: further edits change it in place.
    rsp().modifyVertex(1, 0x18, 0x00280050); // x 10, y 20 pixels
    // Depth is 16.16 fixed point: 0x00018000 / 65536 = 1.5. Screen positions count quarter pixels,
    // 0x28 / 4 = 10, and texture coordinates count 1/32 texels, 0x40 / 32 = 2.
    rsp().modifyVertex(1, 0x1C, 0x00018000);
    rsp().modifyVertex(1, 0x14, 0x0040FFE0); // s 2, t -1
    EXPECT_EQ(w.vertexCount(), 4u);
    // Position edits are kept as pairs of a key and the raw word. The key is twice the vertex
    // index, plus one for depth: 2 * 3 = 6, then 7.
    EXPECT_EQ(w.modifyPositions, (std::vector<uint32_t>{6, 0x00280050, 7, 0x00018000}));
    EXPECT_FLOAT_EQ(w.screenPositions[3].x, 10.0f);
    EXPECT_FLOAT_EQ(w.screenPositions[3].y, 20.0f);
    EXPECT_FLOAT_EQ(w.screenPositions[3].z, 1.5f);
    EXPECT_FLOAT_EQ(w.texcoords[6], 2.0f);
    EXPECT_FLOAT_EQ(w.texcoords[7], -1.0f);

    // Slots past the buffer are ignored.
    rsp().modifyVertex(300, 0x10, 0);
    EXPECT_EQ(w.vertexCount(), 4u);
}

TEST_F(TriangleTest, MarkersOpenAndCloseARegionOfDrawCalls) {
    loadTriangle({{0, 0}, {100, 0}, {0, 50}});
    rsp().beginMarker(2);
    rsp().drawTriangle(0, 1, 2);
    rsp().endMarker();
    state.flush();
    const auto calls = closedDrawCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].vertexTestMode, 1u);
    EXPECT_EQ(calls[0].vertexTestIndex, 2u);
    EXPECT_EQ(calls[1].vertexTestMode, 0u);
    EXPECT_EQ(calls[2].vertexTestMode, 2u);
    // Each marker is a degenerate triangle that repeats one vertex, here on either side of the
    // real triangle 0 1 2. endMarker takes no index, so the vertex given to beginMarker has to be
    // remembered until then.
    EXPECT_EQ(workload().faceIndices, (std::vector<uint32_t>{2, 2, 2, 0, 1, 2, 2, 2, 2}));
    EXPECT_EQ(workload().markerIndexCount, 3u);
    EXPECT_FALSE(state.markerRegionOpen);
}

TEST_F(TriangleTest, BranchesTestTheVertexDepthAndW) {
    loadTriangle({{0, 0}, {100, 0}, {0, 50}});
    // Vertex 0: screen z 511/1024 (511 console units), clip w 1.
    Lumara::DisplayList* const start = nullptr;
    // A taken branch leaves the cursor 8 bytes, one command, before the address, so that stepping
    // over one command lands on 0x3000.
    auto* const target = reinterpret_cast<Lumara::DisplayList*>(rdram.data() + 0x3000 - 8);
    // Both comparisons are strict: depth 511 branches against 512 but not against 511, and w 1
    // branches against 2 but not against 1. Depth limits are 16.16 values, hence the shifts.
    const struct {
        bool depth;
        uint32_t value;
        bool branches;
    } cases[] = {
        {true, 512u << 16, true},
        {true, 511u << 16, false},
        {false, 2, true},
        {false, 1, false},
    };
    for (const auto& c : cases) {
        Lumara::DisplayList* cursor = start;
        if (c.depth) {
            rsp().branchZ(0x3000, 0, c.value, &cursor);
        } else {
            rsp().branchW(0x3000, 0, c.value, &cursor);
        }
        EXPECT_EQ(cursor, c.branches ? target : start) << c.depth << " " << c.value;
    }

    Lumara::DisplayList* cursor = start;
    enhancement.forceBranch = true;
    rsp().branchZ(0x3000, 0, 0, &cursor);
    EXPECT_EQ(cursor, target);
    // The first switch is cleared so that the second has to force the branch by itself. A limit of
    // 0 would not branch on its own, since neither 511 nor 1 is below it.
    enhancement.forceBranch = false;
    cursor = start;
    rsp().setForceBranch(true);
    rsp().branchW(0x3000, 0, 0, &cursor);
    EXPECT_EQ(cursor, target);
}

} // namespace triangles_test
