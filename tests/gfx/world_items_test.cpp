// The world-item draw pass on the kit's fake world: when it starts a course, when it leaves the call to
// the game, how it unhides, holds and splits items into runs of the game's routine, and that it leaves
// guest memory as it found it.
#include "gfx/course_starts.h"
#include "gfx/dd_digest.h"
#include "gfx/dd_governor.h"
#include "gfx/dd_observer_hooks.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/model_parts.h"
#include "gfx/world_items.h"
#include "gfx/zones.h"
#include "platform/process.h"
#include "runtime/draw_distance_hooks.h"
#include "runtime/guest_memory.h"
#include "tests/gfx/draw_distance_defaults.h"
#include "tests/gfx/kit/world_kit.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>

namespace world_items_test {

namespace dd = zanth::drawdist;
namespace zones = zanth::zones;
using namespace world_kit;

constexpr float far_plane = 100.0f; // camera units
constexpr std::uint16_t light_model = 0;
constexpr std::uint16_t heavy_model = 1;

// An item `distance` camera units from the camera at the origin, along x.
Item at(float distance, std::uint16_t model = light_model, std::uint16_t flags = 0, std::uint32_t id = 0) {
    Item item;
    // One camera unit is 16 item units, so at(10) stands at x 160 and at(50) at x 800.
    item.x = distance * 16.0f;
    item.radius = 0.0f;
    item.model = model;
    item.flags = flags;
    item.id = id;
    return item;
}

// Takes a plain function pointer, so a lambda passed here can't capture. gtest allows one stdout
// capture at a time: don't call this, or draw(), while another capture is open.
void quietly(void (*change)()) {
    testing::internal::CaptureStdout();
    change();
    testing::internal::GetCapturedStdout();
}

// Runs the three world hooks over a fake guest world whose camera stands at the origin. Each test
// lays out items, calls the game's routine through draw(), and reads back which bodies ran and
// what the digest recorded.
class WorldItems : public zanth_test::DrawDistanceTest {
protected:
    void SetUp() override {
        DrawDistanceTest::SetUp();
        use_fake_world(symbols_.table);
        zanth::draw_distance_hooks::install_world_hooks(&zanth::zanth_world_draw_items,
                                                        &zanth::zanth_world_set_visibility_in_box,
                                                        &zanth::zanth_world_find_item);
        memory_.set_real(hook_kit::far_plane_address, far_plane);
        make_camera(memory_, {0, 0, 0});
        // Model 0 gets 30 light parts and model 1 gets 5 heavy ones; the run sizes expected in the
        // tests follow from these counts.
        make_models(memory_, {std::vector<bool>(30, false), std::vector<bool>(5, true)});
    }
    void TearDown() override {
        zanth::draw_distance_hooks::install_world_hooks(nullptr, nullptr, nullptr);
        DrawDistanceTest::TearDown();
    }

    void frame_ends(int n) {
        vexil_context ctx{};
        for (int i = 0; i < n; ++i) zanth::zanth_gfx_frame_end(memory_.rdram(), &ctx);
    }

    // One call of the game's routine as the game makes it; the bodies of the routine that ran.
    std::vector<DrawCall> draw(std::uint32_t list = world_list_address, std::uint32_t view = 0) {
        draw_calls().clear();
        testing::internal::CaptureStdout();
        call_draw_items(memory_, list, view);
        testing::internal::GetCapturedStdout();
        return draw_calls();
    }

    static dd::DigestRecord last_record() { return dd::digest().records().back(); }

    // Hides the items in box A (0..1600 item units on x, a culling box) through the game's routine.
    void cull_box_a() {
        const std::array<std::int32_t, 6> box{0, -100, -100, 1600, 100, 100};
        // Two triggers hide and show with the same box and the same inside value, which is what
        // makes it a culling box. The visibility call below must use these corners too, or it
        // would match no box and its items would be kept hidden.
        make_trigger_nodes(memory_, {Node{6, {}, 1, {Command{141, false, 1, {box}}}},
                                     Node{6, {}, 2, {Command{141, true, 1, {box}}}}});
        testing::internal::CaptureStdout();
        call_set_visibility(memory_, {0, -100, -100}, {1600, 100, 100}, false, 1);
        testing::internal::GetCapturedStdout();
    }

