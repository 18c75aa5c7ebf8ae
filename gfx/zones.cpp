/*
 * Keeps a table, by position in the world item list, of the hide bits that zone culling set on
 * each item, apart from those set for reasons of play. The hook on the box routine classifies the
 * course's boxes when they are out of date, runs the game's routine between two readings of the
 * item flags, and books the difference by the kind of box. The hook on the item search marks the
 * items the game looks up. The table is shared under one lock and rebuilt when the list or the
 * course changes; the box set and its cache belong to the game threads. The text functions at the
 * end report on one item.
 */
#include "gfx/zones.h"

#include "gfx/course_starts.h"
#include "gfx/dd_digest.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/game_routine_call.h"
#include "gfx/game_symbol_source.h"
#include "gfx/world_item_records.h"
#include "host/launch_options.h"
#include "runtime/function_lookup.h"
#include "runtime/guest_memory.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace zanth::zones {

namespace {

using vexil::guest::read_u32;

// What the last parse of the trigger data was made from. A change in one of these values makes the
// next box call parse again.
struct TriggerCache {
    std::uint32_t table = 0;
    std::uint32_t count = 0;
    std::uint64_t course = ~std::uint64_t{0};
    std::uint32_t list = 0;
    std::uint32_t items = 0;
    bool built = false;

