/*
 * Draws an item list through several calls of the game's World_DrawItems, so that items past the
 * game's far distance get runs of their own, farthest first, ahead of the game's usual items. For
 * the world list, run() first clears hide bits that the zone culling set, then sorts the items
 * into runs, draws them, puts the flags back and records a digest if asked. The skip byte at +63
 * of an item selects what a call draws. The per-item vectors are indexed by item number and kept
 * between passes, so run() must refill them before the other methods read them.
 */
#include "gfx/world_items.h"

#include "gfx/course_starts.h"
#include "gfx/dd_digest.h"
#include "gfx/dd_governor.h"
#include "gfx/dd_observer_hooks.h"
#include "gfx/draw_distance_budget.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/game_symbol_source.h"
#include "gfx/world_item_records.h"
#include "gfx/zones.h"
#include "host/launch_options.h"
#include "runtime/function_lookup.h"
#include "runtime/guest_memory.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zanth::drawdist {

namespace {

using gamehooks::in_console_memory;
using vexil::guest::read_u32;
using vexil::guest::read_u8;
using vexil::guest::write_u8;

constexpr std::uint32_t course_gap_frames = 8;
constexpr std::uint32_t summary_every = 300;
constexpr std::uint32_t listed_hidden = 64;
constexpr std::uint16_t flag_far_rule = 0x2000; // the game draws the item whatever its distance
constexpr std::uint16_t flag_excluded = 0x20;
constexpr std::uint32_t excluding_bit = 0x20;
// Item positions and radii are divided by this before they meet the camera's values: 1600 in an
// item record is 100 for the camera.
constexpr float units_per_camera_unit = 16.0f;
constexpr std::uint32_t camera_position = 144;
constexpr std::uint32_t camera_planes = 464;
constexpr std::uint32_t camera_hashed_word = 372;
// Ends right behind the five planes of three floats each: 464 + 15 * 4 = 524. One range test with
// this size covers the position, the hashed word and the planes.
constexpr std::uint32_t camera_size = 524;

thread_local bool in_item_routine = false;

std::uint32_t bits_of(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

float real_at(const std::uint8_t* rdram, std::uint32_t address) {
    return in_console_memory(address) ? std::bit_cast<float>(read_u32(rdram, address)) : 0.0f;
}

// A distance that is not a number sorts as the farthest.
float sort_key(float distance) {
    // A NaN compares false with every number, which would break the consistent order
    // std::stable_sort needs in group_runs.
    return std::isnan(distance) ? std::numeric_limits<float>::infinity() : distance;
}

// The item's excluding word (the address at +8) has bit 0x20 set.
bool excluded(const std::uint8_t* rdram, std::uint32_t item) {
    // The read at +8 is untested, so the item must already have passed world::item_address.
    const std::uint32_t word = read_u32(rdram, item + 8);
    return in_console_memory(word) && (read_u32(rdram, word) & excluding_bit) != 0;
}

// Keeps the guard set, the own-run flag clear and every skip byte restored however the game's routine
// leaves.
class RunScope {
public:
    RunScope(bool& guard, std::uint8_t* rdram, const std::vector<std::uint32_t>& addresses,
             const std::vector<std::uint8_t>& saved)
        : guard_(guard), rdram_(rdram), addresses_(addresses), saved_(saved) {
        guard_ = true;
    }
    ~RunScope() {
        // The skip bytes go back while the guard is still set, and the guard is released last,
        // once the guest memory is as the game left it.
        set_own_run(false);
        restore_skip_bytes();
        guard_ = false;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

    void restore_skip_bytes() {
        // An address of 0 stands for an entry without a usable item and is passed over.
        for (std::size_t k = 0; k < addresses_.size(); ++k)
            if (addresses_[k] != 0) write_u8(rdram_, addresses_[k], saved_[k]);
    }

private:
    bool& guard_;
    std::uint8_t* rdram_;
    // Held by reference, so both vectors must outlive the scope, keep the same length and not be
    // refilled while it exists.
    const std::vector<std::uint32_t>& addresses_;
    const std::vector<std::uint8_t>& saved_;
};

} // namespace

WorldItemPass& world_item_pass() {
    static WorldItemPass pass;
    return pass;
}

void WorldItemPass::forget() {
    *this = WorldItemPass{};
}

// Detects the start of a course from a pause in world passes or a different item array, then
// prepares the shared item table for this pass. It must see every world pass, or the next one
// would show a gap that was not there.
void WorldItemPass::note_course(std::uint8_t* rdram, std::uint32_t list, std::uint32_t view) {
    const std::uint32_t frames = frame_ends();
    const world::ItemList items = world::read_item_list(rdram, list);
    // Unsigned subtraction stays right when the frame counter wraps. A last pass at frame 91 and
    // one now at 100 give 9, which is a start; a gap of 8 is not.
    const std::uint32_t gap = frames - last_frame_count_;
    const bool gap_start = gap > course_gap_frames;
    const bool array_changed = items.array != last_list_;
    if (gap_start || array_changed) {
        note_course_start();
        if (digest_on()) {
            DigestHash hash;
            hash.add(gap_start)
                .add(array_changed)
                .add(std::uint64_t{items.array})
                .add(std::uint64_t{last_list_})
                .add(std::uint64_t{items.count});
            const char* why = !gap_start ? "array" : !array_changed ? "gap" : "gap+array";
            digest_record('C', view, hash.value(), std::string(why) + " frames=" + std::to_string(gap));
        }
    }
    last_frame_count_ = frames;
    last_list_ = items.array;
    // Held to the end of the method, so the bookkeeping and both clears appear as one change to
    // other users of the table. This is why the _locked form is called here, while run() calls the
    // plain one without holding the lock.
    std::lock_guard<std::mutex> lock(zones::item_table_lock());
    // A count outside the table's range is left out of the bookkeeping, but the event and position
    // lists are cleared all the same.
    if (items.count >= 1 && items.count <= zones::max_items) zones::item_bookkeeping_locked(rdram, list);
    zones::item_table().event_items.clear();
    zones::item_table().culled_positions.clear();
}

// Common exit for passes that the game draws itself: the 0 it returns is run()'s answer. The
// reason, 1 for nothing to extend and 2 for an unusable item count, goes into the digest and has
// no other effect.
std::int32_t WorldItemPass::hand_to_game(std::uint32_t reason, bool world, std::uint32_t n, bool active,
                                         float far, std::uint32_t view) {
    if (digest_on()) {
        DigestHash hash;
        hash.add(std::uint64_t{reason})
            .add(world)
            .add(std::uint64_t{n})
            .add(active)
            .add(show_all_items())
            .add(std::uint64_t{bits_of(far)})
            .add(std::uint64_t{bits_of(factor_in_use())});
        digest_record('d', view, hash.value(), "");
    }
    return 0;
}

// Clears hide bits in guest memory for this draw, noting each changed item in unhidden_ and its
// old flags in restore_. Run() writes those back after the last run, so no return may be put
// between this call and that loop.
void WorldItemPass::unhide(std::uint8_t* rdram, std::uint32_t array, std::uint32_t n) {
    std::lock_guard<std::mutex> lock(zones::item_table_lock());
    zones::ItemTable& t = zones::item_table();
    const bool all = show_all_items();
    // The table can be shorter than the list; items past its end keep their flags.
    for (std::uint32_t k = 0; k < n && k < t.size(); ++k) {
        const std::uint32_t at = world::flags_address(rdram, world::item_address(rdram, array, k));
        if (at == 0) continue;
        const std::uint16_t flags = vexil::guest::read_u16(rdram, at);
        // The game changed the item since the culling, or the item must stay hidden.
        if (t.zone_bits[k] != 0 &&
            ((flags & zones::hide_bits) != t.zone_flags[k] || t.event[k] != 0 || t.kept[k] != 0))
            t.zone_bits[k] = 0;
        // Just the bits the zone culling set are cleared, so an item the game hid by another bit
        // stays hidden: flags 0x2041 with zone bits 0x40 become 0x2001. Showing all items clears
        // every hide bit instead, even where the zone bits were dropped above.
        const std::uint16_t bits = all ? zones::hide_bits : t.zone_bits[k];
        if ((flags & bits) == 0) continue;
        // The whole halfword is saved before the write, so the later restore does not depend on
        // which bits were cleared.
        restore_.emplace_back(at, flags);
        vexil::guest::write_u16(rdram, at, static_cast<std::uint16_t>(flags & ~bits));
        unhidden_[k] = 1;
    }
}

void WorldItemPass::print_summary(const std::uint8_t* rdram, std::uint32_t array, std::uint32_t n,
                                  std::uint32_t camera) const {
    // The summary runs between unhide() and the restore, so the flags it reads are the changed
    // ones and unhidden_ has to supply what was hidden before.
    std::lock_guard<std::mutex> lock(zones::item_table_lock());
    const zones::ItemTable& t = zones::item_table();
    std::uint32_t hidden = 0, unhidden = 0, in_state = 0, events = 0;
    for (std::uint32_t k = 0; k < n && k < t.size(); ++k) {
        const std::uint32_t item = world::item_address(rdram, array, k);
        const std::uint16_t flags = world::flags_of(rdram, item);
        // Before this pass unhid it, the item was hidden.
        hidden += unhidden_[k] != 0 || (flags & zones::hide_bits) != 0;
        events += t.event[k] != 0;
        if (unhidden_[k] == 0) continue;
        ++unhidden;
        const world::Position p = world::position_of(rdram, item);
        for (const auto& [key, kind] : zones::box_set()) {
            // One covering state box is enough; the break keeps an item inside several boxes from
            // being counted twice.
            if (kind == zones::BoxKind::state && zones::covers(key, p.x, p.y, p.z)) {
                ++in_state;
                break;
            }
        }
    }
    std::printf(
        "[zanth] draw distance: items %u, hidden %u, of them by the zone culling (unhidden for this draw) "
        "%u, in state boxes %u; items named by events %u; camera (%.0f, %.0f, %.0f)\n",
        n, hidden, unhidden, in_state, events,
        static_cast<double>(real_at(rdram, camera + camera_position) * units_per_camera_unit),
        static_cast<double>(real_at(rdram, camera + camera_position + 4) * units_per_camera_unit),
        static_cast<double>(real_at(rdram, camera + camera_position + 8) * units_per_camera_unit));
    std::uint32_t listed = 0;
    for (std::uint32_t k = 0; k < n && k < t.size() && listed < listed_hidden; ++k) {
        const std::uint32_t item = world::item_address(rdram, array, k);
        const std::uint16_t flags = world::flags_of(rdram, item);
        if ((flags & zones::hide_bits) == 0 || unhidden_[k] != 0) continue;
        ++listed;
        const world::Position p = world::position_of(rdram, item);
        std::printf(
            "[zanth] draw distance:   kept hidden: item %u flags 0x%04X zone 0x%02X event %u at (%.0f, "
            "%.0f, %.0f)\n",
            k, flags, t.zone_bits[k], t.event[k], static_cast<double>(p.x), static_cast<double>(p.y),
            static_cast<double>(p.z));
    }
    std::fflush(stdout);
}

// Sorts the candidates farthest first and cuts them into runs numbered from 1, returning how many
// there are. Items that are no candidates keep the run number run() gave them, 0 for the game's
// own run. The stable sort keeps items of equal distance in list order, so the same scene gives
// the same runs.
std::uint32_t WorldItemPass::group_runs() {
    std::stable_sort(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
        return sort_key(a.distance) > sort_key(b.distance);
    });
    std::uint32_t r = 0, light = 0, heavy = 0;
    for (const Candidate& c : candidates_) {
        const std::uint32_t l = light_parts(c.parts), h = heavy_parts(c.parts);
        // A new run starts when the next item would push either part count over its limit. With a
        // light limit of 100, items of 60, 30 and 20 light parts would get runs 1, 1 and 2. An
        // item too big for the limit still gets a run, and once max_runs is reached the last run
        // takes all that remain, whatever their size.
        if (r == 0 || (r < max_runs && (light + l > run_light_parts || heavy + h > run_heavy_parts))) {
            ++r;
            light = heavy = 0;
        }
        light += l;
        heavy += h;
        run_[c.item] = static_cast<std::uint16_t>(r);
    }
    return r;
}

// Calls the game's routine once per far run and once more for its own items, and returns the time
// spent inside it, or zero when timing is off. The items of other runs are masked by their skip
// byte during each call.
std::chrono::steady_clock::duration WorldItemPass::draw_runs(std::uint8_t* rdram, vexil_context* ctx,
                                                             std::uint32_t routine, std::uint32_t runs) {
    // The routine works on the same context and may change its argument registers, so they are
    // kept here and set again before each call.
    const std::uint64_t a0 = ctx->r4, a1 = ctx->r5, a2 = ctx->r6;
    const vexil_host_function_t draw = vexil::get_function(static_cast<std::int32_t>(routine));
    std::chrono::steady_clock::duration in_game{};
    const bool timing = timing_enabled();
    RunScope scope(in_item_routine, rdram, skip_address_, saved_skip_);
    for (std::uint32_t m = 1; m <= runs + 1; ++m) {
        // The extra turn, m = runs + 1, maps to run 0, so the game's own items come last. With 2
        // runs the order is 1, 2, 0.
        const std::uint16_t run = static_cast<std::uint16_t>(m <= runs ? m : 0);
        // Items of the current run are not written, so one the game itself marked to be skipped
        // stays skipped. The held number must stay out of reach of run numbers, or a held item
        // would be drawn.
        for (std::size_t k = 0; k < run_.size(); ++k)
            if (run_[k] != run && skip_address_[k] != 0) write_u8(rdram, skip_address_[k], 1);
        ctx->r4 = a0;
        ctx->r5 = a1;
        ctx->r6 = a2;
        set_own_run(run == 0);
        const auto start =
            timing ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
        draw(rdram, ctx);
        if (timing) in_game += std::chrono::steady_clock::now() - start;
        set_own_run(false);
        // Needed between runs, not just at the end: a byte left at 1 would also hide its item in
        // the run it belongs to.
        scope.restore_skip_bytes();
    }
    return in_game;
}

// Returns 1 when the list has been drawn here and 0 when the game's routine is to draw it. No
// guest memory of the items may stay changed on either way out.
std::int32_t WorldItemPass::run(std::uint8_t* rdram, vexil_context* ctx) {
    // draw_runs calls the routine this hook stands in for, so the nested entry has to return 0 for
    // the game's code to run.
    if (in_item_routine) return 0;
    TimedHook timed;
    const GameSymbols* symbols = gamehooks::symbols();
    if (symbols == nullptr || symbols->World_DrawItems == 0) return 0;
    const std::uint32_t list = static_cast<std::uint32_t>(ctx->r4);
    const std::uint32_t camera = static_cast<std::uint32_t>(ctx->r5);
    const std::uint32_t view = static_cast<std::uint32_t>(ctx->r6);
    const bool world = list != 0 && list == symbols->gWorldItems;
    // Comes before the early returns below, so that the frame count and the array are followed
    // even in passes the game draws itself.
    if (world) note_course(rdram, list, view);

    const float far = real_at(rdram, symbols->gFarPlane);
    const bool active = unhide_active() && world;
    const world::ItemList items = world::read_item_list(rdram, list);
    const std::uint32_t n = items.count;
    // Written as a negation so that a NaN far plane is handed over too. Without unhiding and with
    // a factor of about 1 there is nothing to add to the game's own draw.
    if (!(far > 0.0f) || (!active && factor_in_use() <= 1.001f))
        return hand_to_game(1, world, n, active, far, view);
    if (n < 1 || n > zones::max_items) return hand_to_game(2, world, n, active, far, view);

    const bool digest = digest_on();
    restore_.clear();
    unhidden_.assign(n, 0);
    // The flags must be copied before unhide() changes them: record_pass compares them with guest
    // memory after the restore.
    if (digest) {
        saved_flags_.resize(n);
        for (std::uint32_t k = 0; k < n; ++k)
            saved_flags_[k] = world::flags_of(rdram, world::item_address(rdram, items.array, k));
        state_.assign(n, 0);
        centre_.assign(n, 0);
        radius_.assign(n, 0);
    }
    if (active) {
        zones::item_bookkeeping(rdram, list);
        zones::parse_trigger_file(rdram, ctx);
        unhide(rdram, items.array, n);
        if (launch_options().verbose && summaries_++ % summary_every == 0)
            print_summary(rdram, items.array, n, camera);
    }

    const std::uint32_t models = in_console_memory(items.models, 8) ? read_u32(rdram, items.models) : 0;
    part_counts_.follow(items.array,
                        in_console_memory(items.models, 8) ? read_u32(rdram, items.models + 4) : 0);
    // A camera outside the memory leaves zeros. Distances then count from the origin, and the
    // plane test rejects no item with a radius of 0 or more, since reach + 0.25 * distance is at
    // least 0.75 * reach.
    float position[3] = {};
    float planes[15] = {};
    if (in_console_memory(camera, camera_size)) {
        for (std::uint32_t i = 0; i < 3; ++i) position[i] = real_at(rdram, camera + camera_position + 4 * i);
        for (std::uint32_t i = 0; i < 15; ++i) planes[i] = real_at(rdram, camera + camera_planes + 4 * i);
    }
    // The hide bit that counts depends on the view argument: 0x01 for view 0, 0x40 for others.
    const std::uint16_t hide = view != 0 ? 0x40 : 0x01;
    // Applies to unhidden items alone, so the 0 of an inactive pass holds nothing back: no item is
    // unhidden then.
    const float limit = active ? headroom() * far : 0.0f;
    run_.assign(n, 0);
    skip_address_.assign(n, 0);
    saved_skip_.assign(n, 0);
    candidates_.clear();

    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t item = world::item_address(rdram, items.array, k);
        if (item == 0) {
            if (digest) state_[k] = own_run;
            continue;
        }
        skip_address_[k] = item + 63;
        saved_skip_[k] = read_u8(rdram, item + 63);
        const std::uint16_t flags = world::flags_of(rdram, item);
        const world::Position p = world::position_of(rdram, item);
        const float dx = p.x / units_per_camera_unit - position[0];
        const float dy = p.y / units_per_camera_unit - position[1];
        const float dz = p.z / units_per_camera_unit - position[2];
        const float reach = p.radius / units_per_camera_unit;
        // Measured to the near side of the item's sphere, and negative with the camera inside it.
        // An item at x 1600 with radius 160, seen from the origin, gives 100 - 10 = 90.
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz) - reach;
        if (digest) {
            // Converting a float that is not finite to an integer is undefined in C++, so such
            // values are recorded as 0.
            centre_[k] = static_cast<std::int32_t>(std::isfinite(distance + reach) ? distance + reach : 0.0f);
            radius_[k] = static_cast<std::int32_t>(std::isfinite(reach) ? reach : 0.0f);
        }
        // Tested before the candidate rules: an unhidden item past the limit is held back from the
        // draw instead of being moved to a far run.
        if (unhidden_[k] != 0 && distance > limit) {
            run_[k] = held;
            if (digest) state_[k] = held_back;
            continue;
        }
        // An unhidden item goes to a far run unless both flags are set: 0x2020 stays in the game's
        // own run, 0x2000 or 0 does not. Other items go there when they lie past the far distance
        // and lack the far rule, for the game already draws those with it.
        const bool candidate =
            unhidden_[k] != 0 ? (flags & (flag_far_rule | flag_excluded)) != (flag_far_rule | flag_excluded)
                              : (flags & flag_far_rule) == 0 && distance > far;
        if (!candidate) {
            if (digest) state_[k] = own_run;
            continue;
        }
        // A candidate that fails this or the plane test stays in the list with a part count of 0.
        // It still gets a run number, which keeps it out of the game's own run.
        bool visible = (flags & hide) == 0 && !excluded(rdram, item) && saved_skip_[k] == 0;
        State state = visible ? extra_run : not_visible;
        if (visible && (flags & flag_far_rule) == 0) {
            for (std::uint32_t i = 0; i < 5 && visible; ++i) {
                const float* plane = planes + 3 * i;
                // The margin grows with distance, so far items are rejected less readily. With
                // reach 10 and distance 90, a plane sum of -30 gives 2.5 and keeps the item, while
                // -40 gives -7.5 and drops it.
                if (plane[0] * dx + plane[1] * dy + plane[2] * dz + reach + 0.25f * distance < 0.0f) {
                    visible = false;
                    state = outside_view;
                }
            }
        }
        if (digest) state_[k] = state;
        const std::uint32_t index = vexil::guest::read_u16(rdram, item + 2);
        const std::uint32_t parts = visible ? part_counts_.counts(rdram, models, index) : 0;
        candidates_.push_back({distance, k, parts});
    }

    const std::uint32_t runs = group_runs();
    // The added one is the game's own run, which is drawn even without candidates.
    raise_runs_mark(runs + 1);
    const std::chrono::steady_clock::duration in_game = draw_runs(rdram, ctx, symbols->World_DrawItems, runs);
    // The hide bits must stay cleared through the last run, since unhidden items can be in the
    // game's own run as well. The restore also has to precede record_pass, which checks it.
    for (const auto& [at, flags] : restore_) vexil::guest::write_u16(rdram, at, flags);
    if (digest)
        record_pass(rdram, items.array, n, world, active, hide, *ctx, far, camera, limit, position, runs);
    // Time spent in the game's routine is taken out of the hook's own time.
    if (timed.timing()) timed.exclude(in_game);
    return 1;
}