    GuestMemory memory_;
    hook_kit::Symbols symbols_;
};

TEST_F(WorldItems, PartCountsOfAModel) {
    EXPECT_EQ(dd::model_part_counts(memory_.rdram(), models_address + 0x1000), 30u);
    // Heavy parts are counted in the upper 16 bits and light ones in the lower 16, so 5 heavy
    // parts read as 0x50000.
    EXPECT_EQ(dd::model_part_counts(memory_.rdram(), models_address + 0x1400), 5u << 16);
    EXPECT_EQ(dd::model_part_counts(memory_.rdram(), 0x0000'1000), 0u);
    // A part flagged 0x0800 is not drawn; a material drawn in two passes makes a part heavy.
    memory_.set_word(models_address + 0x1000 + 20 + 4 * 30 + 12, 0x0801);
    // Changing this one material turns all the remaining parts heavy: 30 less the undrawn one
    // leaves 29 in the upper half and none in the lower.
    memory_.set_word(models_address + 0xF100 + 92, 3);
    EXPECT_EQ(dd::model_part_counts(memory_.rdram(), models_address + 0x1000), 29u << 16);
}

TEST_F(WorldItems, CourseStartsOnTheFirstPassAfterAFrameGapAndWithANewItemArray) {
    make_items(memory_, {at(10)});
    const std::uint64_t before = dd::course_starts();
    draw();
    EXPECT_EQ(dd::course_starts(), before + 1) << "the first world pass starts a course";
    frame_ends(8);
    draw();
    EXPECT_EQ(dd::course_starts(), before + 1);
    // The gap is counted from the last pass: 8 frame ends started nothing, and these 9 after
    // another draw are reported as 9, not 17.
    frame_ends(9);
    draw();
    EXPECT_EQ(dd::course_starts(), before + 2);
    std::vector<dd::DigestRecord> records = dd::digest().records();
    auto course = std::find_if(records.rbegin(), records.rend(), [](const auto& r) { return r.kind == 'C'; });
    ASSERT_NE(course, records.rend());
    EXPECT_EQ(course->text, "gap frames=9");
    // Same list address but another item array, with no frame ended in between: the changed array
    // alone starts the course.
    make_items(memory_, {at(10)}, world_list_address, second_array_address);
    draw();
    EXPECT_EQ(dd::course_starts(), before + 3);
    // The vector is a copy, so it must be fetched anew; assigning to it also invalidates the
    // iterator, which is why the search is repeated.
    records = dd::digest().records();
    course = std::find_if(records.rbegin(), records.rend(), [](const auto& r) { return r.kind == 'C'; });
    EXPECT_EQ(course->text, "array frames=0");
}

TEST_F(WorldItems, CallsLeftToTheGame) {
    const struct {
        const char* what;
        const char* mode;
        int show_all;
        std::uint32_t count;
    } cases[] = {
        {"original draw distance, show-all off", "original", 0, 3},
        {"no items", "full", -1, 0},
        {"more items than the pass keeps", "full", -1, 8193},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        dd::set_mode(c.mode);
        testing::internal::GetCapturedStdout();
        dd::set_show_all(c.show_all);
        // At 500 the items lie five far planes away and would be split into far runs if the pass
        // took the call, so a single body holding the full count shows that it did not. 8193 is
        // one over the limit of 8192.
        make_items(memory_, std::vector<Item>(c.count, at(500)));
        const std::vector<DrawCall> calls = draw();
        ASSERT_EQ(calls.size(), 1u) << "the game's routine ran its own body once";
        EXPECT_EQ(calls[0].items.size(), c.count);
        EXPECT_EQ(last_record().kind, 'd');
    }
}

TEST_F(WorldItems, WithoutCandidatesTheGamesRoutineRunsOnceForItsOwnItems) {
    make_items(memory_, {at(10), at(20), at(99)});
    const std::vector<DrawCall> calls = draw();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].items, (std::vector<std::uint32_t>{0, 1, 2}));
    // runs=0 although one body ran: the number counts the added far runs and not the game's own.
    EXPECT_EQ(last_record().text,
              "unhidden=0 own=3 held=0 view=0 notdrawn=0 runs=0 restore_bad=0 factor=64.000 far=100");
}

TEST_F(WorldItems, FarItemsAreDrawnFarthestFirstInRunsBoundedByTheirParts) {
    // 20 far items of 30 light parts: 13 fill the first run (390 parts), 7 the second.
    std::vector<Item> items{at(5)};
    // Item i + 1 stands at 200 + i, so item 20 is the farthest at 219. A 14th item would bring the
    // first run to 420 parts.
    for (int i = 0; i < 20; ++i) items.push_back(at(200.0f + static_cast<float>(i)));
    make_items(memory_, items);
    std::vector<DrawCall> calls = draw();
    ASSERT_EQ(calls.size(), 3u);
    // The farthest 13, at 207 to 219, go first; inside a run the items keep their list order.
    EXPECT_EQ(calls[0].items, (std::vector<std::uint32_t>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    EXPECT_EQ(calls[1].items, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(calls[2].items, (std::vector<std::uint32_t>{0})) << "the game's own run comes last";

    // Heavy parts: at most 9 items of 5 per run; the 16th run takes all that remain.
    items = {};
    // Distances go from 1000 down to 841, all beyond the far plane. Fifteen runs of 9 take 135
    // items, and the 16th takes the other 25, which is 125 heavy parts instead of the usual 45.
    for (int i = 0; i < 160; ++i) items.push_back(at(1000.0f - static_cast<float>(i), heavy_model));
    make_items(memory_, items);
    calls = draw();
    ASSERT_EQ(calls.size(), 17u);
    for (std::size_t r = 0; r < 15; ++r) EXPECT_EQ(calls[r].items.size(), 9u) << r;
    EXPECT_EQ(calls[15].items.size(), 25u);
    EXPECT_TRUE(calls[16].items.empty());
}

TEST_F(WorldItems, AListOtherThanTheWorldsIsSplitButNeverUnhiddenNorACourseStart) {
    dd::set_show_all(2); // the world's items would all be unhidden
    // The near item is hidden with 0x41 and the far one is not, so splitting and unhiding show up
    // separately.
    make_items(memory_, {at(10, light_model, 0x41), at(500)}, other_list_address, second_array_address,
               0x8000);
    const std::uint64_t before = dd::course_starts();
    const std::vector<DrawCall> calls = draw(other_list_address);
    EXPECT_EQ(dd::course_starts(), before);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].items, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(calls[1].items, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(calls[1].flags, (std::vector<std::uint16_t>{0x41}));
}

TEST_F(WorldItems, ZoneHiddenItemsAreUnhiddenForTheDrawUnlessKeptOrBeyondTheHeadroom) {
    make_items(memory_, {at(10, light_model, 0, 1), at(50, light_model, 0, 2), at(60, light_model, 0, 3)});
    cull_box_a(); // hides all three: x 160, 800 and 960 item units
    ASSERT_EQ(flags(memory_, 2), 0x41);
    call_find_item(memory_, world_list_address, 3); // a game event names item 2: it stays hidden
    std::vector<DrawCall> calls = draw();
    ASSERT_EQ(calls.size(), 2u);
    std::vector<std::uint32_t> drawn;
    // A body's item list can include items that are still hidden, so an item counts as drawn when
    // neither bit of 0x41 was set at the time.
    for (const DrawCall& c : calls)
        for (std::size_t i = 0; i < c.items.size(); ++i)
            if ((c.flags[i] & 0x41) == 0) drawn.push_back(c.items[i]);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(flags(memory_, 0), 0x41) << "hidden again after the draw";

    // With the factor in use lowered to 1.4 the headroom is 0.4 x far: item 1 (50 away) is held.
    quietly([] { dd::set_factor_in_use(1.4f); });
    calls = draw();
    drawn.clear();
    for (const DrawCall& c : calls)
        for (std::size_t i = 0; i < c.items.size(); ++i)
            if ((c.flags[i] & 0x41) == 0) drawn.push_back(c.items[i]);
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{0}));
    // Held means absent from every body, not passed along with its hide bits set.
    for (const DrawCall& c : calls) EXPECT_EQ(std::count(c.items.begin(), c.items.end(), 1u), 0) << "held";

    // Show-all "all" unhides what events keep hidden too.
    quietly([] { dd::set_mode("full"); });
    dd::set_show_all(2);
    calls = draw();
    drawn.clear();
    for (const DrawCall& c : calls)
        for (std::size_t i = 0; i < c.items.size(); ++i)
            if ((c.flags[i] & 0x41) == 0) drawn.push_back(c.items[i]);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST_F(WorldItems, GuestMemoryIsTheSameBeforeAndAfterAPass) {
    std::vector<Item> items;
    // Items 1 to 12 (8 to 96 units out) lie in box A; from item 13 at 104 on they lie beyond both
    // the box and the far plane, so one pass has to unhide as well as split.
    for (int i = 0; i < 40; ++i) items.push_back(at(static_cast<float>(i * 8), light_model, 0, 1 + i % 3));
    make_items(memory_, items);
    cull_box_a();
    vexil::guest::write_u8(memory_.rdram(), item_address(39) + 63, 5); // an item the game itself skips
    const zanth_test::TempFolder folder;
    const std::filesystem::path before = folder.path() / "world_before.bin",
                                after = folder.path() / "world_after.bin";
    // Taken after the hiding and the skip byte are in place, so the two dumps can differ by the
    // draw alone.
    memory_.dump(0x8040'0000, 0x30'0000, before);
    const std::vector<DrawCall> calls = draw();
    // Guards against an idle pass: 26 far items at 13 to a run already make two runs before the
    // game's own.
    EXPECT_GT(calls.size(), 2u);
    memory_.dump(0x8040'0000, 0x30'0000, after);
    std::string output;
    // cmp exits with 0 for identical files; otherwise its output names the first difference and
    // becomes the failure message.
    EXPECT_EQ(zanth::platform::run_process_captured({"cmp", before.string(), after.string()}, output), 0)
        << output;
    EXPECT_NE(last_record().text.find("restore_bad=0"), std::string::npos) << last_record().text;
}

} // namespace world_items_test
