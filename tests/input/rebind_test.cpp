// Rebinding one slot from the settings menu: checks before anything changes, an unchanged slot,
// clearing, taking a binding from the input's group, swaps within the input, the layout name and
// the controls file; and the Controls tab's queries of the base preset.
#include "edit_fixture.h"

#include "input/presets.h"
#include "input/rebind.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace rebind_test {

using edit_test::BindingEdits;
using edit_test::logged;
namespace fs = std::filesystem;
namespace input = zanth::input;

using Rebind = BindingEdits;

// One edit as the settings menu would ask for it. Slots count within a kind, not along the whole
// list: c_up holds "key:I, button:y, axis:righty-", so its controller slot 1 is axis:righty-, the
// third entry.
struct Slot {
    // Index of the input, 0 to 17: 18 is refused. The rows use 0 for a, 2 for z, 6 for c_up, 8 for
    // c_left, 10 for dpad_up and 16 for stick_up.
    unsigned input;
    // True picks the key slots, false the controller slots, which buttons and axis directions
    // share.
    bool keyboard;
    // 0 or 1; slot 2 is refused even for a valid input.
    unsigned slot;
    // The new binding. "none" or a blank text clears the slot, and spaces around a valid field are
    // ignored.
    const char* field;
};

// Runs the edit inside logged(), so that a test can check the reply and the printed line of one
// and the same call.
input::EditReply rebind(const Slot& slot, std::string* log = nullptr) {
    input::EditReply result;
    const std::string printed =
        logged([&] { result = input::rebind(slot.input, slot.keyboard, slot.slot, slot.field); });
    if (log != nullptr) *log = printed;
    return result;
}

// A refusal and a rebind to what the slot already holds must both leave memory, file and log
// alone; they differ in ok and in the status text, which a refusal leaves empty.
TEST_F(Rebind, RefusedOrUnchangedSlotsChangeNothing) {
    struct Row {
        Slot slot;
        const char* reply;
        const char* status; // empty for a refusal
    };
    // Each refused row breaks one rule: input range, slot range, kind against slot, or field name.
    // The bad-field reply quotes the text untrimmed, hence the two spaces before axis:nope+, while
    // the accepted " axis:righty- " comes back trimmed.
    const Row rows[] = {
        {{18, true, 0, "key:X"}, "err rebind: no such input or slot", ""},
        {{0, true, 2, "key:X"}, "err rebind: no such input or slot", ""},
        {{0, false, 0, "key:X"}, "err rebind: key:X is not a controller input", ""},
        {{0, true, 0, "button:a"}, "err rebind: button:a is not a key", ""},
        {{0, true, 0, "axis:leftx+"}, "err rebind: axis:leftx+ is not a key", ""},
        {{0, true, 0, "key:Bogus"}, "err rebind: bad field key:Bogus", ""},
        {{0, false, 0, " axis:nope+"}, "err rebind: bad field  axis:nope+", ""},
        {{0, true, 0, "key:Space"},
         "ok rebind a key 0 key:Space unchanged",
         "Menu accept (N64 A): Space (unchanged)"},
        {{6, false, 1, " axis:righty- "},
         "ok rebind c_up pad 1 axis:righty- unchanged",
         "Grind (C-up): R-stick up (unchanged)"},
    };
    // Rewriting unchanged bindings could give the same bytes and go unnoticed. This line would be
    // lost in a rewrite, so equal text afterwards proves that the file was not written.
    std::ofstream(file(), std::ios::app) << "# a line the writer does not keep\n";
    const std::string file_before = file_text();
    const std::uint64_t revision = input::bindings_snapshot().revision;
    // The rows run on one state without a reset between them, which works because none of them may
    // change it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reply);
        std::string log;
        const input::EditReply result = rebind(row.slot, &log);
        // The expected flag comes from the reply's first word: "ok" for the unchanged rows, "err"
        // for the refusals.
        EXPECT_EQ(result.ok, std::string(row.reply).starts_with("ok"));
        EXPECT_EQ(result.reply, row.reply);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(log, "");
        EXPECT_EQ(input::bindings_snapshot().revision, revision);
        EXPECT_EQ(file_text(), file_before);
        EXPECT_EQ(input::current_preset(), "zanth-xbox");
    }
}

