/*
 * Reads commands from RDRAM as pairs of words and applies them in list order to one TaskTrace, the
 * state the handlers share. Matrices, segments, tiles and the current image are set by some
 * commands and read by later ones, so the order matters. Calls, branches and returns work by
 * rewriting the trace's address, which the loop reads for its next command. Along the way the
 * handlers count, print and pass shapes to the dump renderer.
 */
#include "diag/dl_trace_walk.h"

#include "diag/dl_tracer.h"
#include "diag/dump_guest.h"
#include "diag/dump_raster.h"
#include "diag/dump_texels.h"
#include "diag/dump_tiles.h"

#include <cstdio>

namespace zanth::dltrace {

namespace {

enum Opcode : std::uint32_t {
    g_vtx = 0x01,
    g_tri1 = 0x05,
    g_tri2 = 0x06,
    g_quad = 0x07,
    g_texture = 0xD7,
    g_popmtx = 0xD8,
    g_geometrymode = 0xD9,
    g_mtx = 0xDA,
    g_moveword = 0xDB,
    g_movemem = 0xDC,
    g_dl = 0xDE,
    g_enddl = 0xDF,
    g_setothermode_h = 0xE3,
    g_texrect = 0xE4,
    g_texrectflip = 0xE5,
    g_rdpsetothermode = 0xEF,
    g_loadtlut = 0xF0,
    g_settilesize = 0xF2,
    g_loadblock = 0xF3,
    g_loadtile = 0xF4,
    g_settile = 0xF5,
    g_fillrect = 0xF6,
    g_setfillcolor = 0xF7,
    g_settimg = 0xFD,
    g_setcimg = 0xFF,
};

// The push flag is inverted in the command: a clear bit means push.
constexpr std::uint32_t mtx_push_clear = 0x01;
constexpr std::uint32_t mtx_load = 0x02;
constexpr std::uint32_t mtx_projection = 0x04;
constexpr std::uint32_t moveword_segment = 6;
constexpr std::uint32_t movemem_viewport = 8;

// The low four bits of the top byte pick the segment. With segment 6 at 0x200000, 0x06001000
// becomes 0x201000 once the mask drops the segment number.
std::uint32_t resolve(const TaskTrace& trace, std::uint32_t address) {
    return (address + trace.segments[(address >> 24) & 15]) & command_address_mask;
}

void print_data_line(const TaskTrace& trace, std::uint32_t address, std::uint32_t length) {
    if (!trace.trace_lines) return;
    std::printf("[trace]   data %06X+%u %08X\n", address, length, hash_guest_words(trace.rdram, address, length));
}

// Each index is stored doubled in its byte, so the shifts start one bit higher: byte 0x0A is slot
// 5. The mask of 63 keeps the index inside the 64 slots.
void draw_slots(TaskTrace& trace, std::uint32_t word) {
    draw_triangle(trace, trace.vertices[(word >> 17) & 63], trace.vertices[(word >> 9) & 63],
                  trace.vertices[(word >> 1) & 63]);
}

// Corners stay in quarter texels as encoded: 124 is texel 31. Users of these fields divide by 4.
void set_tile_size(TileDesc& tile, std::uint32_t w0, std::uint32_t w1) {
    tile.uls = (w0 >> 12) & 0xFFF;
    tile.ult = w0 & 0xFFF;
    tile.lrs = (w1 >> 12) & 0xFFF;
    tile.lrt = w1 & 0xFFF;
}

LoadRecord load_from_image(const TaskTrace& trace, std::uint32_t w0) {
    LoadRecord load;
    load.image_address = trace.image_address;
    load.format = trace.image_format;
    load.size = trace.image_size;
    load.width = trace.image_width;
    load.uls = (w0 >> 12) & 0xFFF;
    load.ult = w0 & 0xFFF;
    return load;
}

// A projection matrix returns before the push below, so only the modelview has a stack.
void matrix(TaskTrace& trace, std::uint32_t w0, std::uint32_t w1) {
    ++trace.counts.matrices;
    Mat4 loaded;
    read_fixed_matrix(loaded, trace.rdram, resolve(trace, w1));
    const std::uint32_t flags = w0 & 0xFF;
    const bool load = (flags & mtx_load) != 0;
    if (flags & mtx_projection) {
        if (trace.trace_lines) {
            std::printf("[trace]   proj%s", load ? "" : " mul");
            for (const auto& row : loaded.m) {
                for (const float element : row) std::printf(" %.6g", static_cast<double>(element));
            }
            std::printf("\n");
        }
        if (load) {
            trace.projection = loaded;
        } else {
            mat4_multiply(trace.projection, loaded, trace.projection);
        }
        return;
    }
    // The push must come before the load or multiply, so that a pop brings back the old matrix.
    // With 32 matrices saved the push is skipped, but the modelview still changes.
    if (!(flags & mtx_push_clear) && trace.modelview_stack.size() < max_modelview_stack) {
        trace.modelview_stack.push_back(trace.modelview);
    }
    if (load) {
        trace.modelview = loaded;
    } else {
        mat4_multiply(trace.modelview, loaded, trace.modelview);
    }
}

// The word counts bytes, 64 to a matrix, so 128 pops two. Once the stack is empty the rest of the
// count is ignored and the modelview stays.
void pop_matrices(TaskTrace& trace, std::uint32_t w1) {
    for (std::uint32_t count = w1 / 64; count > 0 && !trace.modelview_stack.empty(); --count) {
        trace.modelview = trace.modelview_stack.back();
        trace.modelview_stack.pop_back();
    }
}

// The low byte holds the field's length less one, and the next byte its distance from the top bit.
// Bytes 10 and 1 give length 2 and shift 31 - 10 - 1 = 20, the cycle type's bits. The value in w1
// is already in position.
void set_othermode_h(TaskTrace& trace, std::uint32_t w0, std::uint32_t w1) {
    const int len = static_cast<int>(w0 & 0xFF) + 1;
    const int shift = 31 - static_cast<int>((w0 >> 8) & 0xFF) - static_cast<int>(w0 & 0xFF);
    // A negative shift would be undefined, so such a field is ignored. The mask is built in 64
    // bits because a length of 32 is allowed.
    if (shift < 0 || len + shift > 32) return;
    const std::uint64_t mask = ((std::uint64_t{1} << len) - 1) << shift;
    trace.othermode_h = static_cast<std::uint32_t>((trace.othermode_h & ~mask) | (w1 & mask));
}

// The rectangle spans 24 bytes: its own command and two more whose second words carry the texture
// coordinates and steps. For a command at 0x1000 these are at 0x100C and 0x1014. The address
// already stands at 0x1008, so adding 16 continues at 0x1018 and the halves are not run as
// commands.
void texrect(TaskTrace& trace, std::uint32_t command, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t st_word = guest_word(trace.rdram, (command + 12) & command_address_mask);
    const std::uint32_t step_word = guest_word(trace.rdram, (command + 20) & command_address_mask);
    if (trace.trace_lines) std::printf("[trace]   texrect halves %08X %08X\n", st_word, step_word);
    trace.address = (trace.address + 16) & command_address_mask;
    ++trace.counts.texrects;
    TextureDesc texture;
    if (resolve_tile_texture(trace, (w1 >> 24) & 7, texture)) trace.textures.insert(texture);
    draw_texrect(trace, w0, w1, st_word, step_word);
}

void vertices(TaskTrace& trace, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t count = (w0 >> 12) & 0xFF;
    // The field holds the slot after the last vertex, so the count is subtracted: end 32 with
    // count 32 starts at slot 0. The arithmetic is signed because a count above the end gives a
    // negative first slot.
    const int first = static_cast<int>((w0 >> 1) & 0x7F) - static_cast<int>(count);
    const std::uint32_t address = resolve(trace, w1);
    trace.counts.vertices += count;
    print_data_line(trace, address, count * 16);
    if (trace.has_composite()) project_vertices(trace, address, first, count);
}

void load_block(TaskTrace& trace, std::uint32_t w0, std::uint32_t w1) {
    ++trace.counts.loads;
    LoadRecord load = load_from_image(trace, w0);
    load.block = true;
    load.texels = ((w1 >> 12) & 0xFFF) + 1;
    load.dxt = w1 & 0xFFF;
    // Keyed by the tile's TMEM address, so a later load to the same place replaces this record.
    // The tile's corners are left alone, unlike in load_tile.
    trace.loads[trace.tiles[(w1 >> 24) & 7].tmem] = load;
    print_data_line(trace, trace.image_address, (nibbles_per_texel(trace.image_size) * load.texels + 1) / 2);
}

void load_tile(TaskTrace& trace, std::uint32_t w0, std::uint32_t w1) {
    ++trace.counts.loads;
    TileDesc& tile = trace.tiles[(w1 >> 24) & 7];
    set_tile_size(tile, w0, w1);
    trace.loads[tile.tmem] = load_from_image(trace, w0);
    if (!trace.trace_lines) return;
    const std::uint32_t nibbles = nibbles_per_texel(trace.image_size);
    const std::uint32_t row_bytes = (nibbles * trace.image_width + 1) / 2;
    // The printed range covers whole image rows from the first texel. With 64 texels of 2 nibbles
    // a row is 64 bytes; ult 32 and uls 16 start 8 * 64 + 4 = 516 bytes in, and lrt 60 gives 15 -
    // 8 + 1 = 8 rows, or 512 bytes.
    const std::uint32_t start = trace.image_address + (tile.ult / 4) * row_bytes + (nibbles * (tile.uls / 4)) / 2;
    print_data_line(trace, start, row_bytes * ((tile.lrt / 4) - (tile.ult / 4) + 1));
}

// One command; false when it ends the walk.
bool step(TaskTrace& trace, std::uint32_t command, std::uint32_t w0, std::uint32_t w1) {
    switch (w0 >> 24) {
    case g_vtx: vertices(trace, w0, w1); break;
    case g_tri1:
        ++trace.counts.triangles;
        draw_slots(trace, w0);
        break;
    case g_tri2:
    case g_quad:
        trace.counts.triangles += 2;
        draw_slots(trace, w0);
        draw_slots(trace, w1);
        break;
    case g_texture:
        trace.texture_on = (w0 & 0xFF) != 0;
        trace.texture_tile = (w0 >> 8) & 7;
        // A scale of 0 is taken as 1.0; 0x8000 gives 0.5.
        trace.s_scale = (w1 >> 16) != 0 ? static_cast<float>(w1 >> 16) / 65536.0f : 1.0f;
        trace.t_scale = (w1 & 0xFFFF) != 0 ? static_cast<float>(w1 & 0xFFFF) / 65536.0f : 1.0f;
        break;
    case g_popmtx: pop_matrices(trace, w1); break;
    // The low 24 bits of w0 are the mode bits to keep; w1 then adds the bits to set.
    case g_geometrymode: trace.geometry_mode = (trace.geometry_mode & w0 & 0xFFFFFF) | w1; break;
    case g_mtx: matrix(trace, w0, w1); break;
    case g_moveword:
        // The offset is in bytes, four to a segment: 0x18 is segment 6. The mask 0x3C limits the
        // index to 0 through 15.
        if (((w0 >> 16) & 0xFF) == moveword_segment) trace.segments[(w0 & 0x3C) / 4] = w1 & command_address_mask;
        break;
    case g_movemem:
        if ((w0 & 0xFF) == movemem_viewport) {
            const std::uint32_t at = resolve(trace, w1);
            for (std::uint32_t axis = 0; axis < 2; ++axis) {
                const auto scale = static_cast<std::int16_t>(guest_half(trace.rdram, (at + axis * 2) & command_address_mask));
                const auto move = static_cast<std::int16_t>(guest_half(trace.rdram, (at + 8 + axis * 2) & command_address_mask));
                // The halves are signed with two fraction bits, so 640 becomes 160.0.
                trace.viewport_scale[axis] = static_cast<float>(scale) / 4.0f;
                trace.viewport_translation[axis] = static_cast<float>(move) / 4.0f;
            }
        }
        break;
    case g_dl:
        ++trace.counts.dls;
        // Zero here is a call and saves the address of the next command. Any other value is a
        // branch that saves nothing, so the target list's end returns to the earlier caller, or
        // ends the walk if there is none.
        if (((w0 >> 16) & 0xFF) == 0) {
            if (trace.returns.size() >= max_return_addresses) {
                trace.suffix = " (BAD)";
                return false;
            }
            trace.returns.push_back(trace.address);
        }
        trace.address = resolve(trace, w1);
        break;
    case g_enddl:
        if (trace.returns.empty()) return false;
        trace.address = trace.returns.back() & command_address_mask;
        trace.returns.pop_back();
        break;
    case g_setothermode_h: set_othermode_h(trace, w0, w1); break;
    case g_texrect:
    case g_texrectflip: texrect(trace, command, w0, w1); break;
    case g_rdpsetothermode: trace.othermode_h = w0 & 0xFFFFFF; break;
    case g_loadtlut:
        ++trace.counts.loads;
        trace.tlut_address = trace.image_address;
        // The field is the entry count less one, at two bytes an entry: 255 prints 512 bytes.
        print_data_line(trace, trace.image_address, (((w1 >> 14) & 0x3FF) + 1) * 2);
        break;
    case g_settilesize: set_tile_size(trace.tiles[(w1 >> 24) & 7], w0, w1); break;
    case g_loadblock: load_block(trace, w0, w1); break;
    case g_loadtile: load_tile(trace, w0, w1); break;
    case g_settile: {
        TileDesc& tile = trace.tiles[(w1 >> 24) & 7];
        tile.format = (w0 >> 21) & 7;
        tile.size = (w0 >> 19) & 3;
        tile.line = (w0 >> 9) & 0x1FF;
        tile.tmem = w0 & 0x1FF;
        tile.palette = (w1 >> 20) & 15;
        break;
    }
    case g_fillrect:
        ++trace.counts.fillrects;
        draw_fillrect(trace, w0, w1);
        break;
    case g_setfillcolor: trace.fill_color = w1; break;
    case g_settimg:
        trace.image_address = resolve(trace, w1);
        trace.image_addresses.insert(trace.image_address);
        trace.image_format = (w0 >> 21) & 7;
        trace.image_size = (w0 >> 19) & 3;
        trace.image_width = (w0 & 0xFFF) + 1;
        break;
    case g_setcimg:
        trace.cimg_address = resolve(trace, w1);
        trace.cimg_width = (w0 & 0xFFF) + 1;
        trace.cimg_size = (w0 >> 19) & 3;
        // Only the first colour image of fitting width creates the composite; later ones change
        // the cimg fields but not the picture.
        if (trace.dumped && !trace.has_composite() && trace.cimg_width >= min_composite_width &&
            trace.cimg_width <= max_composite_width) {
            create_composite(trace, trace.cimg_width);
        }
        break;
    // Other commands change no state, yet they are counted and stepped over as eight bytes.
    default: break;
    }
    return true;
}

} // namespace

void walk_display_list(TaskTrace& trace) {
    trace.address &= command_address_mask;
    for (;;) {
        // A list can branch back into itself and never reach an end, so this limit is what
        // guarantees that the loop stops.
        if (trace.counts.commands >= max_walk_commands) {
            trace.suffix = " (TRUNCATED)";
            return;
        }
        const std::uint32_t command = trace.address;
        const std::uint32_t w0 = guest_word(trace.rdram, command);
        const std::uint32_t w1 = guest_word(trace.rdram, (command + 4) & command_address_mask);
        if (trace.trace_lines) std::printf("[trace] %06X: %08X %08X\n", command, w0, w1);
        // Advance before step: a call saves this value as its return address, and a jump made by
        // step would be lost if the advance came after it.
        trace.address = (command + 8) & command_address_mask;
        ++trace.counts.commands;
        if (!step(trace, command, w0, w1)) return;
    }
}

} // namespace zanth::dltrace
