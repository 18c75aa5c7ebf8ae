// What the display-list tracer knows of one graphics task while it walks it: the walk's own state,
// the geometry and rasteriser state the dump renderer draws with, and the task's counts. Made for one
// task and dropped at its end.
#pragma once

#include "diag/dump_matrix.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace zanth::dltrace {

inline constexpr std::size_t max_return_addresses = 19;
inline constexpr std::size_t max_modelview_stack = 32;
inline constexpr int vertex_slots = 64;

struct VertexSlot {
    float clip[4] = {};
    float x = 0.0f, y = 0.0f, z = 0.0f; // screen
    float s = 0.0f, t = 0.0f;
    float r = 0.0f, g = 0.0f, b = 0.0f; // 0 to 1
    bool visible = false;
};

struct TileDesc {
    std::uint32_t format = 0, size = 0, line = 0, tmem = 0, palette = 0;
    std::uint32_t uls = 0, ult = 0, lrs = 0, lrt = 0;
};

// The last load into one TMEM address.
struct LoadRecord {
    std::uint32_t image_address = 0, format = 0, size = 0, width = 0;
    std::uint32_t uls = 0, ult = 0;
    bool block = false;
    std::uint32_t texels = 0, dxt = 0;
};

// A texture as the dumps see it; the row stride is not part of its identity.
struct TextureDesc {
    std::uint32_t address = 0, format = 0, size = 0, width = 0, height = 0;
    std::uint32_t stride = 0, palette = 0;
    bool odd_rows = false;

    bool operator<(const TextureDesc& other) const {
        return std::tie(address, format, size, width, height, palette, odd_rows) <
               std::tie(other.address, other.format, other.size, other.width, other.height, other.palette,
                        other.odd_rows);
    }
};

// The software-drawn picture of a dumped task, with its depth buffer.
struct Composite {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<float> depth;
};

struct TaskCounts {
    unsigned long long commands = 0, dls = 0, matrices = 0, vertices = 0, triangles = 0, texrects = 0,
                       fillrects = 0, loads = 0, triangles_drawn = 0;
};

struct TaskTrace {
    const std::uint8_t* rdram = nullptr;
    bool trace_lines = false;
    bool dumped = false;

    std::uint32_t address = 0;
    std::vector<std::uint32_t> returns;
    std::array<std::uint32_t, 16> segments{};

    Mat4 modelview{}, projection{};
    std::vector<Mat4> modelview_stack;
    float viewport_scale[2] = {160.0f, 120.0f};
    float viewport_translation[2] = {160.0f, 120.0f};
    std::uint32_t geometry_mode = 0;
    bool texture_on = false;
    std::uint32_t texture_tile = 0;
    float s_scale = 1.0f, t_scale = 1.0f;
    std::array<VertexSlot, vertex_slots> vertices{};

    std::uint32_t othermode_h = 0;
    std::array<TileDesc, 8> tiles{};
    std::uint32_t image_address = 0, image_format = 0, image_size = 0, image_width = 0;
    std::uint32_t tlut_address = 0;
    std::uint32_t fill_color = 0;
    std::uint32_t cimg_address = 0, cimg_width = 0, cimg_size = 0;
    std::map<std::uint32_t, LoadRecord> loads;

    std::set<std::uint32_t> image_addresses;
    std::set<TextureDesc> textures;
    Composite composite; // none while its width is 0
    TaskCounts counts;
    const char* suffix = "";

    TaskTrace() {
        mat4_identity(modelview);
        mat4_identity(projection);
    }
    bool has_composite() const { return composite.width > 0; }
    // Other-mode high word: the cycle type, and palette entries as IA16 rather than RGBA5551.
    std::uint32_t cycle_type() const { return (othermode_h >> 20) & 3; }
    bool ia16_palette() const { return ((othermode_h >> 14) & 3) == 3; }
};

} // namespace zanth::dltrace
