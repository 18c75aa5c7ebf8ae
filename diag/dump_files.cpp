/*
 * Names and decodes the images of one dumped task and hands them to the PNG writer.
 * write_task_dumps drives the rest: it walks the textures the trace collected, then the composite
 * if there is one, then the colour image, building a name and a pixel vector for each. Both
 * decoders go through the bounded guest reads, so a bad address yields zero data instead of a
 * stray access.
 */
#include "diag/dump_files.h"

#include "diag/dump_guest.h"
#include "diag/dump_raster.h"
#include "diag/dump_texels.h"
#include "diag/dump_tiles.h"
#include "gfx/png_writer.h"

#include <cstdio>

namespace zanth::dltrace {

// The name is built from address, format, texel size and dimensions, so a 32 x 32 CI texture of 4
// bits at 0x12340 in task 7 becomes task00007_tex_012340_CI4_32x32.png. Textures that differ in
// palette alone share a name.
std::string texture_file_name(std::uint32_t task, const TextureDesc& texture) {
    char name[96];
    std::snprintf(name, sizeof name, "task%05u_tex_%06X_%s%d_%ux%u.png", task, texture.address,
                  format_name(texture.format), bits_per_texel(texture.size), texture.width, texture.height);
    return name;
}

std::string composite_file_name(std::uint32_t task, int width, int height) {
    char name[64];
    std::snprintf(name, sizeof name, "task%05u_composite2d_%dx%d.png", task, width, height);
    return name;
}

std::string colour_image_file_name(std::uint32_t task, std::uint32_t address) {
    char name[64];
    std::snprintf(name, sizeof name, "task%05u_rdram_cimg_%06X.png", task, address);
    return name;
}

std::vector<std::uint32_t> decode_texture(const std::uint8_t* rdram, const TextureDesc& texture, bool ia16_palette) {
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(texture.width) * texture.height);
    for (std::uint32_t y = 0; y < texture.height; ++y) {
        for (std::uint32_t x = 0; x < texture.width; ++x) {
            // The stride, not the width, separates rows, since a tile may show part of a wider
            // image.
            pixels.push_back(fetch_texel(rdram, texture.address, texture.format, texture.size,
                                         x + y * texture.stride, texture.palette, ia16_palette,
                                         texel_row_xor(texture, y)));
        }
    }
    return pixels;
}

std::vector<std::uint32_t> decode_colour_image(const std::uint8_t* rdram, std::uint32_t address, std::uint32_t width) {
    // Width 320 gives 320 x 240 = 76,800 pixels.
    const std::size_t count = static_cast<std::size_t>(width) * (width * 3 / 4);
    std::vector<std::uint32_t> pixels(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t value =
            guest_half(rdram, (address + static_cast<std::uint32_t>(i) * 2) & texture_address_mask);
        // The alpha bit of a 16-bit pixel would make parts of the picture transparent, so it is
        // overridden.
        pixels[i] = rgba5551_to_rgba8(value) | 0xFF000000u;
    }
    return pixels;
}

void write_task_dumps(const TaskTrace& trace, std::uint32_t task, const std::filesystem::path& folder) {
    const bool ia16 = trace.ia16_palette();
    for (const TextureDesc& texture : trace.textures) {
        dump::write_png(folder / texture_file_name(task, texture), decode_texture(trace.rdram, texture, ia16),
                        static_cast<int>(texture.width), static_cast<int>(texture.height));
    }
    if (trace.has_composite()) {
        dump::write_png(folder / composite_file_name(task, trace.composite.width, trace.composite.height),
                        trace.composite.pixels, trace.composite.width, trace.composite.height);
    }
    // The width comes from the display list; these bounds keep the decoded buffer at no more than
    // 1024 x 768 pixels.
    if (trace.cimg_size == size_16 && trace.cimg_width >= min_composite_width &&
        trace.cimg_width <= max_composite_width) {
        dump::write_png(folder / colour_image_file_name(task, trace.cimg_address),
                        decode_colour_image(trace.rdram, trace.cimg_address, trace.cimg_width),
                        static_cast<int>(trace.cimg_width), static_cast<int>(trace.cimg_width * 3 / 4));
    }
}

} // namespace zanth::dltrace