// Sums the pass up in one hash and one text line, after the draw and the restore. It reads the
// vectors run() filled, so the digest must have been on from the start of the pass; otherwise
// state_ and saved_flags_ do not belong to it.
void WorldItemPass::record_pass(const std::uint8_t* rdram, std::uint32_t array, std::uint32_t n, bool world,
                                bool active, std::uint16_t hide, const vexil_context& ctx, float far,
                                std::uint32_t camera, float limit, const float position[3],
                                std::uint32_t runs) {
    std::lock_guard<std::mutex> lock(zones::item_table_lock());
    const zones::ItemTable& t = zones::item_table();
    // The item table can be shorter than the list; entries past its end count as 0.
    auto table_byte = [&](const std::vector<std::uint8_t>& v, std::uint32_t k) -> std::uint8_t {
        return k < v.size() ? v[k] : 0;
    };
    std::uint32_t restore_bad = 0, unhidden = 0;
    std::uint32_t in_state[5] = {};
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t item = world::item_address(rdram, array, k);
        const bool flags_differ = world::flags_of(rdram, item) != saved_flags_[k];
        const bool skip_differs = skip_address_[k] != 0 && read_u8(rdram, skip_address_[k]) != saved_skip_[k];
        // Counts an item once even if both its flags and its skip byte differ from the saved ones.
        // Zero means the pass left both as it found them.
        restore_bad += flags_differ || skip_differs;
        unhidden += unhidden_[k];
        // The state serves as an index, so a new State value of 5 or more needs a larger array.
        ++in_state[state_[k]];
    }
    if (digest_items()) {
        for (std::uint32_t k = 0; k < n; ++k) {
            digest_line(std::to_string(k) + " " + std::to_string(state_[k]) + " " + std::to_string(run_[k]) +
                        " " + std::to_string(saved_flags_[k]) + " " + std::to_string(unhidden_[k]) + " " +
                        std::to_string(table_byte(t.zone_bits, k)) + " " +
                        std::to_string(table_byte(t.event, k)) + " " + std::to_string(table_byte(t.kept, k)) +
                        " " + std::to_string(centre_[k]) + " " + std::to_string(radius_[k]));
        }
    }
    const float factor = factor_in_use();
    // The values added here define the digest. Adding, dropping or changing one makes new digests
    // incomparable with earlier recordings.
    DigestHash hash;
    hash.add(std::uint64_t{n})
        .add(world)
        .add(active)
        .add(show_all_items())
        .add(std::uint64_t{hide})
        .add(ctx.r6)
        .add(std::uint64_t{bits_of(far)})
        .add(std::uint64_t{
            in_console_memory(camera, camera_size) ? read_u32(rdram, camera + camera_hashed_word) : 0})
        .add(std::uint64_t{bits_of(factor)})
        .add(std::uint64_t{bits_of(limit)});
    for (int i = 0; i < 3; ++i) hash.add(std::uint64_t{bits_of(position[i])});
    for (std::uint32_t k = 0; k < n; ++k) {
        hash.add(std::uint64_t{saved_flags_[k]})
            .add(std::uint64_t{table_byte(t.zone_bits, k)})
            .add(std::uint64_t{table_byte(t.zone_flags, k)})
            .add(std::uint64_t{table_byte(t.event, k)})
            .add(std::uint64_t{table_byte(t.kept, k)})
            .add(std::uint64_t{unhidden_[k]})
            .add(std::uint64_t{state_[k]})
            .add(std::uint64_t{run_[k]})
            .add(std::uint64_t{saved_skip_[k]});
    }
    hash.add(std::uint64_t{runs}).add(std::uint64_t{candidates_.size()});
    std::uint32_t current = 0, count = 0, light = 0, heavy = 0;
    // Adds the totals of the run just finished. Run numbers start at 1, so a current of 0 means
    // that none has been opened yet.
    auto close_run = [&] {
        if (current == 0) return;
        hash.add(std::uint64_t{current})
            .add(std::uint64_t{count})
            .add(std::uint64_t{light})
            .add(std::uint64_t{heavy});
    };
    // group_runs left the candidates sorted and numbered in rising order, so the items of a run
    // are adjacent and a changed number marks its end.
    for (const Candidate& c : candidates_) {
        hash.add(std::uint64_t{c.item});
        if (run_[c.item] != current) {
            close_run();
            current = run_[c.item];
            count = light = heavy = 0;
        }
        ++count;
        light += light_parts(c.parts);
        heavy += heavy_parts(c.parts);
    }
    // The last run has no successor to close it.
    close_run();
    hash.add(std::uint64_t{restore_bad});
    char text[200];
    std::snprintf(
        text, sizeof text,
        "unhidden=%u own=%u held=%u view=%u notdrawn=%u runs=%u restore_bad=%u factor=%.3f far=%.0f",
        unhidden, in_state[own_run], in_state[held_back], in_state[outside_view], in_state[not_visible], runs,
        restore_bad, static_cast<double>(factor), static_cast<double>(far));
    digest_record('D', static_cast<std::uint32_t>(ctx.r6), hash.value(), text);
}

} // namespace zanth::drawdist

namespace zanth {

// Passes on the answer of run(): 1 for a list already drawn, 0 for one left to the game.
std::int32_t zanth_world_draw_items(std::uint8_t* rdram, vexil_context* ctx) {
    return drawdist::world_item_pass().run(rdram, ctx);
}

} // namespace zanth
