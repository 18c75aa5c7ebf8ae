/*
 * Pairs the transforms of a scan with the tracks left by the previous walk. match_walk sets up a
 * Matcher over the thread's Scratch and runs by_display_list, then by_signature if the second tier
 * is on and time is left. Both passes sort positions and tracks by a key and hand each pair of
 * equal-key groups to core, which tries rules 1 to 4. The second pass depends on the flags, taken
 * marks and list of display lists that the first leaves in Scratch. Finally match_walk turns the
 * matches and flags into ids, counters and the new tracks, which are the input of the next walk.
 */
#include "gfx/ids_match.h"

#include "gfx/ids_counters.h"
#include "gfx/ids_match_log.h"
#include "gfx/ids_settings.h"
#include "host/frame_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <utility>

namespace zanth::ids {

namespace {

// Largest group, in positions times tracks, that rule 1 searches linearly: 8 by 8 still is, 8 by 9
// goes through the sorted list.
constexpr std::size_t rule1_map_pairs = 64;
// Rule 4 compares every pair up to this product, such as 32 by 32, and uses the grid above it.
constexpr std::size_t grid_pairs = 1024;
// Counts the candidates of one rule 4 group, not of the whole walk. It is tested after each
// position, so the list can exceed it by one position's candidates.
constexpr std::size_t candidate_limit = 200'000;
// Means that no candidate has been seen. It has to stay above the 1e29 that the ambiguity test in
// nearest compares with.
constexpr float no_distance = 1e30f;
// The low 21 bits of a cell number. Cells 2,097,152 apart therefore share a key, which only adds
// candidates, as their real distance is still measured.
constexpr std::uint64_t cell_mask = 0x1F'FFFF;

std::uint32_t g_tier2_count = 0;

// has_group marks a position whose display list also has tracks, whether or not it was matched;
// such a position is kept out of the second pass. The other flags steer which id and which counter
// match_walk picks.
enum : std::uint8_t { has_group = 1, second_pass = 2, bailed = 4, ambiguous = 8 };

struct Candidate {
    float distance;
    std::uint32_t position;
    std::uint32_t track;
};

// NaN distances sort last, so that a damaged matrix cannot break the order.
float sort_key(float distance) {
    return std::isnan(distance) ? INFINITY : distance;
}

// The cell of one coordinate; values no cell can hold (NaN, huge) share cell 0 or the outermost.
std::int64_t cell_of(float value, float cell) {
    // Rounds down rather than towards zero, so with a cell of 12 the value -5 lies in cell -1 and
    // not with 5 in cell 0.
    const float q = std::floor(value / cell);
    if (std::isnan(q)) return 0;
    // Below the largest 64-bit integer, about 9.2e18, so the conversion is defined and the
    // neighbour cells at plus and minus 1 cannot overflow.
    constexpr float limit = 4.0e18f;
    return static_cast<std::int64_t>(std::clamp(q, -limit, limit));
}

// Packs x into bits 0 to 20, y into 21 to 41 and z into 42 to 62. Masking keeps the sign bits of a
// negative cell out of its neighbours' fields: -1 becomes 0x1FFFFF.
std::uint64_t cell_key(std::int64_t x, std::int64_t y, std::int64_t z) {
    return (static_cast<std::uint64_t>(x) & cell_mask) | (static_cast<std::uint64_t>(y) & cell_mask) << 21 |
           (static_cast<std::uint64_t>(z) & cell_mask) << 42;
}

// Per thread (the console's self-test matches beside the graphics thread), kept between walks so that
// a walk allocates only when a task outgrows the last.
struct Scratch {
    std::vector<std::int32_t> matched; // per position: the matched track, -1
    // Per position: the rule from 1 to 4 that matched it, 0 while unmatched.
    std::vector<std::uint8_t> rule;
    std::vector<std::uint8_t> flags;
    // Per position: the two smallest distances rule 4 saw, no_distance where there was none.
    std::vector<float> best, second;
    std::vector<std::uint8_t> taken; // per track
    // The key is the display list in the first pass and the signature in the second; the index is
    // a position or a track.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> position_keys, track_keys;
    std::vector<std::uint32_t> group_positions, group_tracks, unmatched, free_tracks;
    // Distinct display lists of this scan in ascending order, so that the second pass can search
    // them by halving.
    std::vector<std::uint32_t> current_lists;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed; // rule 1's hash map, rule 4's grid
    // Used only at the index where a hash's run starts in `keyed`: how many entries of that run
    // have been tried.
    std::vector<std::uint32_t> cursors;
    std::vector<Candidate> candidates;
    std::vector<std::int32_t> output;
    std::vector<Track> new_tracks;
};

thread_local Scratch t_scratch;

std::uint64_t host_clock() {
    return ftime::now_ns();
}

// Sorts (key, index) pairs into groups of equal keys, each in index order.
void sort_groups(std::vector<std::pair<std::uint64_t, std::uint32_t>>& keys) {
    std::sort(keys.begin(), keys.end());
}

class Matcher {
public:
    Matcher(const TaskScan& scan, const std::vector<Track>& tracks, const WalkSettings& settings, Scratch& x)
        : scan_(scan), tracks_(tracks), x_(x), naive_(settings.naive),
          clock_(settings.clock != nullptr ? settings.clock : &host_clock),
          budget_(settings.naive ? 0 : 3 * settings.budget_base_ns) {
        start_ = clock_();
        const std::size_t n = scan.positions.size();
        // Everything per position and per track is reset here, because the scratch still holds the
        // last walk's values.
        x.matched.assign(n, -1);
        x.rule.assign(n, 0);
        x.flags.assign(n, 0);
        x.best.assign(n, no_distance);
        x.second.assign(n, no_distance);
        x.taken.assign(tracks.size(), 0);
    }

