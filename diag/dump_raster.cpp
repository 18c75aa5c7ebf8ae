/*
 * Rasterises a task's geometry into trace.composite on the CPU. create_composite must run first,
 * because the drawing functions return at once while the image has no width. project_vertices
 * turns guest vertices into screen-space slots using the matrices, viewport and scales current at
 * that moment, and draw_triangle later fills from those slots. Rectangles skip the slots and the
 * depth buffer and write straight over the pixels. Textures are found through resolve_tile_texture
 * and read texel by texel from guest memory as each pixel is drawn.
 */
#include "diag/dump_raster.h"

#include "diag/dump_guest.h"
#include "diag/dump_texels.h"
#include "diag/dump_tiles.h"

#include <algorithm>
#include <cmath>

namespace zanth::dltrace {

namespace {

// Smallest clip w that is projected; it keeps points at or behind the eye out of the divisions by
// w.
constexpr float visible_w = 0.01f;
constexpr float max_screen_coordinate = 1.0e6f;
constexpr float far_depth = 1.0e30f;
constexpr std::uint32_t geometry_zbuffer = 0x1;
constexpr std::uint32_t geometry_lighting = 0x20000;
constexpr std::uint32_t cycle_copy = 2;
constexpr std::uint32_t cycle_fill = 3;
// Triangle texels below this alpha are dropped whole, as triangles are not blended; texture
// rectangles blend instead.
constexpr std::uint32_t min_drawn_alpha = 0x20;

std::int16_t guest_s16(const std::uint8_t* rdram, std::uint32_t address) {
    return static_cast<std::int16_t>(guest_half(rdram, address & command_address_mask));
}

// A float known to be finite and bounded, as an int.
int to_int(double value, int low, int high) {
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined.
    return static_cast<int>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

std::uint32_t shade_channel(float shade, std::uint32_t texel) {
    const float product = shade * static_cast<float>(texel);
    // Written as a negated comparison so that NaN also ends here, before the cast below could meet
    // it.
    if (!(product < 255.0f)) return 255;
    return product > 0.0f ? static_cast<std::uint32_t>(product) : 0;
}

std::uint32_t wrap(std::int64_t value, std::uint32_t size) {
    // The remainder takes the sign of the value, so negatives are shifted up: -1 in a size of 32
    // becomes 31. The size must not be 0.
    const std::int64_t remainder = value % static_cast<std::int64_t>(size);
    return static_cast<std::uint32_t>(remainder < 0 ? remainder + size : remainder);
}

// Twice the signed area of the triangle a, b, p; the sign tells on which side of the line a-b the
// point lies. For (0,0), (4,0), (0,4) it gives 16.
float edge(float ax, float ay, float bx, float by, float px, float py) {
    return (py - ay) * (bx - ax) - (px - ax) * (by - ay);
}

bool usable(const VertexSlot& v) {
    // `visible` is tested first because project_vertices leaves x, y and z at their old values for
    // a vertex that fails the w test.
    return v.visible && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) &&
           std::fabs(v.x) <= max_screen_coordinate && std::fabs(v.y) <= max_screen_coordinate;
}

} // namespace

void create_composite(TaskTrace& trace, std::uint32_t width) {
    Composite& image = trace.composite;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(width * 3 / 4);
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    image.pixels.assign(count, opaque_black);
    // Starts farther than ordinary depths, so the first surface to reach a pixel passes the depth
    // test.
    image.depth.assign(count, far_depth);
}

void project_vertices(TaskTrace& trace, std::uint32_t address, int first_slot, std::uint32_t count) {
    Mat4 combined;
    // Row vectors multiply from the left, so modelview comes first; combining once saves a product
    // per vertex.
    mat4_multiply(combined, trace.modelview, trace.projection);
    const bool lit = (trace.geometry_mode & geometry_lighting) != 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const int slot = first_slot + static_cast<int>(i);
        // Skips the one slot instead of stopping, so a negative first slot still loads the
        // vertices that land in range.
        if (slot < 0 || slot >= vertex_slots) continue;
        // A vertex takes 16 bytes: position halves at 0, 2 and 4, texture coordinates at 8 and 10,
        // colour or normal bytes from 12.
        const std::uint32_t at = address + i * 16;
        const float p[4] = {static_cast<float>(guest_s16(trace.rdram, at)),
                            static_cast<float>(guest_s16(trace.rdram, at + 2)),
                            static_cast<float>(guest_s16(trace.rdram, at + 4)), 1.0f};
        VertexSlot& v = trace.vertices[static_cast<std::size_t>(slot)];
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += p[k] * combined.m[k][column];
            v.clip[column] = sum;
        }
        const float w = v.clip[3];
        // A NaN w compares false here and leaves the vertex invisible.
        v.visible = w > visible_w;
        if (v.visible) {
            v.x = v.clip[0] / w * trace.viewport_scale[0] + trace.viewport_translation[0];
            // Negated because clip y points up while image rows count down: with scale and
            // translation 120, y equal to w lands on row 0.
            v.y = -v.clip[1] / w * trace.viewport_scale[1] + trace.viewport_translation[1];
            v.z = v.clip[2] / w;
        }
        // Texture coordinates carry five fraction bits, so dividing by 32 gives texels: 64 at
        // scale 1 is texel 2.
        v.s = static_cast<float>(guest_s16(trace.rdram, at + 8)) * trace.s_scale / 32.0f;
        v.t = static_cast<float>(guest_s16(trace.rdram, at + 10)) * trace.t_scale / 32.0f;
        if (lit) {
            const auto normal_y = static_cast<std::int8_t>(guest_byte(trace.rdram, (at + 13) & command_address_mask));
            // With lighting on, the bytes hold a normal, not a colour. A grey from its y part
            // stands in for the lights: 0 gives 0.55 and 127 gives 1.0.
            v.r = v.g = v.b = std::fabs(static_cast<float>(normal_y) / 127.0f) * 0.45f + 0.55f;
        } else {
            v.r = guest_byte(trace.rdram, (at + 12) & command_address_mask) / 255.0f;
            v.g = guest_byte(trace.rdram, (at + 13) & command_address_mask) / 255.0f;
            v.b = guest_byte(trace.rdram, (at + 14) & command_address_mask) / 255.0f;
        }
    }
}

