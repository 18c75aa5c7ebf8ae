// One shaded triangle from the display-list side to the pixels of its render target, on lavapipe with
// validation on: the side loads three vertices and draws them as a game would, its full sync uploads
// the frame and hands it to the workload queue, whose thread runs the draw-data compute stage and
// records the pair through the framebuffer renderer's raster pipelines. The expected colours are the
// vertex colours blended by the barycentric weights of each pixel's centre, worked out by hand.
#include "tests/lumara_frame/vulkan/display_list_frame_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace ferrin_test {
namespace display_list_triangle_vulkan_test {

constexpr uint32_t width = DisplayListFrame::width;
constexpr uint32_t height = DisplayListFrame::height;

// A triangle over the image's top left half: corners at pixels (0, 0), (32, 0) and (0, 16) in red,
// green and blue; the combiner passes the shade colour in one cycle, without dither or blending.
void drawShadedTriangle(DisplayListFrame& side) {
    constexpr uint64_t a = 15, b = 15, c = 31, d = 4, aa = 7, ab = 7, ac = 7, ad = 4; // (0 - 0) * 0 + shade
    const uint64_t w0 = a << 20 | c << 15 | aa << 12 | ac << 9 | a << 5 | c;
    const uint64_t w1 =
        b << 28 | b << 24 | aa << 21 | ac << 18 | d << 15 | ab << 12 | ad << 9 | d << 6 | ab << 3 | ad;
    side.rdp().setCombine(w1 << 32 | w0);
    side.rdp().setOtherMode(3u << 6, 0); // one cycle, no dither
    side.rsp().setGeometryMode(0x200000);
    constexpr uint32_t vertices = DisplayListFrame::VertexAddress;
    side.writeVertex(vertices, -16, 8, 0, 0, 0, 0xFF0000FF);
    side.writeVertex(vertices + 16, 16, 8, 0, 0, 0, 0x00FF00FF);
    side.writeVertex(vertices + 32, -16, -8, 0, 0, 0, 0x0000FFFF);
    side.rsp().loadVertices(vertices, 3, 0);
    side.rsp().drawTriangle(0, 1, 2);
}

using DisplayListTriangleTest = DisplayListFrameTest;

TEST_F(DisplayListTriangleTest, AShadedTriangleDrawsItsBlendedVertexColours) {
    drawShadedTriangle(*side_);
    drawFrame();

    const std::vector<uint8_t> image = pixels();
    ASSERT_EQ(image.size(), size_t{width} * height * 4);
    // Pixels well inside the triangle, sampled where the console samples them, at their top left
    // corners: the weights of green and blue are x / 32 and y / 16.
    const std::array<std::array<uint32_t, 2>, 3> inside = {{{4, 4}, {12, 2}, {2, 10}}};
    for (const auto& [x, y] : inside) {
        const double g = double(x) / width, b = double(y) / height, r = 1.0 - g - b;
        const uint8_t* p = &image[(y * width + x) * 4];
        EXPECT_NEAR(p[0], std::lround(255 * r), 2) << x << ", " << y;
        EXPECT_NEAR(p[1], std::lround(255 * g), 2) << x << ", " << y;
        EXPECT_NEAR(p[2], std::lround(255 * b), 2) << x << ", " << y;
    }
    // Past the hypotenuse the target keeps its clear.
    for (const auto& [x, y] : std::array<std::array<uint32_t, 2>, 2>{{{30, 14}, {20, 12}}}) {
        const uint8_t* p = &image[(y * width + x) * 4];
        EXPECT_EQ(p[0] + p[1] + p[2], 0) << x << ", " << y;
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace display_list_triangle_vulkan_test
} // namespace ferrin_test