    const Transform& transform(std::uint32_t position) const {
        // A position is an index into scan.positions, which in turn names the transform.
        return scan_.transforms[static_cast<std::size_t>(scan_.positions[position])];
    }

    bool bail() const { return bail_; }

    // First pass: positions and tracks of the same display list.
    void by_display_list(float max_step) {
        x_.position_keys.clear();
        for (std::uint32_t p = 0; p < scan_.positions.size(); ++p)
            x_.position_keys.emplace_back(transform(p).display_list, p);
        x_.track_keys.clear();
        for (std::uint32_t k = 0; k < tracks_.size(); ++k)
            x_.track_keys.emplace_back(tracks_[k].display_list, k);
        sort_groups(x_.position_keys);
        sort_groups(x_.track_keys);
        x_.current_lists.clear();
        for (const auto& [list, p] : x_.position_keys) {
            // The keys are sorted, so equal lists are neighbours and comparing with the last one
            // is enough to drop duplicates.
            if (x_.current_lists.empty() || x_.current_lists.back() != list)
                x_.current_lists.push_back(static_cast<std::uint32_t>(list));
        }
        // Positions whose display list has no track are not visited; they stay without has_group
        // and so go on to the second pass.
        for_each_pair_of_groups(
            [&](std::span<const std::uint32_t> positions, std::span<const std::uint32_t> tracks) {
                for (std::uint32_t p : positions) x_.flags[p] |= has_group;
                core(positions, tracks, max_step);
            });
    }