    // Leaves out `built`, so the caller has to test that as well: a default cache says nothing
    // about a parse.
    bool same(const TriggerCache& other) const {
        return table == other.table && count == other.count && course == other.course && list == other.list &&
               items == other.items;
    }
};

struct Zones {
    // Guards `table` only. It is not recursive, so code that holds it must call the _locked
    // functions.
    std::mutex table_lock;
    ItemTable table;
    // Game threads only, one at a time.
    BoxSet boxes;
    TriggerCache cache;
    std::uint32_t unmatched = 0;
};

Zones& zone_state() {
    static Zones state;
    return state;
}

// Limits the list of culled positions, which grows by one entry with each recorded change and may
// hold the same position many times.
constexpr std::uint32_t max_culled_positions = 65536;
constexpr std::uint32_t printed_unmatched = 5;

std::uint32_t world_list() {
    const GameSymbols* table = gamehooks::symbols();
    return table != nullptr ? table->gWorldItems : 0;
}

// Gives 0 for an absent symbol or an address outside console memory, so a caller cannot tell these
// from a stored 0.
std::uint32_t word_at(const std::uint8_t* rdram, std::uint32_t symbol) {
    return symbol != 0 && gamehooks::in_console_memory(symbol) ? read_u32(rdram, symbol) : 0;
}

void add_item_bytes(drawdist::DigestHash& hash, const ItemTable& t, std::size_t k) {
    hash.add(std::uint64_t{t.zone_bits[k]})
        .add(std::uint64_t{t.zone_flags[k]})
        .add(std::uint64_t{t.event[k]});
}

// Runs after the new table is in place, so the list and count it replaced have to be passed in.
void record_rebuild(const ItemTable& t, std::uint32_t old_list, std::uint32_t old_count) {
    drawdist::DigestHash hash;
    hash.add(std::uint64_t{t.list})
        .add(std::uint64_t{t.count})
        .add(t.generation)
        .add(std::uint64_t{old_list})
        .add(std::uint64_t{old_count})
        .add(std::uint64_t{t.culled_positions.size()})
        .add(std::uint64_t{t.event_items.size()});
    std::uint32_t zoned = 0, events = 0;
    for (std::size_t k = 0; k < t.size(); ++k) {
        add_item_bytes(hash, t, k);
        zoned += t.zone_bits[k] != 0;
        events += t.event[k] != 0;
    }
    drawdist::digest_record('Z', 0, hash.value(),
                            "items=" + std::to_string(t.size()) + " kept=" + std::to_string(zoned) +
                                " events=" + std::to_string(events));
}

// Copies the bits instead of casting the pointer, which would break the aliasing rules.
float to_real(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The limits are tested first because
// converting a value beyond the int32 range is undefined; 2147483647.0f is itself 2147483648 as a
// float, so the first test catches everything too large.
std::int32_t rounded(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::lround(value));
}

struct ItemCoverage {
    std::uint32_t culling = 0; // items a culling box covers
    std::uint32_t state = 0;   // items a state box or room covers
    std::uint32_t both = 0;
};

// Marks the items that a state box or room covers as kept.
ItemCoverage classify_items(const std::uint8_t* rdram, const world::ItemList& items, ItemTable& t) {
    ItemCoverage coverage;
    const BoxSet& boxes = zone_state().boxes;
    // A count above max_items is taken as unusable and no item is visited.
    for (std::uint32_t k = 0; k < items.count && items.count <= max_items; ++k) {
        const std::uint32_t item = items.item(rdram, k);
        if (item == 0) continue;
        const world::Position p = world::position_of(rdram, item);
        bool in_culling = false, in_state = false;
        // The walk does not stop at the first hit, since an item may lie in boxes of both sorts
        // and `both` counts those.
        for (const auto& [key, kind] : boxes) {
            if (!covers(key, p.x, p.y, p.z)) continue;
            (kind == BoxKind::culling ? in_culling : in_state) = true;
        }
        coverage.culling += in_culling;
        coverage.state += in_state;
        coverage.both += in_culling && in_state;
        // A box kept for play outranks culling: the item is marked and any bits already booked to
        // the culling are dropped. The size test guards against a table that does not match the
        // list.
        if (in_state && k < t.size()) {
            t.kept[k] = 1;
            t.zone_bits[k] = 0;
        }
    }
    return coverage;
}

void print_zones(std::uint32_t nodes, const TriggerData& data, const ZoneBoxes& zoned,
                 const ItemCoverage& coverage, std::uint32_t item_count) {
    // Rooms are counted apart from state boxes here, while coverage.state takes the items of both
    // together.
    std::uint32_t culling = 0, rooms = 0, state = 0;
    for (const auto& [key, kind] : zoned.boxes) {
        culling += kind == BoxKind::culling;
        rooms += kind == BoxKind::room;
        state += kind == BoxKind::state;
    }
    std::printf(
        "[zanth] draw distance: zones: trigger file of %u nodes, %u box commands, %u lists unparsed: "
        "culling boxes %u (items %u), rooms %u, state boxes %u (items in them and in rooms %u), items "
        "in both %u, course items %u\n",
        nodes, data.box_count, data.unparsed, culling, coverage.culling, rooms, state, coverage.state,
        coverage.both, item_count <= max_items ? item_count : 0);
    for (const auto& [key, triggers] : zoned.triggers) {
        const bool room = zoned.boxes.at(key) == BoxKind::room;
        // Rooms are always listed; plain culling boxes only in verbose runs.
        if (!room && !launch_options().verbose) continue;
        std::printf(
            "[zanth] draw distance: zones:   %s (%d, %d, %d)..(%d, %d, %d): %u of %u hiding triggers at "
            "its edge\n",
            room ? "room" : "culling", key[0], key[1], key[2], key[3], key[4], key[5], triggers.at_edge,
            triggers.count);
    }
    std::fflush(stdout);
}

void record_trigger_file(std::uint32_t table, std::uint32_t nodes, const TriggerData& data,
                         const ItemTable& t, const ItemCoverage& coverage) {
    std::uint32_t culling = 0, state = 0;
    drawdist::DigestHash hash;
    hash.add(std::uint64_t{table})
        .add(std::uint64_t{static_cast<std::uint16_t>(nodes)})
        .add(std::uint64_t{data.box_count})
        .add(std::uint64_t{data.unparsed});
    // The map is ordered by key, so the same boxes give the same hash in whatever order the
    // trigger data names them.
    for (const auto& [key, kind] : zone_state().boxes) {
        for (std::int32_t v : key) hash.add(std::uint64_t{static_cast<std::uint32_t>(v)});
        hash.add(std::uint64_t{static_cast<std::uint8_t>(kind)});
        culling += kind == BoxKind::culling;
        state += kind == BoxKind::state;
    }
    for (std::uint8_t kept : t.kept) hash.add(std::uint64_t{kept});
    char text[160];
    std::snprintf(text, sizeof text, "nodes=%u cmds=%u unparsed=%u culling=%u/%u state=%u/%u both=%u", nodes,
                  data.box_count, data.unparsed, culling, coverage.culling, state, coverage.state,
                  coverage.both);
    drawdist::digest_record('T', 0, hash.value(), text);
}

} // namespace

