// The zones on the kit's fake world: which boxes of the trigger data are culling boxes, rooms or state
// boxes, what the box and find hooks record around the game's routines, and the item table's answers.
#include "gfx/course_starts.h"
#include "gfx/dd_digest.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/zones.h"
#include "runtime/draw_distance_hooks.h"
#include "tests/gfx/draw_distance_defaults.h"
#include "tests/gfx/kit/world_kit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zones_test {

namespace dd = zanth::drawdist;
namespace zones = zanth::zones;
using namespace world_kit;

// Corners in the order min x, y, z, then max x, y, z. The two boxes are apart on x, so an item at
// 50 is in A alone and one at 250 in B alone.
constexpr std::array<std::int32_t, 6> box_a{0, 0, 0, 100, 100, 100};
constexpr std::array<std::int32_t, 6> box_b{200, 0, 0, 300, 100, 100};

zones::BoxKey key_of(const std::array<std::int32_t, 6>& box, std::int32_t inside = 1) {
    return {box[0], box[1], box[2], box[3], box[4], box[5], inside};
}

Command hide(const std::array<std::int32_t, 6>& box) {
    return Command{141, false, 1, {box}};
}

Command show(const std::array<std::int32_t, 6>& box) {
    return Command{141, true, 1, {box}};
}

// Node type 6 is the trigger. Its id is shared with an item, which is how a trigger gets a place
// in the world; the type 4 nodes in the tables count when a trigger links to them.
Node trigger(std::uint32_t id, std::vector<Command> commands, std::vector<std::uint16_t> links = {}) {
    return Node{6, std::move(links), id, std::move(commands)};
}

// Moves on by one character after a match, so overlapping matches count too: "aa" in "aaa" gives
// 2.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Installs the box and find hooks but leaves the draw hook null, as nothing here draws. Tests
// write items and trigger nodes into guest memory, let the zones read them, and then compare the
// box set, the item table, the printed text and the digest.
class Zones : public zanth_test::DrawDistanceTest {
protected:
    void SetUp() override {
        DrawDistanceTest::SetUp();
        use_fake_world(symbols_.table);
        zanth::draw_distance_hooks::install_world_hooks(nullptr, &zanth::zanth_world_set_visibility_in_box,
                                                        &zanth::zanth_world_find_item);
    }
    void TearDown() override {
        zanth::draw_distance_hooks::install_world_hooks(nullptr, nullptr, nullptr);
        DrawDistanceTest::TearDown();
    }

    // Parses the trigger data as a box call would; what was printed.
    std::string parse() {
        vexil_context ctx{};
        testing::internal::CaptureStdout();
        zones::parse_trigger_file(memory_.rdram(), &ctx);
        return testing::internal::GetCapturedStdout();
    }

    std::map<zones::BoxKey, zones::BoxKind> boxes() const {
        // Copied into an ordered map so that a comparison with the expected boxes doesn't depend
        // on the set's own order.
        return {zones::box_set().begin(), zones::box_set().end()};
    }

    std::string box_call(std::array<float, 3> min, std::array<float, 3> max, bool shows,
                         std::uint16_t inside = 1) {
        testing::internal::CaptureStdout();
        call_set_visibility(memory_, min, max, shows, inside);
        return testing::internal::GetCapturedStdout();
    }

    static std::string last_record_text(char kind) {
        // Kept in a local so both ends of the loop belong to the same vector; the text is returned
        // by value, since the records go away with the function.
        const std::vector<dd::DigestRecord> records = dd::digest().records();
        for (auto r = records.rbegin(); r != records.rend(); ++r)
            if (r->kind == kind) return r->text;
        return "(none)";
    }

    GuestMemory memory_;
    hook_kit::Symbols symbols_;
};