    // Second pass: what the first left over, by shape, with the tracks whose display list is gone.
    // Returns how many positions it was offered.
    std::uint32_t by_signature(float max_step) {
        x_.position_keys.clear();
        for (std::uint32_t p = 0; p < scan_.positions.size(); ++p) {
            if (x_.flags[p] & has_group) continue;
            x_.flags[p] |= second_pass;
            x_.position_keys.emplace_back(transform(p).signature, p);
        }
        x_.track_keys.clear();
        for (std::uint32_t k = 0; k < tracks_.size(); ++k) {
            if (x_.taken[k]) continue;
            // A free track whose display list is still drawn in this task is held back: it belongs
            // to the first pass, which found no partner for it.
            if (std::binary_search(x_.current_lists.begin(), x_.current_lists.end(), tracks_[k].display_list))
                continue;
            x_.track_keys.emplace_back(tracks_[k].signature, k);
        }
        // Taken before grouping, so it includes positions whose signature no track shares.
        const auto offered = static_cast<std::uint32_t>(x_.position_keys.size());
        sort_groups(x_.position_keys);
        sort_groups(x_.track_keys);
        for_each_pair_of_groups(
            [&](std::span<const std::uint32_t> positions, std::span<const std::uint32_t> tracks) {
                core(positions, tracks, max_step);
            });
        return offered;
    }

private:
    // Walks both sorted key lists in step, so neither index ever goes back. With position keys 5,
    // 5, 9 and track keys 5, 7, 9 it visits two positions with one track, skips 7, then visits one
    // with one. The group vectors are refilled for each visit, so the spans must not be kept
    // beyond it.
    template <typename Visit> void for_each_pair_of_groups(Visit visit) {
        const auto& ps = x_.position_keys;
        const auto& ts = x_.track_keys;
        std::size_t i = 0, j = 0;
        while (i < ps.size()) {
            std::size_t i_end = i;
            while (i_end < ps.size() && ps[i_end].first == ps[i].first) ++i_end;
            while (j < ts.size() && ts[j].first < ps[i].first) ++j;
            std::size_t j_end = j;
            while (j_end < ts.size() && ts[j_end].first == ps[i].first) ++j_end;
            if (j_end > j) {
                x_.group_positions.clear();
                for (std::size_t k = i; k < i_end; ++k) x_.group_positions.push_back(ps[k].second);
                x_.group_tracks.clear();
                for (std::size_t k = j; k < j_end; ++k) x_.group_tracks.push_back(ts[k].second);
                visit(std::span<const std::uint32_t>(x_.group_positions),
                      std::span<const std::uint32_t>(x_.group_tracks));
            }
            i = i_end;
            j = j_end;
        }
    }

    // Assumes that the last step repeats: a track at 10 that last moved by 3 is expected at 13.
    std::array<float, 3> prediction(std::uint32_t k) const {
        const Track& r = tracks_[k];
        return {r.position[0] + r.step[0], r.position[1] + r.step[1], r.position[2] + r.step[2]};
    }