std::mutex& item_table_lock() {
    return zone_state().table_lock;
}

// Hands out a bare reference: hold item_table_lock() for as long as it is used, as a rebuild
// replaces the arrays behind it.
ItemTable& item_table() {
    return zone_state().table;
}

const BoxSet& box_set() {
    return zone_state().boxes;
}

// For callers that do not hold the lock; calling it with the lock held would lock the same mutex
// twice.
void item_bookkeeping(const std::uint8_t* rdram, std::uint32_t list) {
    std::lock_guard<std::mutex> lock(item_table_lock());
    item_bookkeeping_locked(rdram, list);
}

// Brings the table in line with the item list, with the lock already held. It is cheap to call
// often, since it returns at once while array, count and course number are unchanged. Otherwise it
// builds a fresh table, carries over what still applies and swaps it in.
void item_bookkeeping_locked(const std::uint8_t* rdram, std::uint32_t list) {
    const world::ItemList items = world::read_item_list(rdram, list);
    const std::uint64_t course = drawdist::course_starts();
    ItemTable& old = item_table();
    if (items.array == old.list && items.count == old.count && course == old.generation) return;

    ItemTable fresh;
    fresh.list = items.array;
    fresh.count = items.count;
    fresh.generation = course;
    // An oversized list gets empty arrays, but the table still stores its real count, so the next
    // call finds a match and does not rebuild again.
    const std::size_t size = items.count <= max_items ? items.count : 0;
    fresh.zone_bits.assign(size, 0);
    fresh.zone_flags.assign(size, 0);
    fresh.event.assign(size, 0);
    fresh.kept.assign(size, 0);
    fresh.flags_snapshot.assign(size, 0);
    // Here only the course number has moved, so positions still mean the same and the culling bits
    // carry over. The kept marks start at 0; the course number is also part of the trigger cache,
    // so the next parse sets those of the covered items again.
    if (items.array == old.list && items.count == old.count) {
        for (std::uint32_t k : old.culled_positions) {
            if (k >= size || k >= old.size()) continue;
            fresh.zone_bits[k] = old.zone_bits[k];
            fresh.zone_flags[k] = old.zone_flags[k];
        }
    }
    if (!old.event_items.empty()) {
        for (std::size_t k = 0; k < size; ++k) {
            const std::uint32_t item = items.item(rdram, static_cast<std::uint32_t>(k));
            // Events are matched by item address and not by position, so they outlive a change in
            // the order of the list. A name that occurs twice just sets the mark twice.
            for (std::uint32_t named : old.event_items) {
                if (item != 0 && item == named) fresh.event[k] = 1;
            }
        }
    }
    // Copied now because the move below overwrites `old`, and the digest wants the earlier values.
    const std::uint32_t old_list = old.list, old_count = old.count;
    // Both lists live on from table to table; they must be moved over before `old` is replaced or
    // they would be lost.
    fresh.event_items = std::move(old.event_items);
    fresh.culled_positions = std::move(old.culled_positions);
    old = std::move(fresh);
    if (drawdist::digest_on()) record_rebuild(old, old_list, old_count);
}

