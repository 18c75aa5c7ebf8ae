// The zones: which of the world's items the game's zone culling hid (and may be drawn again with the
// draw distance extended) and which are hidden for reasons of play (state boxes, rooms, items a game
// event named). The item table follows the world's item list and the course; the box set follows the
// course's trigger data. The box and find hooks run the game's routines and record what they changed.
#pragma once

#include "gfx/zone_boxes.h"
#include "vexil/host_table.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zanth::zones {

constexpr std::uint32_t max_items = 8192;
constexpr std::uint16_t hide_bits = 0x41;

struct ItemTable {
    std::uint32_t list = 0;       // the item address array it was built for
    std::uint32_t count = 0;      // the item count it was built for
    std::uint64_t generation = 0; // the course-start count it was built for
    // One entry per item for counts up to max_items, else none.
    std::vector<std::uint8_t> zone_bits;  // hide bits culling boxes set and the game has not changed since
    std::vector<std::uint8_t> zone_flags; // the hide bits right after the last culling call that changed them
    std::vector<std::uint8_t> event;      // a game event named the item: it stays hidden
    std::vector<std::uint8_t> kept;       // a state box or room covers or changed it: it stays hidden
    std::vector<std::uint32_t> event_items;      // addresses the find routine returned since the last pass
    std::vector<std::uint32_t> culled_positions; // indices culling calls changed since the last pass
    std::vector<std::uint16_t> flags_snapshot;

    std::size_t size() const { return zone_bits.size(); }
};

// The item table is shared with the control console's item words: every reader and writer holds this
// lock, and no one holds it while game code runs.
std::mutex& item_table_lock();
ItemTable& item_table();
// Game threads only.
const BoxSet& box_set();

// Brings the item table up to date with the item list object at `list` and the course.
void item_bookkeeping(const std::uint8_t* rdram, std::uint32_t list);
// The same, for a caller that holds the item table lock.
void item_bookkeeping_locked(const std::uint8_t* rdram, std::uint32_t list);
// Rebuilds the box set when the trigger data, the item list or the course changed.
void parse_trigger_file(std::uint8_t* rdram, const vexil_context* ctx);
// The command after the one at `command`, by the game's Trig_SkipCommand run on a copy of `ctx`.
std::uint32_t skip_trigger_command(std::uint8_t* rdram, const vexil_context* ctx, std::uint32_t command);

// The box call key of corners given as floats: each rounded to the nearest integer (halves away from 0).
BoxKey box_call_key(const float min[3], const float max[3], std::uint16_t inside);

// Back to the start-up state: an empty table and box set, nothing cached, no unmatched calls.
void forget();

} // namespace zanth::zones

namespace zanth::drawdist {

// "flags 0x.. zone 0x.. event N drawn N named N gen N" for a world item, or "none".
std::string item_text(const std::uint8_t* rdram, std::uint32_t index);
// Marks a world item as named by a game event, so it stays hidden; its item text, or "none".
std::string name_item(const std::uint8_t* rdram, std::uint32_t index);

} // namespace zanth::drawdist

namespace zanth {

// Host table entry 99, at the entry of World_SetVisibilityInBox (a0 min corner, a1 max corner, a3 inside).
std::int32_t zanth_world_set_visibility_in_box(std::uint8_t* rdram, vexil_context* ctx);
// Host table entry 100, at the entry of World_FindItem (a0 the item list).
std::int32_t zanth_world_find_item(std::uint8_t* rdram, vexil_context* ctx);

} // namespace zanth
