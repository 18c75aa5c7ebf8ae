/*
 * Turns the node table in console memory into host structures, then walks them as a graph. All
 * node addresses are checked before the first node is read; after that a bad node is only marked
 * unparsed and the others go on. Each node is read in memory order, links first and then, for the
 * types that have one, the command list, whose command lengths come from the caller's skip
 * function. The reachability walk uses only the type, item id, links and linking flag, so it needs
 * no console memory.
 */
#include "gfx/trigger_nodes.h"

#include "gfx/game_symbol_source.h"
#include "runtime/guest_memory.h"

#include <optional>

namespace zanth::zones {

namespace {

using vexil::guest::read_s32;
using vexil::guest::read_u16;
using vexil::guest::read_u32;
using vexil::guest::read_u8;

constexpr std::uint32_t memory_end = 0x8080'0000u;
// The highest address at which a two-byte read still fits below memory_end.
constexpr std::uint32_t last_node_address = 0x807F'FFFEu;
constexpr std::uint32_t max_links = 1024;
constexpr std::uint32_t max_commands = 5000;
constexpr std::uint32_t max_command_size = 0x4000;
constexpr std::uint32_t max_name = 256;
constexpr std::uint16_t box_list_end = 255;

bool valid(std::uint64_t address, std::uint32_t bytes) {
    return gamehooks::in_console_memory(address, bytes);
}

std::uint64_t align4(std::uint64_t address) {
    return (address + 3) & ~std::uint64_t{3};
}

// Where a node type keeps its link count; none for a type without links.
std::optional<std::uint32_t> link_count_offset(std::uint16_t type) {
    // Offsets count from the node's start, where the two-byte type lies, so 2 means that the count
    // follows the type directly.
    switch (type) {
    case 1:
        return 6;
    case 5:
        return 4;
    case 2:
    case 3:
    case 6:
    case 8:
    case 1000:
    case 1001:
        return 2;
    default:
        if (type >= 9 && type <= 14) return 2;
        return std::nullopt;
    }
}

// The types listed here have no link list but are still accepted; a type outside both sets leaves
// its node unparsed.
bool known_type(std::uint16_t type) {
    return link_count_offset(type).has_value() || type == 4 || type == 15 || type == 7 || type == 255 ||
           type == 500 || type == 501;
}

// Reads the link list at `count_address`; the address after it, or nothing when it is not accepted.
std::optional<std::uint64_t> read_links(const std::uint8_t* rdram, std::uint64_t count_address,
                                        std::vector<std::uint16_t>& links) {
    if (!valid(count_address, 2)) return std::nullopt;
    const std::uint32_t count = read_u16(rdram, count_address);
    // A count of 3 at 0x80100002 gives an end of 0x8010000A: two bytes of count and three two-byte
    // links.
    const std::uint64_t end = count_address + 2 + 2ull * count;
    // Checked before anything is stored, so a refused list leaves the links empty.
    if (count > max_links || end > last_node_address) return std::nullopt;
    links.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) links.push_back(read_u16(rdram, count_address + 2 + 2ull * i));
    return end;
}

// The boxes of the box command at `command`, whose next command is at `next`. False when a box would
// run into the next command.
bool read_boxes(const std::uint8_t* rdram, std::uint32_t command, std::uint32_t next, TriggerNode& node) {
    const bool show = read_u16(rdram, command + 2) != 0;
    const std::int32_t inside = read_u16(rdram, command + 4);
    std::uint64_t at = command + 6ull;
    // The end mark is looked for before aligning. With the command at 0x80100000 the first test is
    // at 0x80100006, the box lies at 0x80100008 and the next test is at 0x80100020. A list that
    // reaches the next command without an end mark is accepted too.
    while (at + 2 <= next && read_u16(rdram, at) != box_list_end) {
        const std::uint64_t box = align4(at);
        if (box + 24 > next) return false;
        TriggerBox entry;
        for (std::uint32_t i = 0; i < 6; ++i) entry.key[i] = read_s32(rdram, box + 4ull * i);
        entry.key[6] = inside;
        entry.show = show;
        node.boxes.push_back(entry);
        at = box + 24;
    }
    return true;
}

bool read_commands(const std::uint8_t* rdram, std::uint64_t start, const SkipCommand& skip,
                   TriggerNode& node) {
    std::uint64_t command = start;
    for (std::uint32_t n = 0;; ++n) {
        if (!valid(command, 2)) return false;
        const std::uint16_t opcode = read_u16(rdram, command);
        if (opcode == end_opcode) return true;
        // The end opcode is tested first, so a list of exactly 5000 commands followed by its end
        // is accepted and a 5001st command is refused.
        if (n == max_commands) return false;
        const std::uint32_t here = static_cast<std::uint32_t>(command);
        const std::uint32_t next = skip(here);
        // The next command must lie further on, which guarantees progress whatever the skip
        // function returns. Since it must also be readable, the bytes between the two commands are
        // inside console memory.
        if (next <= here || next - here > max_command_size || !valid(next, 2)) return false;
        if (opcode == box_opcode) {
            // The two fields of a box command are read before its length is considered, hence the
            // separate check of six bytes.
            if (!valid(command, 6) || !read_boxes(rdram, here, next, node)) return false;
        } else if (opcode == link_opcode) {
            node.linking = true;
        }
        command = next;
    }
}

// The command list of a type-8 node begins after its name, a NUL-terminated text.
std::optional<std::uint64_t> after_name(const std::uint8_t* rdram, std::uint64_t name) {
    for (std::uint32_t i = 0; i < max_name; ++i) {
        if (!valid(name + i, 1)) return std::nullopt;
        // Steps past the NUL and rounds up to an even address: a NUL at 0x80100013 or 0x80100012
        // gives 0x80100014.
        if (read_u8(rdram, name + i) == 0) return (name + i + 2) & ~std::uint64_t{1};
    }
    return std::nullopt;
}

void read_node(const std::uint8_t* rdram, std::uint32_t address, const SkipCommand& skip, TriggerNode& node) {
    node.type = read_u16(rdram, address);
    if (!known_type(node.type)) {
        node.parsed = false;
        return;
    }
    // Nothing beyond the type is read for these, and they count as parsed.
    if (node.type == 255 || node.type == 500 || node.type == 501 || node.type == 7) return;
    std::optional<std::uint64_t> commands;
    if (node.type == 4 || node.type == 15) {
        commands = address + 2ull;
    } else {
        const std::optional<std::uint64_t> end =
            read_links(rdram, address + *link_count_offset(node.type), node.links);
        if (!end) {
            node.parsed = false;
            return;
        }
        if (node.type == 5) node.linking = true;
        if (node.type == 6) {
            const std::uint64_t id = align4(*end);
            if (!valid(id, 4)) {
                node.parsed = false;
                return;
            }
            node.item_id = read_u32(rdram, id);
            commands = id + 4;
        } else if (node.type == 8) {
            commands = after_name(rdram, align4(*end) + 18);
            if (!commands) {
                node.parsed = false;
                return;
            }
        }
    }
    // The other link types have no command list here and stop after their links. When a list
    // fails, the links and boxes already read stay on the node.
    if (commands && !read_commands(rdram, *commands, skip, node)) node.parsed = false;
}

} // namespace