// Asks the game's own routine where a trigger command ends and returns its result register, or 0
// when the routine is not known. The call gets a copy of the registers, so those of the
// interrupted game code stay as they were; console memory is shared and not copied.
std::uint32_t skip_trigger_command(std::uint8_t* rdram, const vexil_context* ctx, std::uint32_t command) {
    const GameSymbols* table = gamehooks::symbols();
    if (table == nullptr || table->Trig_SkipCommand == 0) return 0;
    vexil_context copy = *ctx;
    // A 32-bit address sits sign-extended in a 64-bit register: 0x80100000 becomes
    // 0xFFFFFFFF80100000.
    copy.r4 = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(command)));
    vexil::get_function(static_cast<std::int32_t>(table->Trig_SkipCommand))(rdram, &copy);
    return static_cast<std::uint32_t>(copy.r2);
}

// Rebuilds the box set from the trigger data, then marks the items that its state boxes and rooms
// cover. The box hook calls it each time, and it does its work only when the cache key has
// changed. It takes the table lock itself, so it must be called without it.
void parse_trigger_file(std::uint8_t* rdram, const vexil_context* ctx) {
    const GameSymbols* symbols = gamehooks::symbols();
    if (symbols == nullptr) return;
    Zones& z = zone_state();
    const world::ItemList items = world::read_item_list(rdram, symbols->gWorldItems);
    TriggerCache now;
    now.table = word_at(rdram, symbols->gTrgNodes);
    now.count = word_at(rdram, symbols->gTrgNodeCount);
    now.course = drawdist::course_starts();
    now.list = items.array;
    now.items = items.count;
    now.built = true;
    if (z.cache.built && z.cache.same(now)) return;
    z.boxes.clear();
    z.unmatched = 0;
    // Stored before the table is checked: unusable trigger data leaves the box set empty and is
    // not tried again until one of the key values changes.
    z.cache = now;
    if (!gamehooks::in_console_memory(now.table) || now.count < 1 || now.count > max_items) return;

    std::unordered_map<std::uint32_t, TriggerItem> by_id;
    for (std::uint32_t k = 0; items.count <= max_items && k < items.count; ++k) {
        const std::uint32_t item = items.item(rdram, k);
        // Both records are checked for the bytes read from them; the id is the word at 28, which
        // ends at byte 32 of the state record.
        if (item == 0 || !gamehooks::in_console_memory(item, 68)) continue;
        const std::uint32_t state = read_u32(rdram, item + 4);
        if (!gamehooks::in_console_memory(state, 32)) continue;
        const world::Position p = world::position_of(rdram, item);
        // try_emplace keeps the first item when several share an id.
        by_id.try_emplace(read_u32(rdram, state + 28), TriggerItem{p.x, p.y, p.z, p.radius});
    }
    // This walk may run game code through skip_trigger_command, which is why the table lock is
    // taken only after it.
    const TriggerData data = read_trigger_nodes(rdram, now.table, now.count, [&](std::uint32_t command) {
        return skip_trigger_command(rdram, ctx, command);
    });
    ZoneBoxes zoned = classify_boxes(data, by_id);
    z.boxes = zoned.boxes;

    std::lock_guard<std::mutex> lock(item_table_lock());
    // The marks below go by position, so the table has to match the current list first.
    item_bookkeeping_locked(rdram, symbols->gWorldItems);
    ItemTable& t = item_table();
    const ItemCoverage coverage = classify_items(rdram, items, t);
    print_zones(now.count, data, zoned, coverage, items.count);
    if (drawdist::digest_on()) record_trigger_file(now.table, now.count, data, t, coverage);
}

// Makes a box call comparable with the trigger data, whose keys are whole numbers: a corner at
// 99.6 looks up 100. The inside value is part of the key as it stands, so 1 and 2 name different
// boxes although covers() treats them alike.
BoxKey box_call_key(const float min[3], const float max[3], std::uint16_t inside) {
    return {rounded(min[0]), rounded(min[1]), rounded(min[2]), rounded(max[0]),
            rounded(max[1]), rounded(max[2]), inside};
}

// Drops everything learned, the looked-up items included. The default cache has `built` false, so
// the next box call parses even if the trigger data has not moved.
void forget() {
    Zones& z = zone_state();
    {
        std::lock_guard<std::mutex> lock(item_table_lock());
        z.table = ItemTable{};
    }
    z.boxes.clear();
    z.cache = TriggerCache{};
    z.unmatched = 0;
}