    // Measured from the predicted place, not the last one. A NaN coordinate makes the result NaN,
    // which fails every `<=` test of the rules and so prevents a match by rules 2 to 4.
    float distance(std::uint32_t position, std::uint32_t k) const {
        const std::array<float, 3> at = prediction(k);
        const std::array<float, 3>& t = transform(position).translation;
        const float dx = t[0] - at[0], dy = t[1] - at[1], dz = t[2] - at[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    static float threshold(const Track& r, float max_step) {
        // Fast tracks get more room, up to max_step. With a max_step of 100, step lengths of 1, 10
        // and 50 give 12, 40 and 100; a max_step below 12 wins over the floor of 12.
        return std::min(std::max(4.0f * r.step_length(), 12.0f), max_step);
    }

    // The track must still be free: nothing here checks it, and a second match would give two
    // transforms the same id.
    void match(std::uint32_t position, std::uint32_t k, std::uint8_t rule) {
        x_.matched[position] = static_cast<std::int32_t>(k);
        x_.rule[position] = rule;
        x_.taken[k] = 1;
    }

    // Sets the bail flag once more than the budget has passed since the walk began.
    bool out_of_time() {
        // Once set, the flag stays for the rest of the walk and the clock is not read again. A
        // budget of 0, or a clock that read 0 at the start, switches the limit off.
        if (!bail_ && budget_ != 0 && start_ != 0 && clock_() - start_ > budget_) bail_ = true;
        return bail_;
    }

    // Rule 1: each position takes the first free track with its matrix hash, in group order. Both
    // branches give the same pairs; the second only avoids rescanning large groups.
    void same_matrix(std::span<const std::uint32_t> positions, std::span<const std::uint32_t> tracks) {
        if (naive_ || positions.size() * tracks.size() <= rule1_map_pairs) {
            for (std::uint32_t p : positions) {
                const std::uint32_t hash = transform(p).matrix_hash;
                for (std::uint32_t k : tracks) {
                    if (!x_.taken[k] && tracks_[k].matrix_hash == hash) {
                        match(p, k, 1);
                        break;
                    }
                }
            }
            return;
        }
        // The group's tracks by hash, each hash's in group order, with a cursor per hash.
        x_.keyed.clear();
        for (std::uint32_t g = 0; g < tracks.size(); ++g)
            x_.keyed.emplace_back(tracks_[tracks[g]].matrix_hash, g);
        // Sorting by hash and then by group index keeps tracks of equal hash in group order, as
        // the linear search would meet them.
        std::sort(x_.keyed.begin(), x_.keyed.end());
        x_.cursors.assign(x_.keyed.size(), 0);
        for (std::uint32_t p : positions) {
            const std::uint64_t hash = transform(p).matrix_hash;
            // Index 0 is the smallest possible second member, so the search lands on the first
            // entry of the hash's run, which is also the run's cursor slot.
            const auto first =
                std::lower_bound(x_.keyed.begin(), x_.keyed.end(), std::make_pair(hash, std::uint32_t{0}));
            if (first == x_.keyed.end() || first->first != hash) continue;
            const auto start = static_cast<std::size_t>(first - x_.keyed.begin());
            std::uint32_t& cursor = x_.cursors[start];
            for (std::size_t e = start + cursor; e < x_.keyed.size() && x_.keyed[e].first == hash; ++e) {
                // Advances past every entry tried, as each is taken by then. With two tracks of
                // one hash, the first position takes entry 0, the second entry 1, and a third
                // finds the run used up at once.
                ++cursor;
                const std::uint32_t k = tracks[x_.keyed[e].second];
                if (!x_.taken[k]) {
                    match(p, k, 1);
                    break;
                }
            }
        }
    }

    // Applies the rules to one group, cheapest first. Rule 1 runs even when time is out, so
    // unmoved transforms keep their ids; the later rules see only what it left over.
    void core(std::span<const std::uint32_t> positions, std::span<const std::uint32_t> tracks,
              float max_step) {
        same_matrix(positions, tracks);
        std::vector<std::uint32_t>& u = x_.unmatched;
        std::vector<std::uint32_t>& r = x_.free_tracks;
        u.clear();
        for (std::uint32_t p : positions) {
            if (x_.matched[p] == -1) u.push_back(p);
        }
        r.clear();
        for (std::uint32_t k : tracks) {
            if (!x_.taken[k]) r.push_back(k);
        }
        // Positions left here carry no flag beyond their pass, so they count as new in match_walk.
        if (u.empty() || r.empty()) return;
        if (out_of_time()) {
            for (std::uint32_t p : u) x_.flags[p] |= bailed;
            return;
        }
        // Rule 2: with one of each left there is no rival in the group, so the whole max_step is
        // allowed instead of the track's own threshold.
        if (u.size() == 1 && r.size() == 1) {
            if (distance(u[0], r[0]) <= max_step) match(u[0], r[0], 2);
            return;
        }
        // Rule 3: takes the k-th position with the k-th track, but only if every pair is within
        // its threshold. One pair too far off, as when something was inserted and something else
        // removed, sends the whole group to rule 4.
        if (u.size() == r.size()) {
            bool in_order = true;
            for (std::size_t k = 0; k < u.size() && in_order; ++k) {
                in_order = distance(u[k], r[k]) <= threshold(tracks_[r[k]], max_step);
            }
            if (in_order) {
                for (std::size_t k = 0; k < u.size(); ++k) match(u[k], r[k], 3);
                return;
            }
        }
        nearest(max_step);
    }

    // Rule 4: collects the distances from each position to the free tracks, then matches greedily
    // from the smallest up, leaving out positions with two similar choices.
    void nearest(float max_step) {
        const std::vector<std::uint32_t>& u = x_.unmatched;
        const std::vector<std::uint32_t>& r = x_.free_tracks;
        const bool grid = !naive_ && u.size() * r.size() > grid_pairs;
        // A cell is at least max_step wide, so each track that could pass the threshold lies in
        // the position's cell or one next to it. With a cell of 100, a position at 250 searches
        // 100 to 400 on that axis. The minimum of 1 avoids dividing by zero.
        const float cell = std::max(1.0f, max_step);
        if (grid) {
            x_.keyed.clear();
            for (std::uint32_t g = 0; g < r.size(); ++g) {
                const std::array<float, 3> at = prediction(r[g]);
                x_.keyed.emplace_back(
                    cell_key(cell_of(at[0], cell), cell_of(at[1], cell), cell_of(at[2], cell)), g);
            }
            std::sort(x_.keyed.begin(), x_.keyed.end());
        }
        std::vector<Candidate>& candidates = x_.candidates;
        candidates.clear();
        bool stopped = false;
        for (std::uint32_t p : u) {
            float best = no_distance, second = no_distance;
            // Keeps the two smallest distances. An equal distance goes to `second`, so a tie shows
            // up as ambiguous; a NaN changes neither.
            auto consider = [&](std::uint32_t k) {
                const float d = distance(p, k);
                candidates.push_back({d, p, k});
                if (d < best) {
                    second = best;
                    best = d;
                } else if (d < second) {
                    second = d;
                }
            };
            if (grid) {
                const std::array<float, 3>& t = transform(p).translation;
                const std::int64_t cx = cell_of(t[0], cell), cy = cell_of(t[1], cell),
                                   cz = cell_of(t[2], cell);
                for (std::int64_t dx = -1; dx <= 1; ++dx) {
                    for (std::int64_t dy = -1; dy <= 1; ++dy) {
                        for (std::int64_t dz = -1; dz <= 1; ++dz) {
                            const std::uint64_t key = cell_key(cx + dx, cy + dy, cz + dz);
                            auto e = std::lower_bound(x_.keyed.begin(), x_.keyed.end(),
                                                      std::make_pair(key, std::uint32_t{0}));
                            for (; e != x_.keyed.end() && e->first == key; ++e) consider(r[e->second]);
                        }
                    }
                }
            } else {
                for (std::uint32_t k : r) consider(k);
            }
            x_.best[p] = best;
            x_.second[p] = second;
            // Only out_of_time ends matching for later groups; hitting the candidate limit gives
            // up this group alone.
            if ((!naive_ && candidates.size() > candidate_limit) || out_of_time()) {
                stopped = true;
                break;
            }
        }
        if (stopped) {
            // The whole group is given up, because matching from a partly filled list would favour
            // the positions that happened to come first.
            for (std::uint32_t p : u) {
                if (x_.matched[p] == -1) x_.flags[p] |= bailed;
            }
            candidates.clear();
            return;
        }
        // Stable, so equal distances stay in position and track order and the same input gives the
        // same matches.
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return sort_key(a.distance) < sort_key(b.distance);
        });
        for (const Candidate& c : candidates) {
            const std::uint32_t p = c.position;
            if (x_.matched[p] != -1 || x_.taken[c.track]) continue;
            // Written as a negated `<=` so that a NaN distance is rejected as well.
            if (!(c.distance <= threshold(tracks_[c.track], max_step))) continue;
            if (x_.flags[p] & ambiguous) continue;
            // Doubtful when the second distance is under twice the best plus 0.5: with a best of
            // 3, a second of 6 is below 6.5 and ambiguous, while 7 passes. The distances are those
            // collected before any match of this rule, so a rival track taken meanwhile still
            // counts. The position then drops out and leaves its track to others.
            if (x_.second[p] < 2.0f * x_.best[p] + 0.5f && x_.second[p] < 1e29f) {
                x_.flags[p] |= ambiguous;
                continue;
            }
            match(p, c.track, 4);
        }
        candidates.clear();
    }

