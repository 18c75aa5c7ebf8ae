/*
 * Lays out a small game world in guest memory and provides C++ fakes for the four world routines
 * the host hooks. The make_ functions write records linked by guest pointers, and the fakes and
 * readers follow those pointers. Three fakes offer each call to the host function table first and
 * run their own body unless it answers 1; fake_skip_command only consults a host-side map.
 * use_fake_world must run before the call_ helpers, which look the fakes up by address.
 */
#include "tests/gfx/kit/world_kit.h"

#include "runtime/function_lookup.h"
#include "runtime/guest_memory.h"
#include "runtime/host_table.h"

#include <bit>
#include <cstdlib>
#include <map>

namespace world_kit {

namespace {

using vexil::guest::read_u16;
using vexil::guest::read_u32;
using vexil::guest::read_u8;
using vexil::guest::write_u16;
using vexil::guest::write_u32;

// The kit's hooks record their decisions in the digest, so the tests can read them.
const bool digest_recorded = setenv("ZANTH_DD_DIGEST", "items", 0) == 0;

// Maps a command's address to the address just past it, not to a byte count. The map outlives a
// GuestMemory, so make_trigger_nodes empties it before writing new nodes.
std::map<std::uint32_t, std::uint32_t>& command_sizes() {
    static std::map<std::uint32_t, std::uint32_t> next;
    return next;
}

// Sign-extends an address the way a 64-bit MIPS register holds it: 0x80100400 becomes
// 0xFFFFFFFF80100400.
std::uint64_t register_value(std::uint32_t address) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(address)));
}

float real_at(const std::uint8_t* rdram, std::uint32_t address) {
    return std::bit_cast<float>(read_u32(rdram, address));
}

// The game's box routine: a2 not 0 shows (clears both hide bits), 0 hides the items the box covers.
void fake_set_visibility(std::uint8_t* rdram, vexil_context* ctx) {
    if (vexil::host_function_table().zanth_world_set_visibility_in_box(rdram, ctx) == 1) return;
    const std::uint32_t min = static_cast<std::uint32_t>(ctx->r4);
    const std::uint32_t max = static_cast<std::uint32_t>(ctx->r5);
    const bool show = static_cast<std::uint32_t>(ctx->r6) != 0;
    const bool inside_value = (ctx->r7 & 0xFFFF) != 0;
    // There is no list argument: the body walks the list at world_list_address, so items of
    // another list are not touched.
    const std::uint32_t array = read_u32(rdram, world_list_address + 12);
    const std::uint32_t count = read_u32(rdram, world_list_address + 16);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t item = read_u32(rdram, array + 4 * k);
        // Inside means all three coordinates lie between the corners, edges included; the item's
        // radius plays no part.
        bool inside = true;
        for (std::uint32_t axis = 0; axis < 3; ++axis) {
            const float v = real_at(rdram, item + 36 + 4 * axis);
            inside = inside && v >= real_at(rdram, min + 4 * axis) && v <= real_at(rdram, max + 4 * axis);
        }
        // An inside value of 0 turns the test round, and the items outside the box are changed
        // instead.
        if (inside != inside_value) continue;
        const std::uint32_t state = read_u32(rdram, item + 4);
        const std::uint16_t old = read_u16(rdram, state);
        // Hiding turns flags 0x0002 into 0x0043 and showing turns them back; bits other than 0 and
        // 6 keep their value.
        write_u16(rdram, state, show ? old & ~0x41 : old | 0x41);
    }
}

// The id lies in the state record the item points to, at offset 28. With duplicate ids the first
// item in list order wins, and r2 is 0 when none matches.
void fake_find_item(std::uint8_t* rdram, vexil_context* ctx) {
    if (vexil::host_function_table().zanth_world_find_item(rdram, ctx) == 1) return;
    const std::uint32_t list = static_cast<std::uint32_t>(ctx->r4);
    const std::uint32_t id = static_cast<std::uint32_t>(ctx->r5);
    const std::uint32_t array = read_u32(rdram, list + 12);
    const std::uint32_t count = read_u32(rdram, list + 16);
    ctx->r2 = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t item = read_u32(rdram, array + 4 * k);
        if (read_u32(rdram, read_u32(rdram, item + 4) + 28) == id) {
            ctx->r2 = register_value(item);
            return;
        }
    }
}