namespace {

// Handed to run_game_routine with the call. While one is set its hook returns 0 at once, which
// keeps a hook from calling itself without end; being per thread, it does not affect calls on
// another thread.
thread_local bool in_box_routine = false;
thread_local bool in_find_routine = false;

// Takes the corners from the addresses in r4 and r5 and the inside value from r7. A corner that
// cannot be read stays at 0, 0, 0.
BoxKey read_box_call(const std::uint8_t* rdram, const vexil_context* ctx) {
    float corners[2][3] = {};
    const std::uint32_t at[2] = {static_cast<std::uint32_t>(ctx->r4), static_cast<std::uint32_t>(ctx->r5)};
    for (int c = 0; c < 2; ++c) {
        if (!gamehooks::in_console_memory(at[c], 12)) continue;
        for (int i = 0; i < 3; ++i) corners[c][i] = to_real(read_u32(rdram, at[c] + 4u * i));
    }
    return box_call_key(corners[0], corners[1], static_cast<std::uint16_t>(ctx->r7));
}

const char* box_call_kind(bool known, BoxKind kind) {
    // An unknown box carries the kind `state` by default, so this has to be tested before the
    // switch.
    if (!known) return "unknown";
    switch (kind) {
    case BoxKind::culling:
        return "culling";
    case BoxKind::room:
        return "room";
    default:
        return "state";
    }
}

// What the box routine changed, against the snapshot taken before it ran.
void record_box_call(const std::uint8_t* rdram, const BoxKey& key, bool culling, ItemTable& t) {
    for (std::uint32_t k = 0; k < t.size(); ++k) {
        const std::uint32_t item = world::item_address(rdram, t.list, k);
        const std::uint16_t flags = item != 0 ? world::flags_of(rdram, item) : 0;
        // Only hide bits that differ from the snapshot count; other flags the routine touched are
        // ignored.
        const std::uint16_t changed = (t.flags_snapshot[k] ^ flags) & hide_bits;
        if (!culling) {
            bool covered = false;
            if (item != 0 && gamehooks::in_console_memory(item, 52)) {
                const world::Position p = world::position_of(rdram, item);
                covered = covers(key, p.x, p.y, p.z);
            }
            // A covered item is kept even if no bit changed, for example when it was already
            // hidden: its visibility is now a matter of play.
            if (changed != 0 || covered) {
                t.kept[k] = 1;
                t.zone_bits[k] = 0;
            }
        } else if (t.kept[k] != 0) {
            // Once kept, an item is never booked to the culling by a later culling call.
            t.zone_bits[k] = 0;
        } else if (changed != 0) {
            // Replaces just the changed bits. With two hide bits in binary, zone 01 and a newly
            // set 10 give 11; when a later call clears 10 again, 01 is left.
            t.zone_bits[k] = static_cast<std::uint8_t>((t.zone_bits[k] & ~changed) | (flags & changed));
            // Only listed positions are carried into a rebuilt table. Past the limit the bits are
            // still recorded, but a rebuild drops them unless the position was listed before.
            if (t.culled_positions.size() < max_culled_positions) t.culled_positions.push_back(k);
            t.zone_flags[k] = static_cast<std::uint8_t>(flags & hide_bits);
        }
    }
}

} // namespace

} // namespace zanth::zones