void draw_triangle(TaskTrace& trace, const VertexSlot& v1, const VertexSlot& v2, const VertexSlot& v3) {
    Composite& image = trace.composite;
    if (image.width <= 0) return;
    if (!usable(v1) || !usable(v2) || !usable(v3)) return;
    const float area = edge(v1.x, v1.y, v2.x, v2.y, v3.x, v3.y);
    // The area divides every weight below, so a degenerate triangle has to stop here.
    if (area == 0.0f || !std::isfinite(area)) return;

    TextureDesc texture;
    const bool textured = trace.texture_on && resolve_tile_texture(trace, trace.texture_tile, texture);
    const bool ia16 = trace.ia16_palette();
    const bool depth_test = (trace.geometry_mode & geometry_zbuffer) != 0;

    // The clamp limits differ on purpose so that a triangle off the image gives an empty loop:
    // wholly to the left, x1 is -1 and x0 is 0; wholly to the right, x0 is the width and x1 one
    // less.
    const int x0 = to_int(std::floor(std::min({v1.x, v2.x, v3.x})), 0, image.width);
    const int x1 = to_int(std::ceil(std::max({v1.x, v2.x, v3.x})), -1, image.width - 1);
    const int y0 = to_int(std::floor(std::min({v1.y, v2.y, v3.y})), 0, image.height);
    const int y1 = to_int(std::ceil(std::max({v1.y, v2.y, v3.y})), -1, image.height - 1);
    // Counted before any pixel is tested, so a triangle outside the image counts as well.
    ++trace.counts.triangles_drawn;

    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            // Dividing by the signed area makes the weights positive inside for either winding, so
            // no face is culled. Each weight belongs to the vertex opposite its edge, and together
            // they add up to 1.
            const float b1 = edge(v2.x, v2.y, v3.x, v3.y, px, py) / area;
            const float b2 = edge(v3.x, v3.y, v1.x, v1.y, px, py) / area;
            const float b3 = edge(v1.x, v1.y, v2.x, v2.y, px, py) / area;
            if (b1 < 0.0f || b2 < 0.0f || b3 < 0.0f) continue;
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                   static_cast<std::size_t>(x);
            const float z = b1 * v1.z + b2 * v2.z + b3 * v3.z;
            // Equal depth passes, so a later triangle on the same plane covers the earlier one.
            if (depth_test && z > image.depth[at]) continue;
            const float r = b1 * v1.r + b2 * v2.r + b3 * v3.r;
            const float g = b1 * v1.g + b2 * v2.g + b3 * v3.g;
            const float b = b1 * v1.b + b2 * v2.b + b3 * v3.b;
            std::uint32_t pixel;
            if (textured) {
                // Interpolates 1/w, then divides the interpolated s/w and t/w by it for
                // perspective. Halfway between s 0 at w 1 and s 32 at w 3, q is 0.667 and s/w is
                // 5.33, which gives texel 8 and not 16.
                const float q = b1 / v1.clip[3] + b2 / v2.clip[3] + b3 / v3.clip[3];
                const double s = std::floor((b1 * v1.s / v1.clip[3] + b2 * v2.s / v2.clip[3] +
                                             b3 * v3.s / v3.clip[3]) / q);
                const double t = std::floor((b1 * v1.t / v1.clip[3] + b2 * v2.t / v2.clip[3] +
                                             b3 * v3.t / v3.clip[3]) / q);
                // Non-finite coordinates must be dropped before the integer casts, whose result
                // would be undefined.
                if (!(q > 0.0f) || !std::isfinite(s) || !std::isfinite(t)) continue;
                const std::uint32_t ts = wrap(static_cast<std::int64_t>(std::clamp(s, -1.0e9, 1.0e9)), texture.width);
                const std::uint32_t tt = wrap(static_cast<std::int64_t>(std::clamp(t, -1.0e9, 1.0e9)), texture.height);
                const std::uint32_t texel =
                    fetch_texel(trace.rdram, texture.address, texture.format, texture.size, ts + tt * texture.stride,
                                texture.palette, ia16, texel_row_xor(texture, tt));
                // Tested before the depth write, so the see-through parts of a cut-out texture do
                // not hide what is drawn behind them later.
                if (pixel_alpha(texel) < min_drawn_alpha) continue;
                pixel = make_pixel(shade_channel(r, texel & 0xFF), shade_channel(g, (texel >> 8) & 0xFF),
                                   shade_channel(b, (texel >> 16) & 0xFF), 255);
            } else {
                pixel = make_pixel(shade_channel(r, 255), shade_channel(g, 255), shade_channel(b, 255), 255);
            }
            image.pixels[at] = pixel;
            // Depth is stored even with the test off, so later tested triangles compare against
            // this surface.
            image.depth[at] = z;
        }
    }
}