// A box is culling when nodes reached from triggers both hide and show it with the same inside
// value; otherwise it is a state box. A trigger's links count when it holds command 3: links {1,
// 2} then bring in nodes 1 and 2, counted from zero. One node that can't be parsed drops box A to
// state although both of its triggers were read, and 1025 links are one over the limit.
TEST_F(Zones, BoxesAreCullingOnlyWhenReachableTriggersHideAndShowWithThemAndAllNodesParse) {
    using zones::BoxKind;
    const struct {
        const char* what;
        std::vector<Node> nodes;
        std::map<zones::BoxKey, BoxKind> boxes;
        std::uint32_t unparsed;
    } cases[] = {
        {"hidden and shown by triggers",
         {trigger(1, {hide(box_a)}), trigger(2, {show(box_a), hide(box_b)})},
         {{key_of(box_a), BoxKind::culling}, {key_of(box_b), BoxKind::state}},
         0},
        {"shown by a node no trigger reaches",
         {trigger(1, {hide(box_a)}), Node{4, {}, 0, {show(box_a)}}},
         {{key_of(box_a), BoxKind::state}},
         0},
        {"reached through a trigger's links",
         {trigger(1, {Command{3, false, 0, {}}}, {1, 2}), Node{4, {}, 0, {hide(box_a)}},
          Node{4, {}, 0, {show(box_a)}}},
         {{key_of(box_a), BoxKind::culling}},
         0},
        {"links without the link command join nothing",
         {trigger(1, {}, {1, 2}), Node{4, {}, 0, {hide(box_a)}}, Node{4, {}, 0, {show(box_a)}}},
         {{key_of(box_a), BoxKind::state}},
         0},
        {"the inside value is part of the key",
         {trigger(1, {hide(box_a)}), trigger(2, {Command{141, true, 0, {box_a}}})},
         {{key_of(box_a), BoxKind::state}, {key_of(box_a, 0), BoxKind::state}},
         0},
        {"one node of an unknown type",
         {trigger(1, {hide(box_a)}), trigger(2, {show(box_a)}), Node{99, {}, 0, {}}},
         {{key_of(box_a), BoxKind::state}},
         1},
        {"a link list longer than 1024",
         {trigger(1, {hide(box_a)}), trigger(2, {show(box_a)}),
          Node{2, std::vector<std::uint16_t>(1025, 0), 0, {}}},
         {{key_of(box_a), BoxKind::state}},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what the previous row left, so each row is judged on its own nodes.
        zones::forget();
        make_items(memory_, {Item{50, 50, 50, 1, 1}, Item{250, 50, 50, 1, 2}});
        make_trigger_nodes(memory_, c.nodes);
        const std::string printed = parse();
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_NE(printed.find(std::to_string(c.unparsed) + " lists unparsed"), std::string::npos) << printed;
    }
}

// Here the boxes are given up altogether, unlike a single unparsed node, which leaves them as
// state boxes. 0x807F'FFFF is the last byte of 8 MiB at 0x8000'0000, so no node fits there; at
// 0x807F'FFFC one four-byte table entry fits and the second runs past the end.
TEST_F(Zones, UnreadableTriggerDataYieldsNoBoxesAndLeavesEveryCallToTheGame) {
    const struct {
        const char* what;
        std::uint32_t node_address; // written over node 1's entry; 0 keeps it
        std::uint32_t table;        // written over the node table's address; 0 keeps it
    } cases[] = {
        {"a node address outside the console's memory", 0x0000'1000, 0},
        {"a node address at the very end", 0x807F'FFFF, 0},
        {"a node table running past the memory", 0, 0x807F'FFFC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zones::forget();
        make_items(memory_, {Item{50, 50, 50, 1, 1}});
        make_trigger_nodes(memory_, {trigger(1, {hide(box_a)}), trigger(2, {show(box_a)})});
        // Entries are four bytes, so + 4 replaces the address of the showing trigger and leaves
        // the hiding one readable.
        if (c.node_address != 0) memory_.set_word(node_table_address + 4, c.node_address);
        if (c.table != 0) memory_.set_word(trigger_nodes_word, c.table);
        parse();
        EXPECT_TRUE(boxes().empty());
        // These are the exact corners of the hiding trigger, yet with no boxes loaded the call
        // matches nothing.
        const std::string printed = box_call({0, 0, 0}, {100, 100, 100}, false);
        EXPECT_NE(printed.find("does not know (left to the game): (0, 0, 0)..(100, 100, 100) inside 1"),
                  std::string::npos);
        EXPECT_EQ(last_record_text('B'), "unknown");
        EXPECT_EQ(flags(memory_, 0), 0x41) << "the game's routine ran";
        std::lock_guard<std::mutex> lock(zones::item_table_lock());
        EXPECT_EQ(zones::item_table().kept[0], 1) << "an unknown box keeps what it changed hidden";
    }
}

TEST_F(Zones, ACommandTheGameCannotMeasureLeavesItsNodeUnparsed) {
    make_items(memory_, {Item{50, 50, 50, 1, 1}});
    make_trigger_nodes(memory_, {trigger(1, {hide(box_a)}), trigger(2, {show(box_a)}),
                                 Node{4, {}, 0, {Command{77, false, 0, {}}}}});
    forget_command(node_address(memory_, 2) + 2);
    const std::string printed = parse();
    EXPECT_NE(printed.find("1 lists unparsed"), std::string::npos) << printed;
    // Both triggers of box A were parsed, but one unread node elsewhere is enough to deny it
    // culling.
    EXPECT_EQ(boxes().at(key_of(box_a)), zones::BoxKind::state);
}

// The rows bracket the rule: 2 of 3 and 2 of 2 make a room, while exactly half (1 of 2) does not,
// nor does a lone trigger, even though it stands at the edge.
TEST_F(Zones, RoomsAreCullingBoxesWhoseHidingTriggersMostlyStandAtTheirEdge) {
    // Trigger items 200 units from the box are at its edge (within 300 beyond their radius of 10),
    // items 1000 units away are not.
    const struct {
        const char* what;
        std::vector<float> trigger_x; // the hiding triggers' items, left of the box
        bool wide_trigger;            // one more, whose radius is beyond reach
        zones::BoxKind kind;
        // nullptr means that no room may be reported.
        const char* line;
    } cases[] = {
        {"2 of 3 at the edge",
         {-200, -200, -1000},
         false,
         zones::BoxKind::room,
         "room (0, 0, 0)..(100, 100, 100): 2 of 3"},
        {"1 of 2 at the edge", {-200, -1000}, false, zones::BoxKind::culling, nullptr},
        {"a single trigger at the edge", {-200}, false, zones::BoxKind::culling, nullptr},
        {"a radius beyond reach does not count", {-200, -200}, true, zones::BoxKind::room, "2 of 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zones::forget();
        // The showing trigger stands inside the box under id 99; it doesn't hide the box, so it
        // stays out of the count.
        std::vector<Item> items{Item{50, 50, 50, 1, 99}};
        std::vector<Node> nodes{trigger(99, {show(box_a)})};
        for (std::size_t i = 0; i < c.trigger_x.size(); ++i) {
            const std::uint32_t id = static_cast<std::uint32_t>(i + 1);
            items.push_back(Item{c.trigger_x[i], 50, 50, 10, id});
            nodes.push_back(trigger(id, {hide(box_a)}));
        }
        if (c.wide_trigger) {
            // Three triggers hide the box now, yet the expected line says "2 of 2": this one is
            // left out of the total as well, not counted as a miss.
            items.push_back(Item{-200, 50, 50, 2e7f, 50});
            nodes.push_back(trigger(50, {hide(box_a)}));
        }
        make_items(memory_, items);
        make_trigger_nodes(memory_, nodes);
        const std::string printed = parse();
        EXPECT_EQ(boxes().at(key_of(box_a)), c.kind);
        if (c.line != nullptr) {
            EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
        } else {
            EXPECT_EQ(printed.find("room ("), std::string::npos) << printed;
        }
    }
}

TEST_F(Zones, BoxCallsRecordWhatTheGamesRoutineChanged) {
    // One item in box A, one in box B and one in neither, so the three table entries tell apart
    // what each call touched.
    make_items(memory_, {Item{50, 50, 50, 1, 1}, Item{250, 50, 50, 1, 2}, Item{500, 50, 50, 1, 3}});
    make_trigger_nodes(memory_, {trigger(1, {hide(box_a), hide(box_b)}), trigger(2, {show(box_a)})});
    parse();
    ASSERT_EQ(boxes().at(key_of(box_a)), zones::BoxKind::culling);
    ASSERT_EQ(boxes().at(key_of(box_b)), zones::BoxKind::state);

    box_call({0, 0, 0}, {100, 100, 100}, false);
    EXPECT_EQ(last_record_text('B'), "culling");
    {
        // The block ends before the next box call, so the test doesn't hold the mutex while a hook
        // runs; one thread must not lock a std::mutex twice.
        std::lock_guard<std::mutex> lock(zones::item_table_lock());
        const zones::ItemTable& t = zones::item_table();
        EXPECT_EQ(t.zone_bits, (std::vector<std::uint8_t>{0x41, 0, 0}));
        EXPECT_EQ(t.zone_flags, (std::vector<std::uint8_t>{0x41, 0, 0}));
        EXPECT_EQ(t.culled_positions, (std::vector<std::uint32_t>{0}));
    }
    // A state box keeps what it covers hidden, whether it changed it or not.
    box_call({200, 0, 0}, {300, 100, 100}, false);
    EXPECT_EQ(last_record_text('B'), "state");
    box_call({0, 0, 0}, {100, 100, 100}, true);
    std::lock_guard<std::mutex> lock(zones::item_table_lock());
    const zones::ItemTable& t = zones::item_table();
    EXPECT_EQ(t.zone_bits, (std::vector<std::uint8_t>{0, 0, 0})) << "shown again: no longer the zone's";
    // Item 1 stays kept from the state box, while showing box A has cleared item 0 entirely.
    EXPECT_EQ(t.kept, (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_EQ(flags(memory_, 0), 0);
    EXPECT_EQ(flags(memory_, 1), 0x41);
}

TEST_F(Zones, BoxCallKeysRoundHalvesAwayFromZero) {
    const float min[3] = {10.5f, 0, -2.5f};
    const float max[3] = {20.4f, 5, 5};
    // Rounding halves to even would give 10 and -2 here instead of 11 and -3. The inside value 7
    // passes through unchanged.
    EXPECT_EQ(zones::box_call_key(min, max, 7), (zones::BoxKey{11, 0, -3, 20, 5, 5, 7}));
    make_items(memory_, {Item{15, 2, 2, 1, 1}});
    make_trigger_nodes(memory_,
                       {trigger(1, {hide({11, 0, 0, 20, 5, 5})}), trigger(2, {show({11, 0, 0, 20, 5, 5})})});
    // No parse() comes before this: the box call reads the trigger data itself. 10.5 and 20.4
    // round to 11 and 20, the corners the triggers name.
    box_call({10.5f, 0, 0}, {20.4f, 5, 5}, false);
    EXPECT_EQ(last_record_text('B'), "culling");
}

TEST_F(Zones, OnlyTheFirstFiveUnmatchedCallsArePrinted) {
    make_items(memory_, {Item{50, 50, 50, 1, 1}});
    make_trigger_nodes(memory_, {trigger(1, {hide(box_a)})});
    std::string printed;
    // No trigger names this box, so each of the six calls is unmatched and the sixth must not
    // print the message.
    for (int i = 0; i < 6; ++i) printed += box_call({1000, 0, 0}, {1100, 10, 10}, false);
    EXPECT_EQ(occurrences(printed, "does not know"), 5u);
}

TEST_F(Zones, FoundItemsAreNamedByAnEventAndStayHidden) {
    make_items(memory_, {Item{50, 50, 50, 1, 7}, Item{60, 50, 50, 1, 8}});
    // Id 8 belongs to the second item, so the search returns that item's address and records index
    // 1; an id that no item has returns 0 and records -1.
    EXPECT_EQ(call_find_item(memory_, world_list_address, 8), item_address(1));
    EXPECT_EQ(last_record_text('F'), "index=1");
    EXPECT_EQ(call_find_item(memory_, world_list_address, 9), 0u);
    EXPECT_EQ(last_record_text('F'), "index=-1");
    {
        std::lock_guard<std::mutex> lock(zones::item_table_lock());
        EXPECT_EQ(zones::item_table().event, (std::vector<std::uint8_t>{0, 1}));
    }
    // A search of another list names nothing of the world's.
    make_items(memory_, {Item{50, 50, 50, 1, 7}}, other_list_address, second_array_address, 0x8000);
    // Id 7 is also on item 0 of the world's list, so marking by id without looking at the list
    // would turn entry 0 to 1.
    call_find_item(memory_, other_list_address, 7);
    std::lock_guard<std::mutex> lock(zones::item_table_lock());
    EXPECT_EQ(zones::item_table().event, (std::vector<std::uint8_t>{0, 1}));
}

TEST_F(Zones, TheItemTableFollowsTheCourseAndKeepsTheCulledZones) {
    make_items(memory_, {Item{50, 50, 50, 1, 1}, Item{500, 50, 50, 1, 2}});
    make_trigger_nodes(memory_, {trigger(1, {hide(box_a)}), trigger(2, {show(box_a)})});
    box_call({0, 0, 0}, {100, 100, 100}, false);
    call_find_item(memory_, world_list_address, 2);
    testing::internal::CaptureStdout();
    dd::note_course_start();
    testing::internal::GetCapturedStdout();
    // This bookkeeping call brings the table up to the new course's generation. The zone bits and
    // the event mark set before the course start have to come through it.
    zones::item_bookkeeping(memory_.rdram(), world_list_address);
    std::lock_guard<std::mutex> lock(zones::item_table_lock());
    const zones::ItemTable& t = zones::item_table();
    EXPECT_EQ(t.generation, dd::course_starts());
    EXPECT_EQ(t.zone_bits, (std::vector<std::uint8_t>{0x41, 0}));
    EXPECT_EQ(t.event, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(last_record_text('Z'), "items=2 kept=1 events=1");
}

TEST_F(Zones, ItemTextsAndNamingAnItem) {
    make_items(memory_, {Item{50, 50, 50, 1, 1}, Item{500, 50, 50, 1, 2}});
    make_trigger_nodes(memory_, {trigger(1, {hide(box_a)}), trigger(2, {show(box_a)})});
    box_call({0, 0, 0}, {100, 100, 100}, false);
    const std::string gen = " gen " + std::to_string(dd::course_starts());
    EXPECT_EQ(dd::item_text(memory_.rdram(), 0), "flags 0x0041 zone 0x41 event 0 drawn 1 named 0" + gen);
    // With show-all off the zone-hidden item is no longer drawn; the setting changes that answer
    // and leaves the item's flags and zone bits alone.
    dd::set_show_all(0);
    EXPECT_EQ(dd::item_text(memory_.rdram(), 0), "flags 0x0041 zone 0x41 event 0 drawn 0 named 0" + gen);
    // Naming an item marks it as an event would, so both event and named turn to 1. It isn't
    // hidden, so it is drawn with show-all off too.
    EXPECT_EQ(dd::name_item(memory_.rdram(), 1), "flags 0x0000 zone 0x00 event 1 drawn 1 named 1" + gen);
    EXPECT_EQ(dd::item_text(memory_.rdram(), 2), "none");
    EXPECT_EQ(dd::name_item(memory_.rdram(), 2), "none");
    EXPECT_EQ(dd::item_text(nullptr, 0), "none");
}

TEST_F(Zones, AListOfMoreThan8192ItemsHasNoPerItemEntries) {
    std::vector<Item> items(9000, Item{50, 50, 50, 1, 1});
    make_items(memory_, items);
    make_trigger_nodes(memory_, {trigger(1, {hide(box_a)}), trigger(2, {show(box_a)})});
    box_call({0, 0, 0}, {100, 100, 100}, false);
    // Every item has id 1, so the search itself has a match; the -1 comes from the table having no
    // entries for a list this long.
    call_find_item(memory_, world_list_address, 1);
    EXPECT_EQ(last_record_text('F'), "index=-1");
    EXPECT_EQ(dd::item_text(memory_.rdram(), 5), "none");
    EXPECT_EQ(dd::name_item(memory_.rdram(), 5), "none");
    std::lock_guard<std::mutex> lock(zones::item_table_lock());
    // size() counts the per-item entries and count the items in the list, so a list over the limit
    // gives 0 and 9000.
    EXPECT_EQ(zones::item_table().size(), 0u);
    EXPECT_EQ(zones::item_table().count, 9000u);
}

} // namespace zones_test
