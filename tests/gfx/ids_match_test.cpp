// Transform identity matching on scans made by hand and by the synthetic generator: the four rules and
// their thresholds, the second pass by shape, the time budget (on an injected clock) and the candidate
// limit, the match log, and the per-task driver over lists in the kit's guest memory.
#include "gfx/graphics_options.h"
#include "gfx/ids_counters.h"
#include "gfx/ids_match.h"
#include "gfx/ids_match_log.h"
#include "gfx/ids_ring.h"
#include "gfx/ids_scan.h"
#include "gfx/ids_settings.h"
#include "gfx/ids_synthetic.h"
#include "gfx/ids_task.h"
#include "gfx/ids_tracks.h"
#include "host/stats.h"
#include "tests/gfx/kit/display_list_kit.h"
#include "tests/gfx/kit/hook_kit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace ids_match_test {

using zanth::ids::TaskScan;
using zanth::ids::Track;
using zanth::ids::WalkSettings;

// Expected ids: a previous track's id (0 and up), none, or the k-th fresh id of the walk.
constexpr std::int64_t none = -1;
// Fresh ids are mapped to -100 and below, clear of `none` at -1 and of real ids from 0 up:
// fresh(2) is -102.
constexpr std::int64_t fresh(std::int64_t k) {
    return -100 - k;
}

// One transform of a hand-made scan. The signature defaults to the same 7 as in track(), so shapes
// agree unless a test sets them apart.
struct Xf {
    std::uint32_t list;
    std::array<float, 3> at;
    std::uint32_t hash;
    std::uint32_t signature = 7;
};

// Builds a scan in which each transform has its own modelview command, so command index, transform
// index and position are the same number. Ids returned per command can then be compared directly
// with the list of transforms.
TaskScan scan_of(const std::vector<Xf>& transforms, std::uint64_t task = 1) {
    TaskScan scan;
    scan.task_number = task;
    // One projection, as in a task that may be given ids; the driver's tests below show that a
    // task without one gets none.
    scan.projection_count = 1;
    for (std::size_t p = 0; p < transforms.size(); ++p) {
        zanth::ids::Transform& t = scan.transforms.emplace_back();
        t.display_list = transforms[p].list;
        t.translation = transforms[p].at;
        // The identity, as in track(), so that only place, hash, list and shape can tell two
        // objects apart.
        t.rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        t.matrix_hash = transforms[p].hash;
        t.signature = transforms[p].signature;
        t.vertices = 4;
        t.triangles = 2;
        t.valid = 1;
        t.position = static_cast<std::uint32_t>(p);
        scan.positions.push_back(static_cast<std::int32_t>(p));
        scan.first_transform.push_back(static_cast<std::int32_t>(p));
        scan.modelview_commands.push_back(0x2000 + 8 * static_cast<std::uint32_t>(p));
    }
    return scan;
}

// A track as an earlier task would have left it. The default step of zero describes an object that
// did not move last time, which is held to the tighter distance limit.
Track track(std::uint32_t id, std::uint32_t list, std::array<float, 3> at, std::uint32_t hash,
            std::array<float, 3> step = {}, std::uint32_t signature = 7) {
    Track t;
    t.id = id;
    t.display_list = list;
    t.position = at;
    t.step = step;
    t.matrix_hash = hash;
    t.signature = signature;
    t.rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    return t;
}

// Ids as the table writes them: fresh ones counted from `base`, the first id the walk could hand out.
std::vector<std::int64_t> relative(const std::vector<std::int32_t>& ids, std::uint32_t base) {
    std::vector<std::int64_t> out;
    for (std::int32_t id : ids) {
        // Tested before the cast below: -1 as an unsigned number is the largest there is and would
        // pass for a fresh id.
        if (id == -1) {
            out.push_back(none);
        } else if (static_cast<std::uint32_t>(id) >= base) {
            out.push_back(fresh(static_cast<std::uint32_t>(id) - base));
        } else {
            // Ids under `base` come from the test's own tracks. Those are numbered from 10 to 139,
            // below the 256 at which the process starts handing out ids, so the two kinds cannot
            // mix.
            out.push_back(id);
        }
    }
    return out;
}

std::vector<std::int64_t> walk(const TaskScan& scan, std::vector<Track>& tracks,
                               const WalkSettings& settings = {}) {
    // Read before the walk, which advances the counter. The counter is not put back between tests,
    // so expectations can only be relative to it.
    const std::uint32_t base = zanth::ids::ids_next_id.load();
    std::vector<std::int32_t> ids;
    zanth::ids::match_walk(scan, tracks, ids, settings);
    return relative(ids, base);
}

// The matcher's settings, tracks and log are process-wide. They are reset before a test, so it
// does not depend on the one before, and after it, for tests without this fixture.
class IdsMatch : public testing::Test {
protected:
    void SetUp() override { defaults(); }
    void TearDown() override { defaults(); }

    static void defaults() {
        using namespace zanth::ids;
        interp_ids = true;
        ids_tier2 = true;
        ids_max_step = 100.0f;
        ids_budget_base_ns = 600'000;
        ids_ring_enabled = false;
        ids_reset_requested = false;
        ids_ambiguous_fresh = false;
        ids_match_log = false;
        ids_naive = false;
        previous_tracks().clear();
        // Any rate but 0 here means that interpolated frames are wanted; with 0 the driver gives
        // out no ids.
        zanth::gfxopts::published_refresh = 60;
        const std::lock_guard hold(match_log().lock);
        match_log().text.clear();
    }
};

constexpr std::uint32_t list_a = 0xA000, list_b = 0xB000, list_c = 0xC000, list_d = 0xD000;