void draw_texrect(TaskTrace& trace, std::uint32_t w0, std::uint32_t w1, std::uint32_t st_word,
                  std::uint32_t step_word) {
    Composite& image = trace.composite;
    if (image.width <= 0) return;
    TextureDesc texture;
    if (!resolve_tile_texture(trace, (w1 >> 24) & 7, texture)) return;
    const TileDesc& tile = trace.tiles[(w1 >> 24) & 7];
    const bool ia16 = trace.ia16_palette();

    // Corners are in quarter pixels. The upper left drops its two fraction bits here, while the
    // lower right keeps them until the division by 4 below.
    const int ulx = static_cast<int>((w1 >> 14) & 0x3FF);
    const int uly = static_cast<int>((w1 >> 2) & 0x3FF);
    int lrx = static_cast<int>((w0 >> 12) & 0xFFF);
    int lry = static_cast<int>(w0 & 0xFFF);
    const std::int64_t s0 = static_cast<std::int16_t>(st_word >> 16);
    const std::int64_t t0 = static_cast<std::int16_t>(st_word & 0xFFFF);
    std::int64_t dsdx = static_cast<std::uint16_t>(step_word >> 16);
    const std::int64_t dtdy = static_cast<std::int16_t>(step_word & 0xFFFF);
    // In copy mode the s step covers four pixels and the lower-right corner is inclusive. A step
    // of 4096 becomes 1024, one texel a pixel, and adding 4 quarter pixels turns the corner into
    // an exclusive end.
    if (trace.cycle_type() == cycle_copy) {
        dsdx /= 4;
        lrx += 4;
        lry += 4;
    }
    const int rows_end = std::min(image.height, lry / 4);
    const int columns_end = std::min(image.width, lrx / 4);
    for (int y = uly; y < rows_end; ++y) {
        // The start has 5 fraction bits and the step 10, so the start is scaled by 32 before they
        // are added. A start of 64 with a step of 1024 gives (2048 + 3072) >> 10 = 5 at the third
        // row down. The tile's own origin is then taken off.
        const std::int64_t t = ((t0 * 32 + (y - uly) * dtdy) >> 10) - tile.ult / 4;
        // Rows outside the tile are left undrawn, whereas triangles wrap; the check also makes the
        // unsigned cast below valid.
        if (t < 0 || t >= texture.height) continue;
        for (int x = ulx; x < columns_end; ++x) {
            const std::int64_t s = ((s0 * 32 + (x - ulx) * dsdx) >> 10) - tile.uls / 4;
            if (s < 0 || s >= texture.width) continue;
            const auto ts = static_cast<std::uint32_t>(s);
            const auto tt = static_cast<std::uint32_t>(t);
            const std::uint32_t texel =
                fetch_texel(trace.rdram, texture.address, texture.format, texture.size, ts + tt * texture.stride,
                            texture.palette, ia16, texel_row_xor(texture, tt));
            const std::uint32_t alpha = pixel_alpha(texel);
            if (alpha == 0) continue;
            std::uint32_t& pixel = image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                                static_cast<std::size_t>(x)];
            std::uint32_t blended = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t over = (texel >> shift) & 0xFF;
                const std::uint32_t under = (pixel >> shift) & 0xFF;
                // Integer blend per channel: 200 over 100 at alpha 128 gives (25600 + 12700) / 255
                // = 150.
                blended |= (alpha == 255 ? over : (alpha * over + (255 - alpha) * under) / 255) << shift;
            }
            pixel = blended | 0xFF000000u;
        }
    }
}

void draw_fillrect(TaskTrace& trace, std::uint32_t w0, std::uint32_t w1) {
    Composite& image = trace.composite;
    if (image.width <= 0 || trace.cycle_type() != cycle_fill || trace.cimg_size != size_16) return;
    // The fill register's low 16 bits serve as the colour of every pixel.
    const std::uint32_t colour = rgba5551_to_rgba8(static_cast<std::uint16_t>(trace.fill_color)) | 0xFF000000u;
    // The lower-right corner is inclusive in fill mode, hence the limit of width - 1 and the <= in
    // the loops. The start fields are unsigned, so no lower clamp is needed.
    const int x_end = std::min(image.width - 1, static_cast<int>((w0 >> 14) & 0x3FF));
    const int y_end = std::min(image.height - 1, static_cast<int>((w0 >> 2) & 0x3FF));
    for (int y = static_cast<int>((w1 >> 2) & 0x3FF); y <= y_end; ++y) {
        for (int x = static_cast<int>((w1 >> 14) & 0x3FF); x <= x_end; ++x) {
            image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                         static_cast<std::size_t>(x)] = colour;
        }
    }
}

} // namespace zanth::dltrace