// Every row here counts as an edit, even clearing an empty slot: it logs one line, raises the
// revision by one and saves.
TEST_F(Rebind, ChangedSlots) {
    struct Row {
        const char* name;
        std::vector<const char*> setup; // presets by name, else "bind" lines
        Slot slot;
        const char* reply;
        const char* status;
        // Lists the inputs worth checking, the edited one and those that gave up or kept a
        // binding; the others go unchecked.
        std::vector<std::pair<const char*, const char*>> lists; // afterwards, by input key
    };
    // A swap traced: c_left pad 0 holds button:x and asks for button:y, which c_up of the same
    // group has. c_up gets button:x in the place of button:y, and the reply says swapped=c_up.
    // Inputs a and b are in another group, so they keep a binding that c_left or c_up also takes.
    // The preset name ignores order within a list: c_up with its two controller bindings exchanged
    // is still zanth-xbox.
    const Row rows[] = {
        {"clearing a key",
         {},
         {0, true, 0, "none"},
         "ok rebind a key 0 none swapped=- preset=custom saved=1",
         "Menu accept (N64 A): key 1 cleared",
         {{"a", "button:a"}, {"c_down", "key:K, key:Space, button:a, axis:righty+"}}},
        {"clearing an empty slot",
         {},
         {0, false, 1, "none"},
         "ok rebind a pad 1 none swapped=- preset=zanth-xbox saved=1",
         "Menu accept (N64 A): controller button 2 cleared",
         {{"a", "key:Space, button:a"}}},
        {"clearing an axis with a blank field",
         {},
         {2, false, 0, " "},
         "ok rebind z pad 0 none swapped=- preset=custom saved=1",
         "Z (unused): controller button 1 cleared",
         {{"z", "key:S"}}},
        {"the input of the group that held it gets the old binding",
         {},
         {8, false, 0, "button:y"},
         "ok rebind c_left pad 0 button:y swapped=c_up preset=custom saved=1",
         "Flip trick (C-left): Y (Grind (C-up) is now X)",
         {{"c_left", "key:J, button:y, axis:rightx-"}, {"c_up", "key:I, button:x, axis:righty-"}}},
        {"an input of the other group keeps it",
         {},
         {8, true, 0, "key:D"},
         "ok rebind c_left key 0 key:D swapped=- preset=custom saved=1",
         "Flip trick (C-left): D (also Menu back (N64 B))",
         {{"c_left", "key:D, button:x, axis:rightx-"}, {"b", "key:D, button:b"}}},
        {"an empty slot has nothing to give",
         {},
         {8, true, 1, "key:I"},
         "ok rebind c_left key 1 key:I swapped=c_up preset=custom saved=1",
         "Flip trick (C-left): I (Grind (C-up) lost it)",
         {{"c_left", "key:J, key:I, button:x, axis:rightx-"}, {"c_up", "button:y, axis:righty-"}}},
        {"an input that has the old binding already just loses the new one",
         {"c_up key:I,button:y,button:x"},
         {8, false, 0, "button:y"},
         "ok rebind c_left pad 0 button:y swapped=c_up preset=custom saved=1",
         "Flip trick (C-left): Y (Grind (C-up) lost it)",
         {{"c_left", "key:J, button:y, axis:rightx-"}, {"c_up", "key:I, button:x"}}},
        {"the input's own other slot swaps",
         {},
         {6, false, 1, "button:y"},
         "ok rebind c_up pad 1 button:y swapped=- preset=zanth-xbox saved=1",
         "Grind (C-up): Y",
         {{"c_up", "key:I, axis:righty-, button:y"}}},
        {"the input's own binding into an empty slot becomes its kind's last",
         {},
         {0, true, 1, "key:Space"},
         "ok rebind a key 1 key:Space swapped=- preset=zanth-xbox saved=1",
         "Menu accept (N64 A): Space",
         {{"a", "button:a, key:Space"}}},
        {"slot 1 of a kind the input has none of fills slot 0",
         {},
         {10, true, 1, "key:H"},
         "ok rebind dpad_up key 1 key:H swapped=- preset=custom saved=1",
         "D-pad up: H",
         {{"dpad_up", "button:dpup, key:H"}}},
        {"also and is-now notes together",
         {},
         {6, false, 0, "button:a"},
         "ok rebind c_up pad 0 button:a swapped=c_down preset=custom saved=1",
         "Grind (C-up): A (also Menu accept (N64 A); Ollie (C-down) is now Y)",
         {{"c_up", "key:I, button:a, axis:righty-"},
          {"c_down", "key:K, key:Space, button:y, axis:righty+"},
          {"a", "key:Space, button:a"}}},
        {"an axis direction",
         {},
         {16, false, 0, "axis:righty-"},
         "ok rebind stick_up pad 0 axis:righty- swapped=c_up preset=custom saved=1",
         "Stick up: R-stick up (Grind (C-up) is now L-stick up)",
         {{"stick_up", "key:Up, axis:righty-"}, {"c_up", "key:I, button:y, axis:lefty-"}}},
        {"back to the n64 table",
         {"n64", "c_up key:U,axis:righty-,button:rightstick"},
         {6, true, 0, "key:I"},
         "ok rebind c_up key 0 key:I swapped=- preset=n64 saved=1",
         "Grind (C-up): I",
         {{"c_up", "key:I, axis:righty-, button:rightstick"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows do change bindings, and their expected lists start from the zanth-xbox defaults, so
        // no row may inherit another's edits.
        fresh();
        for (const char* step : row.setup) {
            // A step such as "n64" names a preset and is applied whole; "c_up key:U,..." does not,
            // so it goes to the bind command.
            const std::string reply =
                input::preset_from_name(step) ? input::apply_preset(step) : input::ctl_bind(step);
            ASSERT_TRUE(reply.starts_with("ok ")) << reply;
        }
        // Taken after the setup, whose own edits must not count towards the single step expected
        // below.
        const std::uint64_t revision = input::bindings_snapshot().revision;
        std::string log;
        const input::EditReply result = rebind(row.slot, &log);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.reply, row.reply);
        EXPECT_EQ(result.status, row.status);
        // The log repeats the reply without its leading "ok ", three characters, so the two texts
        // cannot drift apart.
        EXPECT_EQ(log, "[zanth] input: " + std::string(row.reply).substr(3) + "\n");
        for (const auto& [key, fields] : row.lists) EXPECT_EQ(list(key), fields) << key;
        EXPECT_EQ(input::bindings_snapshot().revision, revision + 1);
        // saved=1 is just the reply's word; this compares the file itself.
        expect_file_holds_memory();
    }
}

// The defaults come from the base preset, not from the current bindings, and stay available once
// the layout has become custom.
TEST_F(Rebind, TheBasePresetsTexts) {
    EXPECT_EQ(input::layout_name(), "zanth-xbox");
    EXPECT_EQ(input::default_binding_texts(6, false), (std::vector<std::string>{"button:y", "axis:righty-"}));
    EXPECT_EQ(input::default_binding_texts(5, true),
              (std::vector<std::string>{"key:Return", "key:Keypad Enter"}));
    // An index past the last input gives an empty list, not an error.
    EXPECT_TRUE(input::default_binding_texts(18, true).empty());

    // "raw" is taken as another name for n64, and the reply gives the name n64.
    ASSERT_EQ(input::apply_preset("raw"), "ok preset n64 saved=1");
    ASSERT_EQ(input::ctl_bind("c_up key:U"), "ok bind c_up saved=1");
    // The layout is custom now; its base is still n64.
    EXPECT_EQ(input::layout_name(), "n64");
    EXPECT_EQ(input::default_binding_texts(6, false),
              (std::vector<std::string>{"axis:righty-", "button:rightstick"}));
    // The key slot holds key:U at this point; the query still answers with the preset's key:I.
    EXPECT_EQ(input::default_binding_texts(6, true), (std::vector<std::string>{"key:I"}));
}

} // namespace rebind_test