TEST_F(IdsMatch, TheRulesAndTheirThresholds) {
    // One walk: the tracks left before it, the transforms of the new task, and the id expected for
    // each transform in position order.
    struct Row {
        const char* name;
        std::vector<Track> tracks;
        std::vector<Xf> current;
        std::vector<std::int64_t> ids;
        // Defaults to a function that does nothing, because calling an empty std::function throws.
        std::function<void()> settings = [] {};
    };
    // Rows come in pairs around a limit, so a changed threshold fails one of them. Two derive
    // their numbers from the prediction. A track at 100 with step 10 is expected at 110; 149 is 39
    // away, within four steps, 40. A track at 0 with step 50 is expected at 50; 151 is 101 away,
    // within four steps, 200, but over the max step of 100. The second pass allows half the max
    // step, so 50 passes and 50.5 does not.
    const std::vector<Row> rows = {
        {"rule 1 keeps an unchanged matrix however far the others moved",
         {track(10, list_a, {0, 0, 0}, 0x111), track(11, list_a, {10, 0, 0}, 0x222)},
         {{list_a, {5000, 0, 0}, 0x111}, {list_a, {9000, 0, 0}, 0x333}},
         {10, fresh(0)}},
        {"rule 2 pairs one with one at 100",
         {track(10, list_a, {0, 0, 0}, 1)},
         {{list_a, {100, 0, 0}, 2}},
         {10}},
        {"rule 2 refuses 100.5 and nothing else is tried",
         {track(10, list_a, {0, 0, 0}, 1)},
         {{list_a, {100.5f, 0, 0}, 2}},
         {fresh(0)}},
        {"rule 2 follows the max step",
         {track(10, list_a, {0, 0, 0}, 1)},
         {{list_a, {100, 0, 0}, 2}},
         {fresh(0)},
         [] { zanth::ids::ids_max_step = 99.0f; }},
        {"rule 3 pairs in order when every pair is within its threshold",
         {track(10, list_a, {0, 0, 0}, 1), track(11, list_a, {100, 0, 0}, 2)},
         {{list_a, {5, 0, 0}, 3}, {list_a, {105, 0, 0}, 4}},
         {10, 11}},
        {"rule 4 decides when the first pair in order is out",
         {track(10, list_a, {0, 0, 0}, 1), track(11, list_a, {100, 0, 0}, 2)},
         {{list_a, {95, 0, 0}, 3}, {list_a, {3, 0, 0}, 4}},
         {11, 10}},
        {"rule 4: 10 and 20.4 away is ambiguous",
         {track(10, list_a, {0, 0, 0}, 1), track(11, list_a, {30.4f, 0, 0}, 2)},
         {{list_a, {10, 0, 0}, 3}},
         {none}},
        {"rule 4: an ambiguous transform can have a fresh id",
         {track(10, list_a, {0, 0, 0}, 1), track(11, list_a, {30.4f, 0, 0}, 2)},
         {{list_a, {10, 0, 0}, 3}},
         {fresh(0)},
         [] { zanth::ids::ids_ambiguous_fresh = true; }},
        {"rule 4: 10 and 20.5 away takes the nearer",
         {track(10, list_a, {0, 0, 0}, 1), track(11, list_a, {30.5f, 0, 0}, 2)},
         {{list_a, {10, 0, 0}, 3}},
         {10}},
        {"a track that did not move accepts 12",
         {track(10, list_a, {0, 0, 0}, 1), track(11, list_a, {100, 0, 0}, 2)},
         {{list_a, {12, 0, 0}, 3}, {list_a, {112, 0, 0}, 4}},
         {10, 11}},
        {"a track that did not move refuses 12.5",
         {track(10, list_a, {0, 0, 0}, 1), track(11, list_a, {100, 0, 0}, 2)},
         {{list_a, {12.5f, 0, 0}, 3}, {list_a, {112.5f, 0, 0}, 4}},
         {fresh(0), fresh(1)}},
        {"a moving track is predicted a step on and accepts four steps",
         {track(10, list_a, {100, 0, 0}, 1, {10, 0, 0}), track(11, list_a, {500, 0, 0}, 2)},
         {{list_a, {149, 0, 0}, 3}, {list_a, {505, 0, 0}, 4}},
         {10, 11}},
        {"but never more than the max step",
         {track(10, list_a, {0, 0, 0}, 1, {50, 0, 0}), track(11, list_a, {1000, 0, 0}, 2)},
         {{list_a, {151, 0, 0}, 3}, {list_a, {1000, 0, 0}, 4}},
         {fresh(0), 11}},
        {"the second pass pairs the same shape across lists at half the max step",
         {track(10, list_a, {0, 0, 0}, 1, {}, 5)},
         {{list_b, {50, 0, 0}, 2, 5}},
         {10}},
        {"the second pass refuses 50.5",
         {track(10, list_a, {0, 0, 0}, 1, {}, 5)},
         {{list_b, {50.5f, 0, 0}, 2, 5}},
         {fresh(0)}},
        {"the second pass wants the same shape",
         {track(10, list_a, {0, 0, 0}, 1, {}, 5)},
         {{list_b, {1, 0, 0}, 2, 6}},
         {fresh(0)}},
        {"no second pass with tier 2 off: the transform goes untracked",
         {track(10, list_a, {0, 0, 0}, 1, {}, 5)},
         {{list_b, {1, 0, 0}, 2, 5}},
         {none},
         [] { zanth::ids::ids_tier2 = false; }},
        {"a track whose list is still drawn is not offered to the second pass",
         {track(10, list_a, {0, 0, 0}, 0x111, {}, 9), track(11, list_a, {0, 0, 0}, 0x222, {}, 5)},
         {{list_a, {900, 0, 0}, 0x111, 9}, {list_b, {1, 0, 0}, 0x333, 5}},
         {10, fresh(0)}},
        {"without its list's transform, the same track is",
         {track(10, list_a, {0, 0, 0}, 0x111, {}, 9), track(11, list_a, {0, 0, 0}, 0x222, {}, 5)},
         {{list_b, {1, 0, 0}, 0x333, 5}},
         {11}},
        {"a first task gets fresh ids in position order",
         {},
         {{list_a, {0, 0, 0}, 1}, {list_b, {0, 0, 0}, 2}, {list_a, {0, 0, 0}, 3}},
         {fresh(0), fresh(1), fresh(2)}},
        {"with tier 2 off a first task goes untracked",
         {},
         {{list_a, {0, 0, 0}, 1}, {list_b, {0, 0, 0}, 2}},
         {none, none},
         [] { zanth::ids::ids_tier2 = false; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Some rows change global settings, so the defaults are restored before a row applies its
        // own.
        defaults();
        row.settings();
        // The walk replaces the tracks with those of the new task, so it works on a copy.
        std::vector<Track> tracks = row.tracks;
        const TaskScan scan = scan_of(row.current);
        const std::uint32_t base = zanth::ids::ids_next_id.load();
        EXPECT_EQ(walk(scan, tracks), row.ids);
        // Every transform leaves a track: the id it took, or the fresh id it was counted under.
        ASSERT_EQ(tracks.size(), row.current.size());
        // A transform expected as `none` uses up a number too. In the ambiguous row its command
        // gets no id, yet its track is stored under `base` and the counter moves on by one, so the
        // next task can match it.
        std::uint32_t next_fresh = base;
        for (std::size_t p = 0; p < tracks.size(); ++p) {
            const bool matched = row.ids[p] >= 0;
            EXPECT_EQ(tracks[p].id, matched ? static_cast<std::uint32_t>(row.ids[p]) : next_fresh++);
            // The track holds the place where the object is now, not where it was predicted to be.
            EXPECT_EQ(tracks[p].position, row.current[p].at);
            EXPECT_EQ(tracks[p].display_list, row.current[p].list);
        }
        EXPECT_EQ(zanth::ids::ids_next_id.load(), next_fresh);
    }
}

TEST_F(IdsMatch, AMatchedTrackRemembersItsStepAndTheNextTaskIsPredictedWithIt) {
    std::vector<Track> tracks = {track(10, list_a, {0, 0, 0}, 1)};
    // One track and one transform in the list, 30 apart and so within 100: rule 2 pairs them and
    // stores the step.
    EXPECT_EQ(walk(scan_of({{list_a, {30, 0, 0}, 2}}), tracks), std::vector<std::int64_t>{10});
    EXPECT_EQ(tracks[0].step, (std::array<float, 3>{30, 0, 0}));
    // Predicted at 60; 95 is 35 away, inside four steps (120) but out of rule 3's reach without the step.
    tracks.push_back(track(11, list_a, {1000, 0, 0}, 9));
    EXPECT_EQ(walk(scan_of({{list_a, {95, 0, 0}, 3}, {list_a, {1000, 0, 0}, 4}}), tracks),
              (std::vector<std::int64_t>{10, 11}));
    // The new step is measured from the previous place, 95 - 30 = 65, not from the predicted 60.
    EXPECT_EQ(tracks[0].step, (std::array<float, 3>{65, 0, 0}));
}

TEST_F(IdsMatch, CommandIdsFollowTheFirstTransformOfEachModelviewCommand) {
    TaskScan scan = scan_of({{list_a, {0, 0, 0}, 1}, {list_a, {0, 0, 0}, 2}});
    // Four modelview commands: the first draws nothing, the third nothing either.
    scan.modelview_commands = {0x2000, 0x2008, 0x2010, 0x2018};
    // Maps each command to the first transform drawn under it, or -1. Commands 1 and 3 lead to
    // transforms 0 and 1, so those two carry ids 10 and 11.
    scan.first_transform = {-1, 0, -1, 1};
    std::vector<Track> tracks = {track(10, list_a, {0, 0, 0}, 1), track(11, list_a, {0, 0, 0}, 2)};
    std::vector<std::int32_t> ids;
    zanth::ids::match_walk(scan, tracks, ids, {});
    // One entry per command, in command order, including those that draw nothing: they keep their
    // slot with -1, so the ids stay in step with the command addresses.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{-1, 10, -1, 11}));
}

TEST_F(IdsMatch, TheCountersAddUpWhenCounting) {
    using zanth::ids::ids_counters;
    // Each track serves one case. Track 11's list is not drawn in the new task, which frees it for
    // the second pass. Tracks 12 and 13 lie 10 and 10.4 from the transform at 10, too alike to
    // choose between.
    const std::vector<Track> before = {track(10, list_a, {0, 0, 0}, 1),
                                       track(11, list_b, {0, 0, 0}, 2, {}, 5),
                                       track(12, list_c, {0, 0, 0}, 3), track(13, list_c, {20.4f, 0, 0}, 4)};
    const TaskScan scan = scan_of({{list_a, {0, 0, 0}, 1},    // rule 1
                                   {list_d, {1, 0, 0}, 9, 5}, // second pass
                                   {list_c, {10, 0, 0}, 8},   // ambiguous
                                   {list_d, {1, 0, 0}, 9, 6}, // no shape to go with: fresh
                                   {list_a, {0, 0, 0}, 7}});  // its group's only track is taken: fresh
    const auto counts = [&] {
        return std::vector<std::uint64_t>{ids_counters.matched,   ids_counters.matched2,
                                          ids_counters.fresh_far, ids_counters.ambiguous,
                                          ids_counters.untracked, ids_counters.bailed};
    };
    std::vector<Track> tracks = before;
    const std::vector<std::uint64_t> start = counts();
    walk(scan, tracks, {.count = true});
    std::vector<std::uint64_t> added = counts();
    // The counters are totals for the whole process, so only the difference made by this walk is
    // compared.
    for (std::size_t k = 0; k < added.size(); ++k) added[k] -= start[k];
    // `matched` covers both passes: one by rule 1 and one by shape. With two fresh and one
    // ambiguous, that accounts for the five transforms; matched2 names a part of the first number
    // and is not added to it.
    EXPECT_EQ(added, (std::vector<std::uint64_t>{2, 1, 2, 1, 0, 0}));
    EXPECT_EQ(zanth::ids::tier2_count(), 2u) << "the two transforms of a list without tracks";

    const std::vector<std::uint64_t> counted = counts();
    // The first walk replaced the tracks, so the second needs the originals to meet the same
    // cases.
    tracks = before;
    walk(scan, tracks, {.count = false});
    EXPECT_EQ(counts(), counted) << "the self-test's walks count nothing";
}

// A global, because the clock is passed as a plain function pointer and cannot carry state of its
// own. Tests set it to 0 before a walk they time.
std::uint64_t g_fake_now = 0;
std::uint64_t fake_clock() {
    g_fake_now += 10'000;
    return g_fake_now;
}

TEST_F(IdsMatch, WhenTheBudgetRunsOutRuleOneStillRunsAndTheRestIsLeftToTheRenderer) {
    const std::vector<Track> before = {track(10, list_a, {0, 0, 0}, 1), track(11, list_a, {50, 0, 0}, 2),
                                       track(12, list_b, {0, 0, 0}, 3), track(13, list_b, {50, 0, 0}, 4),
                                       track(14, list_d, {0, 0, 0}, 5, {}, 5)};
    // Transforms 0 and 2 repeat a known matrix and are settled by rule 1. Transforms 1 and 3 moved
    // by 1 and need the distance rules. The last one's list has no tracks, so it can only find
    // track 14 by shape in the second pass.
    const TaskScan scan = scan_of({{list_a, {0, 0, 0}, 1},
                                   {list_a, {51, 0, 0}, 8},
                                   {list_b, {0, 0, 0}, 3},
                                   {list_b, {51, 0, 0}, 9},
                                   {list_c, {1, 0, 0}, 7, 5}});
    const auto bailed = zanth::ids::ids_counters.bailed.load();
    g_fake_now = 0;
    std::vector<Track> tracks = before;
    // 1000 ns of base: a budget of 3 us, and every reading of the clock is 10 us later.
    EXPECT_EQ(walk(scan, tracks, {.count = true, .budget_base_ns = 1000, .clock = &fake_clock}),
              (std::vector<std::int64_t>{10, none, 12, none, fresh(2)}))
        << "grouped transforms go without an id, the ungrouped one gets a fresh id, no second pass";
    // The three that rule 1 did not settle: the two grouped ones and the ungrouped one. The last
    // is fresh(2) and not fresh(0) because the tracks of the two without an id took the first two
    // numbers.
    EXPECT_EQ(zanth::ids::ids_counters.bailed.load() - bailed, 3u);

    // The same walk with time to spare, or without a budget.
    for (std::uint64_t base : {std::uint64_t{1'000'000}, std::uint64_t{0}}) {
        g_fake_now = 0;
        tracks = before;
        EXPECT_EQ(walk(scan, tracks, {.budget_base_ns = base, .clock = &fake_clock}),
                  (std::vector<std::int64_t>{10, 11, 12, 13, 14}));
    }
    // Naive mode has no budget.
    g_fake_now = 0;
    tracks = before;
    // The same 1000 ns that stopped the first walk has no effect here, so tracks 11, 13 and 14 are
    // found again.
    EXPECT_EQ(walk(scan, tracks, {.budget_base_ns = 1000, .naive = true, .clock = &fake_clock}),
              (std::vector<std::int64_t>{10, 11, 12, 13, 14}));
}

TEST_F(IdsMatch, AGroupWithTooManyCandidatesIsAbandonedExceptInNaiveMode) {
    // 500 x 500 in one list, all within a few cells: every transform sees all 500 tracks. Each moved by
    // 0.5 under a new matrix, and in reverse order, so that only the nearest rule can pair them.
    TaskScan previous;
    // One parent puts the 500 transforms in a single list, which makes 500 * 500 = 250,000 pairs
    // of track and transform to consider.
    zanth::ids::make_synthetic_task(previous, 500, 50.0f, 1, 0.0f, 1);
    TaskScan current = previous;
    // The reversed order spoils pairing in sequence and the changed hash rules out rule 1, so the
    // walk has to compare distances, where the limit applies.
    for (std::size_t i = 0; i < current.transforms.size(); ++i) {
        current.transforms[i].translation =
            previous.transforms[current.transforms.size() - 1 - i].translation;
        current.transforms[i].translation[0] += 0.5f;
        current.transforms[i].matrix_hash += 0x1000'0000;
    }
    std::vector<Track> empty;
    // Walking with no earlier tracks is how the tests obtain a full set of them: each transform of
    // the previous task leaves one.
    walk(previous, empty);
    const std::vector<Track> before = empty;

    std::vector<Track> tracks = before;
    const std::vector<std::int64_t> grid = walk(current, tracks);
    // The group is given up as a whole: its transforms all go without an id, with no partial
    // result.
    EXPECT_EQ(grid, std::vector<std::int64_t>(500, none));
    tracks = before;
    const std::vector<std::int64_t> naive = walk(current, tracks, {.naive = true});
    // A loose lower bound, because objects packed this closely can also be ambiguous and then get
    // no id.
    EXPECT_GT(std::count_if(naive.begin(), naive.end(), [](std::int64_t id) { return id >= 0; }), 100);
}

// A NaN compares false with everything, so a sort by distance that let one in would have no valid
// order. Such entries must drop out without disturbing the other pairs.
TEST_F(IdsMatch, DamagedMatricesNeitherBreakTheOrderNorMatch) {
    // Forty objects 30 apart, each moved by 1; one track and two transforms hold NaN or infinite places.
    // The first pair is out of order's reach, so the nearest rule decides, with and without the grid.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<Track> before;
    std::vector<Xf> current;
    std::vector<std::int64_t> expected;
    std::int64_t fresh_ids = 0;
    for (std::uint32_t i = 0; i < 40; ++i) {
        const float x = 30.0f * static_cast<float>(i);
        // The track hashes run from 0 and those of the transforms from 1000, so rule 1 finds
        // nothing and place alone decides.
        before.push_back(track(100 + i, list_a, {i == 5 ? nan : x, 0, 0}, i));
        current.push_back({list_a, {i == 0 ? nan : i == 9 ? inf : x + 1, 0, 0}, 1000 + i});
        // Transforms 0 and 9 have no usable place. Transform 5 has one, 151, but its own track is
        // the damaged one and its neighbours at 120 and 180 are 31 and 29 away, beyond the 12
        // allowed to a track that did not move. These three get fresh ids in order; the other 37
        // keep theirs.
        expected.push_back(i == 0 || i == 5 || i == 9 ? fresh(fresh_ids++) : 100 + i);
    }
    for (bool naive : {true, false}) {
        SCOPED_TRACE(naive ? "naive" : "grid");
        std::vector<Track> tracks = before;
        EXPECT_EQ(walk(scan_of(current), tracks, {.naive = naive}), expected);
    }
}

TEST_F(IdsMatch, TheMatchLogHasALinePerMatchByRulesTwoToFour) {
    using zanth::ids::match_log;
    // One list per rule, so each transform can be settled in just one way. Track 16's list is not
    // drawn again, which leaves it to the second pass.
    const std::vector<Track> before = {
        track(10, list_a, {0, 0, 0}, 1), // rule 1
        track(11, list_b, {0, 0, 0}, 2), // rule 2
        track(12, list_c, {0, 0, 0}, 3),
        track(13, list_c, {100, 0, 0}, 4), // rule 3
        track(14, list_d, {0, 0, 0}, 5),
        track(15, list_d, {100, 0, 0}, 6),             // rule 4
        track(16, 0xE000, {0, 0, 0}, 7, {3, 4, 0}, 5), // second pass
    };
    // In list_d the first pair in order is 99 apart, so rule 3 gives way to rule 4, which pairs
    // crosswise: 99 with track 15 and 1 with track 14.
    const TaskScan scan = scan_of({{list_a, {0, 0, 0}, 1},
                                   {list_b, {100, 0, 0}, 20},
                                   {list_c, {1, 0, 0}, 30},
                                   {list_c, {101, 0, 0}, 31},
                                   {list_d, {99, 0, 0}, 40},
                                   {list_d, {1, 0, 0}, 41},
                                   {0xF000, {3, 4, 1}, 50, 5}},
                                  77);
    zanth::ids::ids_match_log = true;
    std::vector<Track> tracks = before;
    walk(scan, tracks, {.count = true});
    std::string text;
    {
        // The text is copied under the log's lock and parsed after its release.
        const std::lock_guard hold(match_log().lock);
        text = match_log().text;
    }
    std::istringstream lines(text);
    std::vector<std::string> rules;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string task, id, tier, rule;
        fields >> task >> id >> tier >> rule;
        EXPECT_EQ(task, "77");
        rules.push_back(tier + "/" + rule);
    }
    // Six lines for seven transforms, because rule 1 writes none. The second pass shows as tier 2,
    // rule 2.
    EXPECT_EQ(rules, (std::vector<std::string>{"1/2", "1/3", "1/3", "1/4", "1/4", "2/2"}));
    EXPECT_NE(text.find("77 11 1 2 00B000 100.00 0.00 0.000 0.00 0.00 2 4 100.0,0.0,0.0\n"),
              std::string::npos)
        << text;
    // The 5.10 is the distance from the track's last place at the origin, sqrt(9 + 16 + 1), and
    // not from the predicted (3, 4, 0), which is 1 away. The 5.00 is the length of its earlier
    // step.
    EXPECT_NE(text.find("77 16 2 2 00F000 5.10 0.00 0.000 5.00 0.00 2 4 3.0,4.0,1.0\n"), std::string::npos)
        << text;

    // Without counting, with the log off, or with the text past its limit: no lines.
    const auto lines_after = [&](bool count, bool log) {
        zanth::ids::ids_match_log = log;
        tracks = before;
        walk(scan, tracks, {.count = count});
        const std::lock_guard hold(match_log().lock);
        return match_log().text.size();
    };
    EXPECT_EQ(lines_after(false, true), text.size());
    EXPECT_EQ(lines_after(true, false), text.size());
    {
        // In a block of its own so that the lock is free again when lines_after takes it.
        const std::lock_guard hold(match_log().lock);
        match_log().text.assign(zanth::ids::match_log_limit + 1, 'x');
    }
    EXPECT_EQ(lines_after(true, true), zanth::ids::match_log_limit + 1);
}

// The five shapes of the console's self-test.
struct Shape {
    // The fields are arguments for the generator: how many transforms the second task lacks, the
    // spread of the places, the number of parents, and the offset of the second task.
    const char* name;
    std::uint32_t fewer;
    float spread;
    std::uint32_t parents;
    float offset;
};
// The last entry's offset of 0 has a second effect in the test below: both tasks are then made
// from the same seed.
constexpr Shape shapes[] = {
    {"one_parent_scattered", 0, 400.0f, 1, 7.0f},
    {"one_parent_fewer", 7, 400.0f, 1, 0.5f},
    {"tier2_one_shape", 0, 400.0f, 1'000'000, 7.0f},
    {"many_parents", 0, 400.0f, 50, 1.0f},
    {"static", 0, 400.0f, 3, 0.0f},
};

TEST_F(IdsMatch, TheGridAndHashMapGiveTheNaiveIdsOnTheSelfTestShapes) {
    // A fixed seed makes the engine's numbers repeatable, but the standard leaves the
    // distribution's mapping to the library, so `count` can differ between platforms. The trace
    // prints the count and both seeds to let a failure be repeated.
    std::mt19937 random(0x1D5);
    for (int round = 0; round < 6; ++round) {
        // Up to 447 transforms: a group of them never reaches the candidate limit, which naive mode lacks.
        const auto count = static_cast<std::uint32_t>(std::uniform_int_distribution<int>(40, 440)(random));
        const std::uint32_t seed_previous = random(), seed_current = random();
        std::size_t matched = 0;
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(shape.name) + " n=" + std::to_string(count) + " seeds " +
                         std::to_string(seed_previous) + "/" + std::to_string(seed_current));
            TaskScan previous, current;
            zanth::ids::make_synthetic_task(previous, count, shape.spread, shape.parents, 0.0f,
                                            seed_previous);
            // At least 40 transforms less at most 7 cannot wrap below zero. With an offset of 0
            // the previous seed is used again, so the static shape repeats its task unchanged.
            zanth::ids::make_synthetic_task(current, count - shape.fewer, shape.spread, shape.parents,
                                            shape.offset,
                                            shape.offset == 0.0f ? seed_previous : seed_current);
            std::vector<Track> tracks;
            // Both walks start from the same tracks, made once in naive mode, so any difference
            // comes from the walk under test.
            walk(previous, tracks, {.naive = true});
            std::vector<Track> naive_tracks = tracks, grid_tracks = tracks;
            const std::vector<std::int64_t> naive = walk(current, naive_tracks, {.naive = true});
            const std::vector<std::int64_t> grid = walk(current, grid_tracks);
            // The second walk's fresh ids have higher numbers than the first's. They can be
            // compared because walk() counts them from the base of its own call.
            EXPECT_EQ(grid, naive);
            matched += static_cast<std::size_t>(
                std::count_if(naive.begin(), naive.end(), [](std::int64_t id) { return id >= 0; }));
        }
        // Summed over the five shapes. Without this check two walks that matched nothing would
        // agree and the comparison would prove nothing.
        EXPECT_GT(matched, count) << "the shapes exercise the rules, not only fresh ids";
    }
}