namespace zanth {

// Wraps the game's box routine to learn which hide bits it changes. It returns 0 when nothing was
// run here and 1 when the game's routine has already run.
std::int32_t zanth_world_set_visibility_in_box(std::uint8_t* rdram, vexil_context* ctx) {
    using namespace zones;
    if (in_box_routine) return 0;
    const GameSymbols* symbols = gamehooks::symbols();
    if (symbols == nullptr || symbols->World_SetVisibilityInBox == 0) return 0;
    // The table comes first, then the boxes; both calls take the lock themselves, so it is not
    // held here.
    item_bookkeeping(rdram, symbols->gWorldItems);
    parse_trigger_file(rdram, ctx);

    // Read before the game's routine runs, as that may overwrite the argument registers.
    const BoxKey key = read_box_call(rdram, ctx);
    Zones& z = zone_state();
    const auto found = z.boxes.find(key);
    const bool known = found != z.boxes.end();
    // An unknown box is treated like a state box, so what it hides is not booked to the zone
    // culling.
    const BoxKind kind = known ? found->second : BoxKind::state;
    const bool culling = known && kind == BoxKind::culling;
    // The counter restarts with each new parse, so the first five unknown calls are printed per
    // set of trigger data.
    if (!known && z.unmatched++ < printed_unmatched) {
        std::printf("[zanth] draw distance: zones: a box call the trigger table does not know (left to the "
                    "game): (%d, %d, %d)..(%d, %d, %d) inside %d\n",
                    key[0], key[1], key[2], key[3], key[4], key[5], key[6]);
        std::fflush(stdout);
    }
    // The lock is let go before the game's routine runs: a hook reached from inside it that needs
    // the lock would otherwise wait forever.
    std::size_t snapshot_size = 0;
    {
        std::lock_guard<std::mutex> lock(item_table_lock());
        ItemTable& t = item_table();
        for (std::uint32_t k = 0; k < t.size(); ++k) {
            const std::uint32_t item = world::item_address(rdram, t.list, k);
            // An empty slot reads as 0 both here and after the call, so it never shows a change.
            t.flags_snapshot[k] = item != 0 ? world::flags_of(rdram, item) : 0;
        }
        snapshot_size = t.size();
    }
    gamehooks::run_game_routine(symbols->World_SetVisibilityInBox, in_box_routine, rdram, ctx);

    std::lock_guard<std::mutex> lock(item_table_lock());
    ItemTable& t = item_table();
    // The console may have rebuilt the table meanwhile; a snapshot of another table means nothing.
    if (t.size() != 0 && t.size() == snapshot_size) record_box_call(rdram, key, culling, t);
    if (drawdist::digest_on()) {
        drawdist::DigestHash hash;
        for (std::int32_t v : key) hash.add(std::uint64_t{static_cast<std::uint32_t>(v)});
        hash.add(culling).add(known);
        // The digest covers the state after the call for the whole table, not just the items that
        // changed.
        for (std::uint32_t k = 0; k < t.size(); ++k) {
            const std::uint32_t item = world::item_address(rdram, t.list, k);
            hash.add(std::uint64_t{item != 0 ? world::flags_of(rdram, item) : 0u})
                .add(std::uint64_t{t.zone_bits[k]})
                .add(std::uint64_t{t.zone_flags[k]})
                .add(std::uint64_t{t.kept[k]});
        }
        drawdist::digest_record('B', 0, hash.value(), box_call_kind(known, kind));
    }
    return 1;
}

// Wraps the game's item search and marks what it finds as an event item. The search runs first
// because its answer is needed; the return values work as in the box hook.
std::int32_t zanth_world_find_item(std::uint8_t* rdram, vexil_context* ctx) {
    using namespace zones;
    if (in_find_routine) return 0;
    const GameSymbols* symbols = gamehooks::symbols();
    if (symbols == nullptr || symbols->World_FindItem == 0) return 0;
    // Taken before the search, which may reuse the register.
    const std::uint32_t list = static_cast<std::uint32_t>(ctx->r4);
    gamehooks::run_game_routine(symbols->World_FindItem, in_find_routine, rdram, ctx);
    const std::uint32_t found = static_cast<std::uint32_t>(ctx->r2);

    std::lock_guard<std::mutex> lock(item_table_lock());
    ItemTable& t = item_table();
    // Searches of other lists, and searches that found nothing, leave the table alone.
    if (found != 0 && list == symbols->gWorldItems && list != 0) {
        // Added before the bookkeeping, so a rebuild in this very call already marks the item. The
        // loop after it covers the usual case of no rebuild. When the list of names is full the
        // mark is still set, but a later rebuild will not bring it back.
        if (t.event_items.size() < max_items) t.event_items.push_back(found);
        item_bookkeeping_locked(rdram, list);
        for (std::uint32_t k = 0; k < t.size(); ++k) {
            if (world::item_address(rdram, t.list, k) == found) {
                t.event[k] = 1;
                break;
            }
        }
    }
    if (drawdist::digest_on()) {
        // Stays -1 when the search found nothing or the item is not in the table, and is hashed as
        // 0xFFFFFFFF.
        std::int32_t index = -1;
        for (std::uint32_t k = 0; found != 0 && k < t.size(); ++k) {
            if (world::item_address(rdram, t.list, k) == found) {
                index = static_cast<std::int32_t>(k);
                break;
            }
        }
        drawdist::DigestHash hash;
        hash.add(std::uint64_t{list})
            .add(std::uint64_t{found})
            .add(std::uint64_t{static_cast<std::uint32_t>(index)});
        drawdist::digest_record('F', 0, hash.value(), "index=" + std::to_string(index));
    }
    return 1;
}

} // namespace zanth

