// Edge-coefficient triangles of raw RDP lists: a shaded, textured, depth-buffered triangle worked out
// by hand gives its three corners with their colours, texels and depths, and the walk goes on 22
// words later.
#include "tests/lumara_dl/processor_fixture.h"

#include <array>

namespace raw_triangle_test {

using namespace lumara_test;
using Lumara::DisplayList;

class RawTriangleTest : public DisplayListProcessorTest {};

TEST_F(RawTriangleTest, ShadedTexturedDepthTriangleGivesItsCornersAndSpans22Words) {
    openPair();
    // Corners (10, 10), (20, 20) and (10, 30): a vertical major edge at x = 10 from y = 10 to 30, the
    // middle edge out to (20, 20), the low edge back. Tile 2, one extra level.
    write(0x100, {
                     {0x0F0A0078, 0x00500028}, // YL 30, YM 20, YH 10
                     {0x00140000, 0xFFFF0000}, // XL 20, DxLDy -1
                     {0x000A0000, 0x00000000}, // XH 10, DxHDy 0
                     {0x000A0000, 0x00010000}, // XM 10, DxMDy 1
                     // Shade: r 200 (+2 a pixel across, -5 a line down), g 0.5, b 0, a 255.
                     {0x00C80000, 0x000000FF},
                     {0x00020000, 0x00000000},
                     {0x00008000, 0x00000000},
                     {0x00000000, 0x00000000},
                     {0xFFFB0000, 0x00000000},
                     {0x37000000, 0xDEADBEEF}, // y changes: unused here, and not a fill colour command
                     {0x00000000, 0x00000000},
                     {0x00000000, 0x00000000},
                     // Texture: s 2 texels (+1 across), t 0 (+1 down), w 1.0.
                     {0x00400000, 0x7FFF0000},
                     {0x00200000, 0x00000000},
                     {0x00000000, 0x00000000},
                     {0x00000000, 0x00000000},
                     {0x00000020, 0x00000000},
                     {0x00000000, 0x00000000},
                     {0x00000000, 0x00000000},
                     {0x00000000, 0x00000000},
                     // Depth: z 0.5, growing by 2^-11 a line down.
                     {0x40000000, 0x00000000},
                     {0x00100000, 0x00000000},
                     {0x37000000, 0x12345678}, // the next command: a fill colour
                 });
    const size_t positionsBefore = workload().rectPositions.size();
    const size_t texcoordsBefore = workload().rectTexcoords.size();
    const size_t colorsBefore = workload().rectColors.size();
    processor.processRDPLists(0x100, rdram.data() + 0x100, rdram.data() + 0x100 + 23 * 8);

    EXPECT_EQ(rdp().fillColor(), 0x12345678u);
    ASSERT_EQ(workload().rectPositions.size(), positionsBefore + 12);
    ASSERT_EQ(workload().rectTexcoords.size(), texcoordsBefore + 6);
    ASSERT_EQ(workload().rectColors.size(), colorsBefore + 12);
    const float* p = workload().rectPositions.data() + positionsBefore;
    const float* t = workload().rectTexcoords.data() + texcoordsBefore;
    const float* c = workload().rectColors.data() + colorsBefore;
    const std::array<float, 12> positions = {10, 10, 0.5f,          1, 20, 20, 0.5f + 10 / 2048.0f, 1,
                                             10, 30, 0.5f + 20 / 2048.0f, 1};
    const std::array<float, 6> texcoords = {2, 0, 12, 10, 2, 20};
    const std::array<float, 12> colors = {200 / 255.0f, 0.5f / 255, 0, 1, 170 / 255.0f, 0.5f / 255, 0, 1,
                                          100 / 255.0f, 0.5f / 255, 0, 1};
    for (size_t i = 0; i < positions.size(); i++) EXPECT_FLOAT_EQ(p[i], positions[i]) << "position " << i;
    for (size_t i = 0; i < texcoords.size(); i++) EXPECT_FLOAT_EQ(t[i], texcoords[i]) << "texcoord " << i;
    for (size_t i = 0; i < colors.size(); i++) EXPECT_FLOAT_EQ(c[i], colors[i]) << "colour " << i;
    EXPECT_EQ(state.drawCall.firstTile, 2u);
    EXPECT_EQ(state.drawCall.tileLevels, 2u);
}

TEST_F(RawTriangleTest, PerspectiveDividesTexelsByW) {
    openPair();
    rdp().setOtherMode(0x80000, 0);
    // A flat triangle (10, 10), (20, 10), (10, 20) with s = 64 and w = 0.5 everywhere: s/w is 4 texels.
    write(0x100, {
                     {0x0A000050, 0x00280028}, // texture only; YL 20, YM 10, YH 10
                     {0x00140000, 0xFFFF0000},
                     {0x000A0000, 0x00000000},
                     {0x000A0000, 0x00000000},
                     {0x00400000, 0x40000000}, // s 64, t 0, w 0x4000
                     {0, 0},
                     {0, 0},
                     {0, 0},
                     {0, 0},
                     {0, 0},
                     {0, 0},
                     {0, 0},
                 });
    const size_t before = workload().rectTexcoords.size();
    const size_t positionsBefore = workload().rectPositions.size();
    processor.processRDPLists(0x100, rdram.data() + 0x100, rdram.data() + 0x100 + 12 * 8);
    ASSERT_EQ(workload().rectTexcoords.size(), before + 6);
    EXPECT_FLOAT_EQ(workload().rectTexcoords[before], 4.0f);
    EXPECT_FLOAT_EQ(workload().rectPositions[positionsBefore + 3], 0.5f);
    EXPECT_FLOAT_EQ(workload().rectPositions[positionsBefore + 4], 20.0f);
}

} // namespace raw_triangle_test