// The game's Trig_SkipCommand: the kit knows the size of every command it wrote; any other address
// comes back unchanged, which no reader accepts.
void fake_skip_command(std::uint8_t*, vexil_context* ctx) {
    const std::uint32_t command = static_cast<std::uint32_t>(ctx->r4);
    const auto found = command_sizes().find(command);
    ctx->r2 = register_value(found != command_sizes().end() ? found->second : command);
}

// Logs one DrawCall per run of the body, even for an empty list, so the length of the log tells
// how often the hook left the drawing to the game.
void fake_draw_items(std::uint8_t* rdram, vexil_context* ctx) {
    if (vexil::host_function_table().zanth_world_draw_items(rdram, ctx) == 1) return;
    const std::uint32_t list = static_cast<std::uint32_t>(ctx->r4);
    const std::uint32_t array = read_u32(rdram, list + 12);
    const std::uint32_t count = read_u32(rdram, list + 16);
    DrawCall call;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t item = read_u32(rdram, array + 4 * k);
        if (read_u8(rdram, item + 63) != 0) continue;
        // Records the position in the list, not the item's address. The flags are copied now, so
        // later changes do not alter the log.
        call.items.push_back(k);
        call.flags.push_back(read_u16(rdram, read_u32(rdram, item + 4)));
    }
    draw_calls().push_back(std::move(call));
}

std::uint32_t align4(std::uint32_t address) {
    return (address + 3) & ~3u;
}

// Returns the address just past the last link, which may be only 2-aligned: three links counted at
// 0x1002 end at 0x100A.
std::uint32_t write_links(std::uint8_t* rdram, std::uint32_t count_at,
                          const std::vector<std::uint16_t>& links) {
    write_u16(rdram, count_at, static_cast<std::uint16_t>(links.size()));
    for (std::size_t i = 0; i < links.size(); ++i) write_u16(rdram, count_at + 2 + 2 * i, links[i]);
    return count_at + 2 + 2 * static_cast<std::uint32_t>(links.size());
}

// Writes the commands back to back and records each one's end for fake_skip_command. The closing
// 0xFFFF is written even for an empty vector.
std::uint32_t write_commands(std::uint8_t* rdram, std::uint32_t at, const std::vector<Command>& commands) {
    for (const Command& c : commands) {
        write_u16(rdram, at, c.opcode);
        std::uint32_t next = at + 4;
        if (c.opcode == 141) {
            write_u16(rdram, at + 2, c.show ? 1 : 0);
            write_u16(rdram, at + 4, c.inside);
            // Boxes are word-aligned while commands may not be. For a command at 0x1002 with one
            // box, the box fills 0x1008 to 0x101F, the closing 255 goes to 0x1020 and the next
            // command starts at 0x1024.
            std::uint32_t box = at + 6;
            for (const auto& b : c.boxes) {
                box = align4(box);
                for (std::uint32_t i = 0; i < 6; ++i)
                    write_u32(rdram, box + 4 * i, static_cast<std::uint32_t>(b[i]));
                box += 24;
            }
            write_u16(rdram, box, 255);
            next = align4(box + 2);
        } else {
            write_u16(rdram, at + 2, 0);
        }
        command_sizes()[at] = next;
        at = next;
    }
    write_u16(rdram, at, 0xFFFF);
    return align4(at + 2);
}

} // namespace

std::vector<DrawCall>& draw_calls() {
    static std::vector<DrawCall> calls;
    return calls;
}