namespace zanth::drawdist {

namespace {

// Fills `items` and tells whether `index` is usable: the list must hold 1 to max_items items and
// the index must lie below its count.
bool world_index(const std::uint8_t* rdram, std::uint32_t index, world::ItemList& items) {
    if (rdram == nullptr) return false;
    items = world::read_item_list(rdram, zones::world_list());
    return items.count >= 1 && items.count <= zones::max_items && index < items.count;
}

// Needs the table lock held and the bookkeeping done, since it pairs table entries with list
// positions.
std::string item_text_locked(const std::uint8_t* rdram, const world::ItemList& items, std::uint32_t index) {
    const zones::ItemTable& t = zones::item_table();
    const std::uint32_t item = items.item(rdram, index);
    const std::uint16_t flags = item != 0 ? world::flags_of(rdram, item) : 0;
    const bool inside = index < t.size();
    const std::uint8_t zone = inside ? t.zone_bits[index] : 0;
    const std::uint8_t event = inside ? t.event[index] : 0;
    std::uint32_t named = 0;
    // Counts the event marks of the whole table, not just this item's.
    for (std::uint8_t e : t.event) named += e != 0;
    // The hide bits the draw would ignore: none with unhiding off, all of them when everything is
    // to be shown, otherwise those the zone culling set.
    const std::uint16_t cleared = !unhide_active() ? 0 : show_all_items() ? zones::hide_bits : zone;
    // Drawn means no hide bit is left over. An item hidden by two bits of which the culling set
    // one still has the other and gives 0.
    const int drawn = (flags & zones::hide_bits & ~cleared) == 0 ? 1 : 0;
    char text[128];
    std::snprintf(text, sizeof text, "flags 0x%04X zone 0x%02X event %u drawn %d named %u gen %llu", flags,
                  zone, event, drawn, named, static_cast<unsigned long long>(t.generation));
    return text;
}

} // namespace

// Gives "none" for an unusable index. Asking may itself rebuild the table, so the answer fits the
// current list.
std::string item_text(const std::uint8_t* rdram, std::uint32_t index) {
    world::ItemList items;
    if (!world_index(rdram, index, items)) return "none";
    std::lock_guard<std::mutex> lock(zones::item_table_lock());
    zones::item_bookkeeping_locked(rdram, zones::world_list());
    return item_text_locked(rdram, items, index);
}

std::string name_item(const std::uint8_t* rdram, std::uint32_t index) {
    world::ItemList items;
    if (!world_index(rdram, index, items)) return "none";
    std::lock_guard<std::mutex> lock(zones::item_table_lock());
    zones::item_bookkeeping_locked(rdram, zones::world_list());
    zones::ItemTable& t = zones::item_table();
    if (index >= t.size()) return "none";
    // Sets the mark in this table only; the address does not join event_items, so the mark lasts
    // until the next rebuild.
    t.event[index] = 1;
    return item_text_locked(rdram, items, index);
}

} // namespace zanth::drawdist
