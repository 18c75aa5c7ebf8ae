// Vertex loads: the slots they fill, the per-vertex lists, world transforms and projections with the
// adjust matrices taken back out, the light, fog and look-at records appended lazily, the 12- and
// 24-byte forms, vertex overrides, and refusals outside the vertex buffer and RDRAM.
#include "tests/lumara_dl/geometry_fixture.h"

#include "lumara/dl/draw_attribute_names.h"
#include "lumara/frame/matrix_math.h"

#include <cstring>

namespace vertices_test {

using Lumara::Matrix4;
using lumara_test::GeometryTest;
namespace Attr = Lumara::DrawAttribute;

constexpr uint32_t Fog = 1u << 16;
constexpr uint32_t Lighting = 1u << 17;
constexpr uint32_t TextureGeneration = 1u << 18;
constexpr uint32_t TextureGenerationLinear = 1u << 19;
constexpr uint32_t PointLighting = 1u << 22;

// Vertices multiply from the left as rows, so the translation sits in the last row, elements 12 to
// 14.
Matrix4 translation(float x, float y, float z) {
    Matrix4 m = Matrix4::identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

void expectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance) {
    for (int i = 0; i < 16; i++) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

using VertexTest = GeometryTest;

TEST_F(VertexTest, LoadsFillOnlySlotsInsideTheBuffer) {
    for (uint32_t i = 0; i < 8; i++) writeVertex(VertexAddress + 16 * i, int16_t(i), 0, 0);
    rsp().loadVertices(VertexAddress, 8, 250);
    EXPECT_EQ(workload().vertexCount(), 0u);
    EXPECT_EQ(workload().worldTransforms.size(), 1u) << "a refused load appends no transform either";

    // Six vertices from slot 250 end exactly at slot 255, the last one. The eight asked for above
    // would have reached slot 257, and that load was refused whole instead of being cut to the six
    // that fit.
    rsp().loadVertices(VertexAddress, 6, 250);
    ASSERT_EQ(workload().vertexCount(), 6u);
    for (uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(rsp().vertexIndices[250 + i], i);
        EXPECT_EQ(workload().positions[3 * i], float(i));
    }

    // An array that would run past the end of RDRAM is refused as a whole.
    rsp().loadVertices(rdramSize - 16 * 3, 4, 0);
    // Four records need 64 bytes and 48 are left. The three that would fit are not loaded either.
    EXPECT_EQ(workload().vertexCount(), 6u);
}

TEST_F(VertexTest, VerticesCarryPositionsColoursTexcoordsAndScreenPlaces) {
    loadMatrix(translation(10, 20, 0), Load, 0x180);
    rsp().setTexture(0, 0, 1, 0x8000, 0x4000); // scales 0.5 and 0.25
    // Texture coordinates are stored in 1/32 texels and then scaled: 64 * 32 reads as 64 texels,
    // times 0.5 gives 32, and -32 * 32 reads as -32, times 0.25 gives -8.
    writeVertex(VertexAddress, 30, -40, 500, 64 * 32, -32 * 32, 0x11223344);
    rsp().loadVertices(VertexAddress, 1, 7);

    const Lumara::Workload& w = workload();
    ASSERT_EQ(w.vertexCount(), 1u);
    EXPECT_EQ(rsp().vertexIndices[7], 0u);
    EXPECT_EQ((std::vector<float>(w.positions.begin(), w.positions.end())),
              (std::vector<float>{30, -40, 500}));
    EXPECT_EQ((std::vector<uint8_t>(w.colors.begin(), w.colors.end())),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_FLOAT_EQ(w.texcoords[0], 32.0f);
    EXPECT_FLOAT_EQ(w.texcoords[1], -8.0f);
    // Object (30, -40) moved by (10, 20) is (40, -20) from the centre: 200, 140 on screen.
    EXPECT_FLOAT_EQ(w.clipPositions[0].x, 40.0f / 160.0f);
    EXPECT_FLOAT_EQ(w.clipPositions[0].w, 1.0f);
    EXPECT_FLOAT_EQ(w.screenPositions[0].x, 200.0f);
    // Screen y grows downwards while object y grows upwards, so -20 lands below the centre: 120 +
    // 20 = 140.
    EXPECT_FLOAT_EQ(w.screenPositions[0].y, 140.0f);
    // Object z 500 becomes 0.5 after the projection, then takes the viewport's depth scale and
    // translation, both 511 / 1024.
    EXPECT_FLOAT_EQ(w.screenPositions[0].z, 0.5f * 511.0f / 1024.0f + 511.0f / 1024.0f);
    EXPECT_EQ(w.velocities, (std::vector<float>{0, 0, 0}));
    // Entry 0 of the transform and projection lists exists before any load, so the first ones a
    // load appends have index 1.
    EXPECT_EQ(w.worldIndices[0], 1u);
    EXPECT_EQ(w.viewProjIndices[0], 1u);
    // With fog, lighting and texture generation off, no records and no record indices.
    EXPECT_EQ(w.fogIndices[0], 0u);
    EXPECT_EQ(w.lightCounts[0], 0u);
    EXPECT_EQ(w.lookAtIndices[0], 0u);
    EXPECT_TRUE(w.fogs.empty());
    EXPECT_TRUE(w.rspLights.empty());
    EXPECT_TRUE(w.lookAts.empty());
}

TEST_F(VertexTest, TransformsAndProjectionsAreAppendedOnlyAfterAChange) {
    writeVertex(VertexAddress, 1, 2, 3);
    rsp().loadVertices(0x06000000 | VertexAddress, 1, 0); // segment 6 unset: base 0
    rsp().loadVertices(VertexAddress, 1, 1);
    const Lumara::Workload& w = workload();
    // Two loads without a matrix change between them share one transform and one projection: the
    // initial entry plus one appended makes 2.
    EXPECT_EQ(w.worldTransforms.size(), 2u);
    EXPECT_EQ(w.viewProjMatrices.size(), 2u);
    EXPECT_EQ(w.worldTransformAddresses.back(), 0x100u);
    EXPECT_EQ(w.worldTransformFirstVertices.back(), 0u);
    EXPECT_EQ(w.viewportOrigins.back(), 2048);
    // Each projection entry takes four clip ratio values, so two entries make 8.
    EXPECT_EQ(w.viewportClipRatios.size(), 8u);
    EXPECT_EQ(state.currentFramebufferPair().projectionCount, 1u);
    EXPECT_EQ(state.currentFramebufferPair().projections[0].type, Lumara::Projection::Orthographic);

    // The segmented address is kept as given next to the resolved one. Segment 6 has base 0, so
    // 0x06000180 resolves to 0x180.
    loadMatrix(translation(1, 1, 1), Load, 0x06000180);
    rsp().loadVertices(VertexAddress, 1, 2);
    EXPECT_EQ(w.worldTransforms.size(), 3u);
    EXPECT_EQ(w.worldTransformSegmentedAddresses.back(), 0x06000180u);
    EXPECT_EQ(w.worldTransformAddresses.back(), 0x180u);
    // Two vertices were loaded under the earlier transform, so this one starts at vertex 2.
    EXPECT_EQ(w.worldTransformFirstVertices.back(), 2u);
    EXPECT_EQ(w.viewProjMatrices.size(), 2u) << "the projection did not change";
    // The address map finds both transforms' tag entries and the projection's.
    EXPECT_EQ(w.addressMap.count(0x100), 1u);
    // The map's values are indices into the lists: 0x180 was the second transform appended after
    // the initial entry, and 0x140 the first projection.
    EXPECT_EQ(w.addressMap.find(0x180)->second, 2u);
    EXPECT_EQ(w.addressMap.find(0x140)->second, 1u);
}

TEST_F(VertexTest, AdjustMatricesCancelOutOfTheProductOfWorldAndViewProjection) {
    Matrix4 adjustA = translation(3, -2, 5);
    adjustA.m[0] = 2.0f;
    Matrix4 adjustB = Matrix4::identity();
    adjustB.m[5] = 0.5f;
    adjustB.m[1] = 0.25f;
    // The adjust matrices are copied in as plain host floats, 64 bytes each. Both can be inverted,
    // with determinants 2 and 0.5; a singular one could not be cancelled out of the product.
    std::memcpy(&rdram[0x400], adjustA.m, 64);
    std::memcpy(&rdram[0x440], adjustB.m, 64);
    rsp().setViewAdjust(0x400);
    rsp().setProjectionAdjust(0x440);
    Matrix4 perspective;
    perspective.m[0] = 1.5f;
    perspective.m[5] = 2.0f;
    perspective.m[10] = -1.1f;
    perspective.m[11] = -1.0f;
    perspective.m[14] = -2.0f;
    loadMatrix(perspective, Projection | Load, 0x1C0);
    loadMatrix(translation(7, 8, -30), Load, 0x180);
    writeVertex(VertexAddress, 1, 2, 3);
    rsp().loadVertices(VertexAddress, 1, 0);

    const Lumara::Workload& w = workload();
    const Matrix4 expected = Lumara::multiplyMatrix(translation(7, 8, -30), perspective);
    // The check is on the product, because the adjustments may move parts between the two stored
    // matrices. Multiplied together they must still give the plain world times perspective, within
    // a tolerance for the inversions.
    expectMatrixNear(Lumara::multiplyMatrix(w.worldTransforms.back(), w.viewProjMatrices.back()), expected,
                     1e-4f);
    EXPECT_EQ(state.currentFramebufferPair().projections[0].type, Lumara::Projection::Perspective);

    // A forced combined matrix: the world transform is what is left after the projection.
    const Matrix4 forced = Lumara::multiplyMatrix(translation(1, 2, -20), perspective);
    std::memcpy(rsp().modelViewProj.m, forced.m, 64);
    // The matrix takes effect through this flag, so the test sets both by hand before the load.
    rsp().modelViewProjForced = true;
    rsp().loadVertices(VertexAddress, 1, 1);
    expectMatrixNear(Lumara::multiplyMatrix(w.worldTransforms.back(), w.viewProjMatrices.back()), forced,
                     1e-4f);
    // Vertex z 3 moved by -20 is -17, and w = -z gives 17. The modelview loaded before would give
    // 27.
    EXPECT_FLOAT_EQ(w.clipPositions[1].w, 17.0f) << "clip positions use the forced matrix";
}

TEST_F(VertexTest, RecordsAreAppendedOnceAndIndexedPerVertex) {
    // One directional light and the ambient light: col, colc, direction.
    const uint32_t lightRecords[2][4] = {{0xFF000000, 0xFF000000, 0x00007F00, 0},
                                         {0x20406000, 0x20406000, 0, 0}};
    for (uint32_t i = 0; i < 2; i++) {
        for (uint32_t j = 0; j < 4; j++) writeWord(0x600 + 16 * i + 4 * j, lightRecords[i][j]);
        rsp().setLight(uint8_t(i), 0x600 + 16 * i);
    }
    rsp().setLightCount(1);
    rsp().setFog(256, -100);
    rsp().setGeometryMode(Fog | Lighting | TextureGeneration | TextureGenerationLinear);
    rsp().setTexture(0, 0, 1, 0x8000, 0x4000);
    writeVertex(VertexAddress, 1, 2, 3);
    // Clearing after the setup means that the Lights flag checked below must come from the vertex
    // loads and not from the light commands.
    state.changedAttributes.clear();
    rsp().loadVertices(VertexAddress, 1, 0);
    rsp().loadVertices(VertexAddress, 1, 1);

    const Lumara::Workload& w = workload();
    ASSERT_EQ(w.rspLights.size(), 2u);
    EXPECT_TRUE(state.changedAttributes.isSet(Attr::Lights));
    // The direction is stored as signed bytes without normalising: the third byte of 0x00007F00 is
    // 127. Colours, by contrast, are divided by 255.
    EXPECT_FLOAT_EQ(w.rspLights[0].directionOrPosition[2], 127.0f);
    EXPECT_FLOAT_EQ(w.rspLights[0].color[0], 1.0f);
    EXPECT_FLOAT_EQ(w.rspLights[1].color[1], 0x40 / 255.0f);
    EXPECT_EQ(w.rspLights[0].attenuation[0], 0u);
    ASSERT_EQ(w.fogs.size(), 1u);
    EXPECT_FLOAT_EQ(w.fogs[0].multiplier, 256.0f);
    EXPECT_FLOAT_EQ(w.fogs[0].offset, -100.0f);
    ASSERT_EQ(w.lookAts.size(), 1u);
    for (uint32_t v = 0; v < 2; v++) {
        EXPECT_EQ(w.lightIndices[v], 0u);
        // The light count of 1 leaves out the ambient light, which follows the directional one, so
        // each vertex refers to two records. The second load changed nothing and shares the first
        // load's set.
        EXPECT_EQ(w.lightCounts[v], 2u);
        // Fog indices are the record number plus one, so that 0 can mean no fog.
        EXPECT_EQ(w.fogIndices[v], 1u);
        EXPECT_EQ(w.lookAtIndices[v], 3u) << "record 0, linear";
    }
    // Generated coordinates carry the texture scales for the shaders.
    EXPECT_FLOAT_EQ(w.texcoords[0], 32768.0f);
    // The raw scale is stored here, 0x4000 = 16384, in place of a scaled coordinate from the
    // vertex.
    EXPECT_FLOAT_EQ(w.texcoords[1], 16384.0f);

    // A changed light set is appended again; a point light needs the microcode, the geometry bit
    // and its own constant attenuation.
    writeWord(0x600, 0xFF000002);
    writeWord(0x604, 0xFF000003);
    // A point light reads this word as two signed halfwords, x 0x0064 = 100 and y 0x0032 = 50. The
    // next holds z 0xFFF6 = -10 and the third attenuation byte, 4; the low bytes of the first two
    // words hold the others, 2 and 3.
    writeWord(0x608, 0x00640032);
    writeWord(0x60C, 0xFFF60400);
    rsp().setPointLighting(true);
    rsp().setGeometryMode(PointLighting);
    rsp().setLight(0, 0x600);
    rsp().loadVertices(VertexAddress, 1, 2);
    ASSERT_EQ(w.rspLights.size(), 4u);
    // The whole set is appended again, unchanged ambient light included: records 2 and 3 follow 0
    // and 1, which the earlier vertices still refer to.
    EXPECT_EQ(w.lightIndices[2], 2u);
    EXPECT_FLOAT_EQ(w.rspLights[2].directionOrPosition[0], 100.0f);
    EXPECT_FLOAT_EQ(w.rspLights[2].directionOrPosition[1], 50.0f);
    EXPECT_FLOAT_EQ(w.rspLights[2].directionOrPosition[2], -10.0f);
    EXPECT_EQ(w.rspLights[2].attenuation[0], 2u);
    EXPECT_EQ(w.rspLights[2].attenuation[1], 3u);
    EXPECT_EQ(w.rspLights[2].attenuation[2], 4u);
}

TEST_F(VertexTest, IndexedColourAndDeltaFormsFillTheSameLists) {
    // 12-byte vertices at a 4-byte aligned address; colours from a table at byte offsets.
    writeWord(0x700, 0x01020304);
    writeWord(0x704, 0x05060708);
    rsp().setVertexColorAddress(0x700);
    // The fourth halfword is the byte offset into the colour table: 0x700 + 4 holds 0x05060708.
    // The last two are texture coordinates.
    writeHalfwords(0x2004, {5, 6, 7, 0x0004, 32, 64});
    rsp().loadIndexedColorVertices(0x2004, 1, 3);
    const Lumara::Workload& w = workload();
    ASSERT_EQ(w.vertexCount(), 1u);
    EXPECT_EQ((std::vector<float>(w.positions.begin(), w.positions.begin() + 3)),
              (std::vector<float>{5, 6, 7}));
    EXPECT_EQ((std::vector<uint8_t>(w.colors.begin(), w.colors.begin() + 4)),
              (std::vector<uint8_t>{5, 6, 7, 8}));

    // 24-byte vertices: the previous frame's position gives the velocity.
    writeVertex(0x2100, 10, 20, 30);
    writeHalfwords(0x2110, {7, 25, 30});
    // The previous position follows the 16 bytes of the ordinary vertex. Velocity is current minus
    // previous: 10 - 7 = 3, 20 - 25 = -5, 30 - 30 = 0.
    rsp().loadVertexDeltas(0x2100, 1, 4);
    ASSERT_EQ(w.vertexCount(), 2u);
    EXPECT_EQ((std::vector<float>(w.velocities.begin() + 3, w.velocities.end())),
              (std::vector<float>{3, -5, 0}));
    EXPECT_EQ((std::vector<float>(w.positions.begin() + 3, w.positions.end())),
              (std::vector<float>{10, 20, 30}));
}

TEST_F(VertexTest, OverridesReplacePositionsByTheVertexsPlaceInItsArray) {
    // The third vertex of the array at 0x2000 takes the third float triple at 0x800.
    const float replacement[3] = {-1.5f, 2.5f, 8.0f};
    std::memcpy(&rdram[0x800 + 2 * 12], replacement, sizeof(replacement));
    // The last argument is the array's start, from which the vertex's place is worked out: (0x2020
    // - 0x2000) / 16 = 2, so its triple lies at 0x800 + 2 * 12 = 0x818.
    rsp().setVertexOverride(true, 0, 0x800, VertexAddress);
    writeVertex(VertexAddress + 32, 1, 1, 1);
    rsp().loadVertices(VertexAddress + 32, 1, 0);
    const Lumara::Workload& w = workload();
    EXPECT_EQ(w.positions, (std::vector<float>{-1.5f, 2.5f, 8.0f}));
    // The replaced x is -1.5 from the centre, 160 - 1.5 = 158.5; the vertex's own x of 1 would
    // give 161.
    EXPECT_FLOAT_EQ(w.screenPositions[0].x, 158.5f) << "clip and screen use the replaced position";

    // An override array that would leave RDRAM is not read.
    rsp().setVertexOverride(true, 0, rdramSize - 8, VertexAddress);
    // One float triple needs 12 bytes and 8 are left, so even the first vertex has no replacement
    // and keeps its own position, 4.
    writeVertex(VertexAddress, 4, 4, 4);
    rsp().loadVertices(VertexAddress, 1, 1);
    EXPECT_EQ(w.positions[3], 4.0f);
}

} // namespace vertices_test