    const TaskScan& scan_;
    const std::vector<Track>& tracks_;
    Scratch& x_;
    const bool naive_;
    std::uint64_t (*const clock_)();
    const std::uint64_t budget_;
    std::uint64_t start_ = 0;
    bool bail_ = false;
};

// Reads the id, step and angle of `now`, so match_walk must set these before calling.
void log_match(const TaskScan& scan, const Transform& t, const Track& previous, const Track& now, bool tier2,
               std::uint8_t rule) {
    char line[260];
    std::snprintf(line, sizeof line, "%llu %u %c %u %06X %.2f %.2f %.3f %.2f %.2f %u %u %.1f,%.1f,%.1f\n",
                  static_cast<unsigned long long>(scan.task_number), now.id, tier2 ? '2' : '1', rule,
                  t.display_list, static_cast<double>(now.step_length()), static_cast<double>(now.angle),
                  static_cast<double>(scale_change(previous.rotation, t.rotation)),
                  static_cast<double>(previous.step_length()), static_cast<double>(previous.angle),
                  t.triangles, t.vertices, static_cast<double>(t.translation[0]),
                  static_cast<double>(t.translation[1]), static_cast<double>(t.translation[2]));
    append_match_line(line);
}

} // namespace

std::uint32_t tier2_count() {
    return g_tier2_count;
}

void reset_tier2_count() {
    g_tier2_count = 0;
}

void match_walk(const TaskScan& scan, std::vector<Track>& tracks, std::vector<std::int32_t>& command_ids,
                const WalkSettings& settings) {
    // The switches are read once, so a change from the console takes effect between walks and not
    // in the middle of one.
    const float max_step = ids_max_step.load();
    const bool tier2 = ids_tier2.load();
    const bool ambiguous_fresh = ids_ambiguous_fresh.load();
    const bool logging = settings.count && ids_match_log.load();
    Scratch& x = t_scratch;
    Matcher matcher(scan, tracks, settings, x);
    matcher.by_display_list(max_step);
    // When time ran out in the first pass the second is skipped, and the positions it would have
    // had are counted as bailed below.
    if (tier2 && !matcher.bail()) {
        // Half the step, 50 for a max_step of 100, since an equal shape under another display list
        // is weaker evidence than the same list.
        const std::uint32_t offered = matcher.by_signature(max_step * 0.5f);
        if (settings.count) g_tier2_count = offered;
    }

    std::uint64_t matched = 0, matched2 = 0, fresh_far = 0, ambiguous_count = 0, untracked = 0,
                  bailed_count = 0;
    const std::size_t n = scan.positions.size();
    x.output.assign(n, -1);
    x.new_tracks.clear();
    for (std::uint32_t p = 0; p < n; ++p) {
        const Transform& t = matcher.transform(p);
        Track& now = x.new_tracks.emplace_back();
        const std::uint8_t flags = x.flags[p];
        if (x.matched[p] != -1) {
            // Refers into the old tracks, which is why the new ones are built aside and swapped in
            // only after the loop.
            const Track& previous = tracks[static_cast<std::size_t>(x.matched[p])];
            const std::uint8_t rule = x.rule[p];
            now.id = previous.id;
            // The movement since the last task, which prediction adds on in the next walk.
            for (int c = 0; c < 3; ++c) now.step[c] = t.translation[c] - previous.position[c];
            if (logging && rule != 1) now.angle = rotation_angle_deg(previous.rotation, t.rotation);
            if (logging && rule >= 2) log_match(scan, t, previous, now, flags & second_pass, rule);
            x.output[p] = static_cast<std::int32_t>(now.id);
            ++matched;
            if (flags & second_pass) ++matched2;
        } else {
            // Taken even where the command gets -1: the new track keeps this id, and a match in
            // the next task then hands it out.
            const std::uint32_t fresh = ids_next_id.fetch_add(1);
            now.id = fresh;
            const bool grouped = flags & has_group;
            if (flags & bailed) {
                ++bailed_count;
                // A grouped position may continue a track that was not examined in time, so it
                // gets no id; one without a group gets the fresh id.
                x.output[p] = grouped ? -1 : static_cast<std::int32_t>(fresh);
            } else if (matcher.bail() && !grouped) {
                ++bailed_count;
                x.output[p] = static_cast<std::int32_t>(fresh);
            } else if (flags & ambiguous) {
                ++ambiguous_count;
                x.output[p] = ambiguous_fresh ? static_cast<std::int32_t>(fresh) : -1;
            } else if (grouped || tier2) {
                ++fresh_far;
                x.output[p] = static_cast<std::int32_t>(fresh);
            } else {
                // No track has its display list and the second tier is off, so nothing was
                // compared and the output stays -1.
                ++untracked;
            }
        }
        now.display_list = t.display_list;
        now.matrix_hash = t.matrix_hash;
        now.signature = t.signature;
        now.position = t.translation;
        now.rotation = t.rotation;
    }
    if (settings.count) {
        IdsCounters& c = ids_counters;
        c.matched += matched;
        c.matched2 += matched2;
        c.fresh_far += fresh_far;
        c.ambiguous += ambiguous_count;
        c.untracked += untracked;
        c.bailed += bailed_count;
    }
    // The old tracks' storage goes to the scratch, to be reused by the next walk.
    tracks.swap(x.new_tracks);

    command_ids.resize(scan.modelview_commands.size(), -1);
    for (std::size_t l = 0; l < command_ids.size() && l < scan.first_transform.size(); ++l) {
        // Several commands may name the same position; they then share its id.
        const std::int32_t p = scan.first_transform[l];
        if (p >= 0 && static_cast<std::size_t>(p) < n) command_ids[l] = x.output[static_cast<std::size_t>(p)];
    }
}

} // namespace zanth::ids