TEST(IdsSynthetic, TheGeneratorFollowsItsSeed) {
    TaskScan scan;
    zanth::ids::make_synthetic_task(scan, 3, 400.0f, 2, 7.0f, 1);
    ASSERT_EQ(scan.transforms.size(), 3u);
    EXPECT_EQ(scan.projection_count, 1);
    EXPECT_EQ(scan.positions, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(scan.first_transform, (std::vector<std::int32_t>{0, 1, 2}));
    // Made-up command addresses, 8 bytes apart, the size of one command.
    EXPECT_EQ(scan.modelview_commands, (std::vector<std::uint32_t>{0x10'0000, 0x10'0008, 0x10'0010}));
    // Worked out with Python from the generator's constants.
    EXPECT_FLOAT_EQ(scan.transforms[0].translation[0], 110.31452f);
    EXPECT_FLOAT_EQ(scan.transforms[0].translation[1], 110.32388f);
    EXPECT_FLOAT_EQ(scan.transforms[0].translation[2], 182.18839f);
    EXPECT_FLOAT_EQ(scan.transforms[1].translation[2], 340.81754f);
    EXPECT_EQ(scan.transforms[1].matrix_hash, 0x4700'6FC5u);
    // With two parents the lists alternate: transform 1 has 0x1100 and transform 2 is back at
    // 0x1000.
    EXPECT_EQ(scan.transforms[1].display_list, 0x1100u);
    EXPECT_EQ(scan.transforms[2].display_list, 0x1000u);
    EXPECT_EQ(scan.transforms[2].signature, 2u);
    EXPECT_EQ(scan.transforms[2].vertices, 4u);
    EXPECT_EQ(scan.transforms[2].triangles, 2u);
}

TEST(IdsMeasures, AnglesScalesAndSteps) {
    const std::array<float, 9> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // A quarter turn about the third axis.
    const std::array<float, 9> quarter_turn = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    const std::array<float, 9> doubled_x = {2, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::array<float, 9> flat = {1, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_NEAR(zanth::ids::rotation_angle_deg(identity, quarter_turn), 90.0f, 1e-3);
    // A matrix that is merely stretched has not turned, so its scale must not leak into the angle.
    EXPECT_NEAR(zanth::ids::rotation_angle_deg(identity, doubled_x), 0.0f, 1e-3);
    // The second row of `flat` is zero and has no direction, so there is no angle to measure; the
    // result is 0 and not NaN.
    EXPECT_EQ(zanth::ids::rotation_angle_deg(identity, flat), 0.0f);
    // The change is relative to the larger scale: from 1 to 2 is 1 / 2 = 0.5, and from 1 to 0 in
    // the next line is 1 / 1 = 1.
    EXPECT_FLOAT_EQ(zanth::ids::scale_change(identity, doubled_x), 0.5f);
    EXPECT_FLOAT_EQ(zanth::ids::scale_change(identity, flat), 1.0f);
    // Two zero scales would divide zero by zero; they count as no change.
    EXPECT_EQ(zanth::ids::scale_change(std::array<float, 9>{}, std::array<float, 9>{}), 0.0f);
    EXPECT_FLOAT_EQ(track(1, 0, {}, 0, {3, 4, 12}).step_length(), 13.0f);
}

// Has no fixture and reads the settings as it finds them, so it relies on the other tests putting
// the defaults back.
TEST(IdsStatus, TheStatusLineAndTheRenderStatistics) {
    const std::string text = zanth::ids::stats_text();
    // rfind with position 0 can only match at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ(text.rfind("on=1 max_step=100 tasks=", 0), 0u) << text;
    EXPECT_NE(text.find(" tier2=1 "), std::string::npos) << text;
    // The last 33 characters are the whole expected ending. The budget shown is three times the
    // base, 3 * 600 us = 1800 us, the same factor that turns 1000 ns into 3 us in the budget test.
    EXPECT_EQ(text.substr(text.size() - 33), " budget_us=1800 budget_clock=wall");
    zanth::ids::ids_counters.walk_max_ns = 5;
    // Taking the statistics also resets the maximum, so the value can be read once and the next
    // call gives 0.
    EXPECT_EQ(zanth::hfr::take_render_stats()[2], 5u);
    EXPECT_EQ(zanth::hfr::take_render_stats()[2], 0u) << "the maximum starts over once taken";
    EXPECT_STREQ(zanth::hfr::ids_clock_name(), "wall");
}

// The per-task driver over lists in guest memory.
class IdsTask : public IdsMatch {
protected:
    // A task's walk runs on the wall clock, whose budget a loaded machine can spend in one preemption:
    // these tests check what the walk finds, so theirs has no budget (the budget's own tests use an
    // injected clock).
    void SetUp() override {
        // The base class must run first: its defaults set the budget to 600,000 ns and would undo
        // the 0 below.
        IdsMatch::SetUp();
        zanth::ids::ids_budget_base_ns = 0;
    }

    static constexpr std::uint32_t list = 0x1000;
    static constexpr std::uint32_t projection = 0x1'0000;
    static constexpr std::uint32_t vertices = 0x8'0000;

    // A task of `count` objects, each its own modelview load at x = 100 k + moved, after a projection load
    // when `with_projection`.
    void write_task(int count, float moved = 0, bool with_projection = true) {
        // Written even when the list does not load it, so the two kinds of task differ in that one
        // command alone.
        dl_kit::write_matrix(rdram(), projection, {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.25f, 1, 0, 0, -20, 0});
        dl_kit::Assembler a(rdram(), list);
        if (with_projection) a.projection(projection);
        for (int k = 0; k < count; ++k) {
            // A matrix takes 0x40 bytes, so object k has its own at 0x20000 + 0x40 * k, well below
            // the vertices at 0x80000 for the few objects used here.
            const std::uint32_t matrix = 0x2'0000 + 0x40 * static_cast<std::uint32_t>(k);
            dl_kit::write_matrix(rdram(), matrix, dl_kit::translation(100.0f * float(k) + moved, 0, 0));
            // Three commands of 8 bytes per object, so the modelview loads lie 24 bytes apart. The
            // addresses and command counts expected below follow from this.
            a.modelview(matrix).vtx(3, vertices).tri1();
        }
        a.end();
    }

    void begin() { zanth::ids::begin_task(nullptr, rdram(), list); }
    std::uint8_t* rdram() { return memory_.rdram(); }

    hook_kit::GuestMemory memory_;
};

// Runs in the child process of the test below and reports through its exit code, 0 when the ids
// are as expected. It is a free function with guest memory of its own and does not return.
void first_task_or_exit() {
    hook_kit::GuestMemory memory;
    dl_kit::Assembler a(memory.rdram(), 0x1000);
    a.projection(0x1'0000);
    for (std::uint32_t k = 0; k < 3; ++k) a.modelview(0x2'0000 + 0x40 * k).vtx(3, 0x8'0000);
    a.end();
    zanth::ids::begin_task(nullptr, memory.rdram(), 0x1000);
    const bool first = zanth::ids::command_ids() == std::vector<std::int32_t>{256, 257, 258};
    std::exit(first ? 0 : 1);
}

TEST_F(IdsTask, AfterStartTheFirstTasksTransformsGetTwoHundredFiftySixOnInPositionOrder) {
    // In a process of its own, where no id has been handed out yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(first_task_or_exit(), testing::ExitedWithCode(0), "");
}

TEST_F(IdsTask, ATaskIsScannedMatchedAndTimed) {
    using zanth::ids::ids_counters;
    // The driver takes the task's number from this counter; the checks for 41 below look for it in
    // both the timing and the scan.
    zanth::stats().gfx_tasks = 41;
    write_task(3);
    begin();
    // A copy, because command_ids() gives access to the driver's own vector, which the next
    // begin() refills.
    const std::vector<std::int32_t> first = zanth::ids::command_ids();
    ASSERT_EQ(first.size(), 3u);
    const auto tasks = ids_counters.tasks.load(), walks = ids_counters.walk_count.load();
    write_task(3, 5.0f);
    begin();
    EXPECT_EQ(zanth::ids::command_ids(), first) << "every object moved 5: rule 3 keeps their ids";
    // The projection load fills the first 8 bytes, so the modelviews lie at 8, 8 + 24 and 8 + 48.
    EXPECT_EQ(zanth::ids::command_addresses(), (std::vector<std::uint32_t>{list + 8, list + 32, list + 56}));
    EXPECT_EQ(ids_counters.tasks.load(), tasks + 1);
    EXPECT_EQ(ids_counters.walk_count.load(), walks + 1);
    const zanth::ids::TaskTiming& timing = zanth::ids::current_timing();
    EXPECT_EQ(timing.task_number, 41u);
    EXPECT_EQ(zanth::ids::current_scan().task_number, 41u);
    EXPECT_EQ(timing.transforms, 3u);
    EXPECT_EQ(timing.modelview_commands, 3u);
    EXPECT_EQ(timing.projections, 1u);
    // One projection load and three times modelview, vertices and triangle; the closing end is not
    // counted.
    EXPECT_EQ(timing.commands, 10u);
    EXPECT_EQ(timing.tracks, 3u);
    EXPECT_EQ(timing.tagged, 1);
    EXPECT_EQ(timing.truncated, 0);
    EXPECT_GE(timing.wall, timing.scan_wall);
}

TEST_F(IdsTask, ATaskWithoutAProjectionOrCutShortGetsNoIdsAndLeavesTheTracks) {
    write_task(2);
    begin();
    const std::vector<Track> tracks = zanth::ids::previous_tracks();
    ASSERT_EQ(tracks.size(), 2u);
    write_task(2, 0.0f, false);
    begin();
    // The list is still scanned, so there is one entry per modelview command, but each is -1.
    EXPECT_EQ(zanth::ids::command_ids(), (std::vector<std::int32_t>{-1, -1}));
    // The tracks survive a task that is passed over, so the next usable task can still be matched
    // with them.
    EXPECT_EQ(zanth::ids::previous_tracks().size(), 2u);
    EXPECT_EQ(zanth::ids::previous_tracks()[1].id, tracks[1].id);
    // A list that branches to itself is cut short.
    dl_kit::Assembler(rdram(), list).projection(projection).modelview(0x2'0000).vtx(3, vertices).branch(list);
    begin();
    EXPECT_EQ(zanth::ids::current_timing().truncated, 1);
    // The loop holds four commands, so 100,000 modelviews mean that the scan stopped after 400,000
    // commands.
    EXPECT_EQ(zanth::ids::command_ids(), std::vector<std::int32_t>(100'000, -1))
        << "a modelview every fourth command";
    EXPECT_EQ(zanth::ids::previous_tracks()[0].id, tracks[0].id);
}

TEST_F(IdsTask, AResetForgetsTheTracks) {
    write_task(2);
    begin();
    const std::vector<std::int32_t> first = zanth::ids::command_ids();
    // This only asks for a reset; the next begin_task carries it out and clears the flag.
    zanth::ids::ids_reset_requested = true;
    // The list has not changed, so without the reset rule 1 would give the same ids again.
    begin();
    EXPECT_FALSE(zanth::ids::ids_reset_requested.load());
    const std::vector<std::int32_t>& after = zanth::ids::command_ids();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_GT(after[0], first[1]) << "fresh ids, as for a first task";
    EXPECT_EQ(after[1], after[0] + 1);
}

TEST_F(IdsTask, WithoutIdsOrInterpolatedFramesOnlyTheRingIsFed) {
    write_task(2);
    for (bool ids_on : {false, true}) {
        SCOPED_TRACE(ids_on ? "refresh original" : "ids off");
        zanth::ids::interp_ids = ids_on;
        // The two rounds reach the same result by different ways: first ids are off with a refresh
        // of 60, then they are on but no interpolated frames are wanted.
        zanth::gfxopts::published_refresh = ids_on ? 0 : 60;
        // This and the task number below are marks that no scan would leave. Finding 1234 after
        // begin() shows that the old scan was not touched.
        zanth::ids::command_ids() = {5};
        zanth::ids::current_scan().task_number = 1234;
        const auto walks = zanth::ids::ids_counters.walk_count.load();
        begin();
        EXPECT_EQ(zanth::ids::current_scan().task_number, 1234u) << "nothing scanned";
        EXPECT_EQ(zanth::ids::ids_counters.walk_count.load(), walks);

        zanth::ids::ids_ring_enabled = true;
        zanth::stats().gfx_tasks = 900;
        begin();
        // Switched off before the checks, so the next round again starts with a begin() that has
        // nothing to do.
        zanth::ids::ids_ring_enabled = false;
        // The ring needs the scan, so the task is walked and counted, but its ids and addresses
        // are left empty and it is not tagged.
        EXPECT_EQ(zanth::ids::ids_counters.walk_count.load(), walks + 1);
        EXPECT_TRUE(zanth::ids::command_ids().empty());
        EXPECT_TRUE(zanth::ids::command_addresses().empty());
        EXPECT_EQ(zanth::ids::current_timing().tagged, 0);
        const std::vector<TaskScan> ring = zanth::ids::ring_oldest_first();
        // The newest entry comes last. The ring keeps entries from earlier rounds, so its size is
        // not checked.
        EXPECT_EQ(ring.back().task_number, 900u);
        EXPECT_EQ(ring.back().transforms.size(), 2u);
    }
}

} // namespace ids_match_test