// The table and the function lookup must agree, so each routine is entered in both under the same
// address. The draw log is static and is cleared here to drop an earlier test's calls.
void use_fake_world(zanth::GameSymbols& table) {
    (void)digest_recorded;
    table.World_SetVisibilityInBox = set_visibility_address;
    table.World_FindItem = find_item_address;
    table.Trig_SkipCommand = skip_command_address;
    table.World_DrawItems = draw_items_address;
    table.gWorldItems = world_list_address;
    table.gTrgNodes = trigger_nodes_word;
    table.gTrgNodeCount = trigger_count_word;
    hook_kit::register_function(set_visibility_address, &fake_set_visibility);
    hook_kit::register_function(find_item_address, &fake_find_item);
    hook_kit::register_function(skip_command_address, &fake_skip_command);
    hook_kit::register_function(draw_items_address, &fake_draw_items);
    draw_calls().clear();
}

std::uint32_t item_address(std::uint32_t k, std::uint32_t base) {
    return items_address + base + k * item_stride;
}

// Each state record follows its 64-byte item, and the id at state + 28 is the last word of the
// 96-byte stride. A second list needs its own array and a base beyond the first list's items: two
// items take 0xC0 bytes.
void make_items(GuestMemory& memory, const std::vector<Item>& items, std::uint32_t list, std::uint32_t array,
                std::uint32_t base) {
    std::uint8_t* rdram = memory.rdram();
    write_u32(rdram, list + 4, models_header_address);
    write_u32(rdram, list + 12, array);
    write_u32(rdram, list + 16, static_cast<std::uint32_t>(items.size()));
    for (std::uint32_t k = 0; k < items.size(); ++k) {
        const Item& it = items[k];
        const std::uint32_t item = item_address(k, base);
        const std::uint32_t state = item + 64;
        write_u32(rdram, array + 4 * k, item);
        write_u16(rdram, item + 2, it.model);
        write_u32(rdram, item + 4, state);
        write_u32(rdram, item + 8, 0);
        memory.set_real(item + 36, it.x);
        memory.set_real(item + 40, it.y);
        memory.set_real(item + 44, it.z);
        memory.set_real(item + 48, it.radius);
        vexil::guest::write_u8(rdram, item + 63, 0);
        write_u16(rdram, state, it.flags);
        write_u32(rdram, state + 28, it.id);
    }
}

// Uses item_address with its default base, so this, set_flags and skip_byte reach only items made
// with base 0.
std::uint16_t flags(const GuestMemory& memory, std::uint32_t k) {
    return read_u16(memory.rdram(), read_u32(memory.rdram(), item_address(k) + 4));
}

void set_flags(GuestMemory& memory, std::uint32_t k, std::uint16_t value) {
    write_u16(memory.rdram(), read_u32(memory.rdram(), item_address(k) + 4), value);
}

std::uint8_t skip_byte(const GuestMemory& memory, std::uint32_t k) {
    return read_u8(memory.rdram(), item_address(k) + 63);
}

// The header names an array of model pointers, and all parts share one material. The fixed spacing
// sets limits: a model's 0x400 bytes hold at most 50 parts (20 + 4 x 50 + 16 x 50 = 1020), and 56
// models fill the space up to the material reference.
void make_models(GuestMemory& memory, const std::vector<std::vector<bool>>& models) {
    std::uint8_t* rdram = memory.rdram();
    const std::uint32_t array = models_address;
    const std::uint32_t material_ref = models_address + 0xF000;
    const std::uint32_t material = models_address + 0xF100;
    write_u32(rdram, material_ref + 4, material);
    write_u32(rdram, material + 92, 0);
    write_u32(rdram, models_header_address, array);
    write_u32(rdram, models_header_address + 4, static_cast<std::uint32_t>(models.size()));
    for (std::uint32_t m = 0; m < models.size(); ++m) {
        const std::uint32_t model = models_address + 0x1000 + m * 0x400;
        write_u32(rdram, array + 4 * m, model);
        write_u32(rdram, model + 8, 16);
        const std::vector<bool>& parts = models[m];
        write_u32(rdram, model + 16, static_cast<std::uint32_t>(parts.size()));
        const std::uint32_t first_part = align4(model + 20 + 4 * static_cast<std::uint32_t>(parts.size()));
        for (std::uint32_t p = 0; p < parts.size(); ++p) {
            const std::uint32_t part = first_part + 16 * p;
            // Parts are found by their offset from the model, not by address: two parts get 28 and
            // 44.
            write_u32(rdram, model + 20 + 4 * p, part - model);
            write_u32(rdram, part + 4, 8);
            write_u32(rdram, part + 8, material_ref);
            // The word is the reverse of the bool: a heavy part gets 0, another gets 1.
            write_u32(rdram, part + 12, parts[p] ? 0u : 1u);
        }
    }
}

