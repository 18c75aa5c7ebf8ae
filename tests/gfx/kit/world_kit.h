// The kit's fake game world for the world-item pass and the zones: an item list with items, models and
// their parts, a camera, the course's trigger nodes, and the game's four world routines, each calling
// its host table hook at entry and returning at once when it answers 1.
#pragma once

#include "tests/gfx/kit/hook_kit.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace world_kit {

using hook_kit::GuestMemory;

constexpr std::uint32_t set_visibility_address = 0x8010'0400;
constexpr std::uint32_t find_item_address = 0x8010'0500;
constexpr std::uint32_t skip_command_address = 0x8010'0600;
constexpr std::uint32_t draw_items_address = 0x8010'0700;
constexpr std::uint32_t world_list_address = 0x8040'0000;
constexpr std::uint32_t other_list_address = 0x8040'0040;
constexpr std::uint32_t models_header_address = 0x8040'0080;
constexpr std::uint32_t item_array_address = 0x8040'1000;
constexpr std::uint32_t second_array_address = 0x8041'0000;
constexpr std::uint32_t items_address = 0x8050'0000;
constexpr std::uint32_t item_stride = 0x60; // the 64-byte record, then its state record
constexpr std::uint32_t models_address = 0x8060'0000;
constexpr std::uint32_t camera_address = 0x8031'0000;
constexpr std::uint32_t trigger_nodes_word = 0x8022'0200;
constexpr std::uint32_t trigger_count_word = 0x8022'0204;
constexpr std::uint32_t node_table_address = 0x8070'0000;

// Enters the world's routines and data into the kit's table and registers the routines.
void use_fake_world(zanth::GameSymbols& table);

struct Item {
    float x = 0, y = 0, z = 0, radius = 1;
    std::uint32_t id = 0;
    std::uint16_t flags = 0;
    std::uint16_t model = 0;
};

// Writes the items at `array` (each record at items_address + base + k x item_stride) and the list object
// `list` naming them.
void make_items(GuestMemory& memory, const std::vector<Item>& items, std::uint32_t list = world_list_address,
                std::uint32_t array = item_array_address, std::uint32_t base = 0);
std::uint32_t item_address(std::uint32_t k, std::uint32_t base = 0);
std::uint16_t flags(const GuestMemory& memory, std::uint32_t k);
void set_flags(GuestMemory& memory, std::uint32_t k, std::uint16_t value);
std::uint8_t skip_byte(const GuestMemory& memory, std::uint32_t k);

// Models by their parts: per part, whether it is heavy.
void make_models(GuestMemory& memory, const std::vector<std::vector<bool>>& models);

// The camera at `position` (camera units), its five planes letting everything in.
void make_camera(GuestMemory& memory, std::array<float, 3> position);

struct Command {
    std::uint16_t opcode = 141;
    bool show = false;
    std::uint16_t inside = 1;
    std::vector<std::array<std::int32_t, 6>> boxes;
};
struct Node {
    std::uint16_t type = 4;
    std::vector<std::uint16_t> links;
    std::uint32_t item_id = 0;
    std::vector<Command> commands;
};
// Writes the node table and the nodes, and teaches the fake Trig_SkipCommand their commands' sizes.
void make_trigger_nodes(GuestMemory& memory, const std::vector<Node>& nodes);
// Makes the fake Trig_SkipCommand forget the command at `address`: it then answers the address itself.
void forget_command(std::uint32_t address);
// The address of node i, as written.
std::uint32_t node_address(const GuestMemory& memory, std::uint32_t i);

// Calls the game's routines as the game does.
void call_set_visibility(GuestMemory& memory, std::array<float, 3> min, std::array<float, 3> max, bool show,
                         std::uint16_t inside);
std::uint32_t call_find_item(GuestMemory& memory, std::uint32_t list, std::uint32_t id);
void call_draw_items(GuestMemory& memory, std::uint32_t list, std::uint32_t view = 0);

// One body run of the fake World_DrawItems: the items whose skip byte was 0, and their flags then.
struct DrawCall {
    std::vector<std::uint32_t> items;
    std::vector<std::uint16_t> flags;
};
std::vector<DrawCall>& draw_calls();

} // namespace world_kit