TriggerData read_trigger_nodes(const std::uint8_t* rdram, std::uint32_t table, std::uint32_t count,
                               const SkipCommand& skip) {
    TriggerData data;
    // Sized up front so that a node's index equals its table index, which is what links refer to,
    // even when nothing can be read.
    data.nodes.resize(count);
    // The sum is 64-bit and cannot wrap. A table at 0x807FFF00 may hold 64 entries, ending exactly
    // at memory_end; 65 are refused.
    bool readable = valid(table, 4) && std::uint64_t{table} + 4ull * count <= memory_end;
    for (std::uint32_t i = 0; readable && i < count; ++i) {
        const std::uint32_t address = read_u32(rdram, table + 4ull * i);
        readable = address >= 0x8000'0000u && address <= last_node_address;
    }
    if (!readable) {
        for (TriggerNode& node : data.nodes) node.parsed = false;
        data.unparsed = count;
        return data;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        TriggerNode& node = data.nodes[i];
        read_node(rdram, read_u32(rdram, table + 4ull * i), skip, node);
        if (!node.parsed) ++data.unparsed;
        // Boxes of a node that failed part way are counted as well.
        data.box_count += static_cast<std::uint32_t>(node.boxes.size());
    }
    return data;
}

void mark_reachable(const TriggerData& data, std::uint32_t from, std::vector<bool>& reached) {
    const std::size_t count = data.nodes.size();
    // Marks from earlier calls are kept, so one vector can gather the reach of several starting
    // nodes.
    reached.resize(count, false);
    if (from >= count || reached[from]) return;
    std::vector<std::uint32_t> pending{from};
    reached[from] = true;
    while (!pending.empty()) {
        const TriggerNode& node = data.nodes[pending.back()];
        pending.pop_back();
        // A node that does not link is marked when reached, but its own links are not followed.
        if (!node.linking) continue;
        for (std::uint16_t next : node.links) {
            if (next >= count || reached[next]) continue;
            const std::uint16_t type = data.nodes[next].type;
            if (type == 1 || type == 7) continue;
            // Marking before pushing puts each node on the stack at most once, so cycles in the
            // links end.
            reached[next] = true;
            pending.push_back(next);
        }
    }
}

std::vector<bool> reachable_from_triggers(const TriggerData& data) {
    std::vector<bool> reached(data.nodes.size(), false);
    for (std::uint32_t i = 0; i < data.nodes.size(); ++i) {
        const TriggerNode& node = data.nodes[i];
        // A trigger is itself marked, but leads further only when its command list held the link
        // opcode.
        if (node.type == 6 && node.item_id != 0) mark_reachable(data, i, reached);
    }
    return reached;
}

} // namespace zanth::zones