void make_camera(GuestMemory& memory, std::array<float, 3> position) {
    for (std::uint32_t i = 0; i < 3; ++i) memory.set_real(camera_address + 144 + 4 * i, position[i]);
    for (std::uint32_t i = 0; i < 15; ++i) memory.set_real(camera_address + 464 + 4 * i, 0.0f);
}

// Nodes are packed from 0x1000 past the table, which leaves room for 1024 pointers. The type
// decides at which offset the links or commands begin.
void make_trigger_nodes(GuestMemory& memory, const std::vector<Node>& nodes) {
    std::uint8_t* rdram = memory.rdram();
    command_sizes().clear();
    write_u32(rdram, trigger_nodes_word, node_table_address);
    write_u32(rdram, trigger_count_word, static_cast<std::uint32_t>(nodes.size()));
    std::uint32_t at = node_table_address + 0x1000;
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        write_u32(rdram, node_table_address + 4 * i, at);
        write_u16(rdram, at, n.type);
        std::uint32_t end = at + 4;
        switch (n.type) {
        case 4:
        case 15:
            end = write_commands(rdram, at + 2, n.commands);
            break;
        case 6: {
            // The id is word-aligned after the links: for a node at 0x1000 with one link, the
            // links end at 0x1006, the id is at 0x1008 and the commands start at 0x100C.
            const std::uint32_t id = align4(write_links(rdram, at + 2, n.links));
            write_u32(rdram, id, n.item_id);
            end = write_commands(rdram, id + 4, n.commands);
            break;
        }
        case 5:
            end = write_links(rdram, at + 4, n.links);
            break;
        case 1:
            end = write_links(rdram, at + 6, n.links);
            break;
        case 7:
        case 255:
            break;
        default:
            end = write_links(rdram, at + 2, n.links);
        }
        at = align4(end) + 4;
    }
}

void forget_command(std::uint32_t address) {
    command_sizes().erase(address);
}

std::uint32_t node_address(const GuestMemory& memory, std::uint32_t i) {
    return memory.word(node_table_address + 4 * i);
}

// The max corner follows 12 bytes after the min corner, at a fixed guest address that each call
// overwrites.
void call_set_visibility(GuestMemory& memory, std::array<float, 3> min, std::array<float, 3> max, bool show,
                         std::uint16_t inside) {
    constexpr std::uint32_t corners = 0x8030'8000;
    for (std::uint32_t i = 0; i < 3; ++i) {
        memory.set_real(corners + 4 * i, min[i]);
        memory.set_real(corners + 12 + 4 * i, max[i]);
    }
    vexil_context ctx{};
    ctx.r4 = register_value(corners);
    ctx.r5 = register_value(corners + 12);
    ctx.r6 = show ? 1 : 0;
    ctx.r7 = inside;
    vexil::get_function(static_cast<std::int32_t>(set_visibility_address))(memory.rdram(), &ctx);
}

// Returns the low half of r2, set by the hook if it answered 1 and otherwise by the fake's search.
std::uint32_t call_find_item(GuestMemory& memory, std::uint32_t list, std::uint32_t id) {
    vexil_context ctx{};
    ctx.r4 = register_value(list);
    ctx.r5 = id;
    vexil::get_function(static_cast<std::int32_t>(find_item_address))(memory.rdram(), &ctx);
    return static_cast<std::uint32_t>(ctx.r2);
}

void call_draw_items(GuestMemory& memory, std::uint32_t list, std::uint32_t view) {
    vexil_context ctx{};
    ctx.r4 = register_value(list);
    ctx.r5 = register_value(camera_address);
    ctx.r6 = view;
    vexil::get_function(static_cast<std::int32_t>(draw_items_address))(memory.rdram(), &ctx);
}

} // namespace world_kit
