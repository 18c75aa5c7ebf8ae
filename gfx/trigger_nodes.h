// The course's trigger data as the zones read it: the game's node table, each node's links and the box
// commands of its command list, and which nodes triggers reach through the linking nodes. The game's own
// Trig_SkipCommand measures every command, so only the two opcodes that matter here are decoded.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace zanth::zones {

// min x, min y, min z, max x, max y, max z, inside value; ordered lexicographically (signed).
using BoxKey = std::array<std::int32_t, 7>;

struct TriggerBox {
    BoxKey key{};
    bool show = false; // the box command shows items (else it hides them)
};

struct TriggerNode {
    std::uint16_t type = 0;
    bool parsed = true;
    bool linking = false;      // type 5, or a command list with opcode 3: its links join nodes into groups
    std::uint32_t item_id = 0; // type 6 only
    std::vector<std::uint16_t> links;
    std::vector<TriggerBox> boxes;
};

struct TriggerData {
    std::vector<TriggerNode> nodes;
    std::uint32_t unparsed = 0;
    std::uint32_t box_count = 0; // boxes listed by all box commands
};

// The address of the command after the one at the given address (the game's Trig_SkipCommand).
using SkipCommand = std::function<std::uint32_t(std::uint32_t)>;

constexpr std::uint16_t box_opcode = 141;
constexpr std::uint16_t link_opcode = 3;
constexpr std::uint16_t end_opcode = 0xFFFF;

// Reads `count` nodes from the node table at `table`. Every address is checked against the console's
// 8 MiB before it is read; a node table that runs past them, or a node address outside them, leaves
// every node unparsed.
TriggerData read_trigger_nodes(const std::uint8_t* rdram, std::uint32_t table, std::uint32_t count,
                               const SkipCommand& skip);

// Marks `from` and every node reachable from it through the linking nodes' links (existing nodes, not of
// type 1 or 7) in `reached`.
void mark_reachable(const TriggerData& data, std::uint32_t from, std::vector<bool>& reached);

// The nodes reachable from any trigger (a type-6 node with an item id).
std::vector<bool> reachable_from_triggers(const TriggerData& data);

} // namespace zanth::zones
