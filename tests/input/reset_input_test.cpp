// Resetting one input to its base preset: what the other inputs of its group get back or lose,
// the replies, the layout name and the controls file.
#include "edit_fixture.h"

#include "input/presets.h"
#include "input/reset_input.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace reset_input_test {

using edit_test::BindingEdits;
using edit_test::logged;
namespace fs = std::filesystem;
namespace input = zanth::input;

using ResetInput = BindingEdits;

// A reset takes the input's default bindings back from its own group and hands out the bindings it
// gives up in exchange, a key for a key and a controller binding for a controller binding.
TEST_F(ResetInput, GivesBackAndTakesBack) {
    struct Row {
        const char* name;
        std::vector<const char*> setup; // presets by name, else "bind" lines
        unsigned input;
        const char* reply;
        const char* status;
        // An empty string stands for an input left with no binding at all, as c_right is in the
        // fourth row.
        std::vector<std::pair<const char*, const char*>> lists; // afterwards, by input key
    };
    const Row rows[] = {
        {"the other input gets the key the reset one gives up",
         {"c_left key:U", "c_up key:J,button:y,axis:righty-"},
         8,
         "ok reset c_left to zanth-xbox swapped=c_up preset=custom",
         "Flip trick (C-left): back to the face-button layout (Grind (C-up) is now U)",
         {{"c_left", "key:J, button:x, axis:rightx-"}, {"c_up", "key:U, button:y, axis:righty-"}}},
        {"without a key to give the other input loses it",
         {"c_left button:b", "c_up key:J,button:y,axis:righty-"},
         8,
         "ok reset c_left to zanth-xbox swapped=c_up preset=custom",
         "Flip trick (C-left): back to the face-button layout (Grind (C-up) lost J)",
         {{"c_left", "key:J, button:x, axis:rightx-"}, {"c_up", "button:y, axis:righty-"}}},
        {"a binding shared with the other group stays there",
         {"c_down key:K"},
         7,
         "ok reset c_down to zanth-xbox swapped=- preset=zanth-xbox",
         "Ollie (C-down): back to the face-button layout",
         {{"c_down", "key:K, key:Space, button:a, axis:righty+"}, {"a", "key:Space, button:a"}}},
        {"two inputs give up one binding, one input gives up two",
         {"c_left key:U,button:leftstick", "c_up key:J,button:x", "c_right key:J"},
         8,
         "ok reset c_left to zanth-xbox swapped=c_up,c_right,c_up preset=custom",
         "Flip trick (C-left): back to the face-button layout (Grind (C-up) is now U; Grab trick (C-right) "
         "lost J; "
         "Grind (C-up) is now L3)",
         {{"c_up", "key:U, button:leftstick"}, {"c_right", ""}}},
        {"the spare binding of the other input's own preset list goes first, back to the preset",
         {"c_left key:U,key:I", "c_up key:J,button:y,axis:righty-"},
         8,
         "ok reset c_left to zanth-xbox swapped=c_up preset=zanth-xbox",
         "Flip trick (C-left): back to the face-button layout (Grind (C-up) is now I)",
         {{"c_up", "key:I, button:y, axis:righty-"}}},
        {"an input that holds its whole default drops the rest",
         {"a key:Space,key:Z,button:a"},
         0,
         "ok reset a to zanth-xbox swapped=- preset=zanth-xbox",
         "Menu accept (N64 A): back to the face-button layout",
         {{"a", "key:Space, button:a"}}},
        {"the n64 base, back to its preset",
         {"n64", "c_up key:U"},
         6,
         "ok reset c_up to n64 swapped=- preset=n64",
         "Grind (C-up): back to the N64 layout",
         {{"c_up", "key:I, axis:righty-, button:rightstick"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The setups build on the default layout, so edits left by an earlier row would change who
        // holds what.
        fresh();
        for (const char* step : row.setup) {
            const std::string reply =
                input::preset_from_name(step) ? input::apply_preset(step) : input::ctl_bind(step);
            // Stops the whole test, since a setup that failed would make the comparisons below
            // meaningless.
            ASSERT_TRUE(reply.starts_with("ok ")) << reply;
        }
        // Read after the setup, so that the reset alone accounts for the one step checked below.
        const std::uint64_t revision = input::bindings_snapshot().revision;
        input::EditReply result;
        const std::string log = logged([&] { result = input::reset_bindings(row.input); });
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.reply, row.reply);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(log, "[zanth] input: " + std::string(row.reply).substr(3) + "\n");
        for (const auto& [key, fields] : row.lists) EXPECT_EQ(list(key), fields) << key;
        EXPECT_EQ(input::bindings_snapshot().revision, revision + 1);
        // Unlike a rebind, the reset's reply has no saved= part, so this is where a row checks
        // that the file was written.
        expect_file_holds_memory();
    }
}

// 18 is the first index out of range. The refusal must come before any change: no log line, no new
// revision and no write.
TEST_F(ResetInput, NoSuchInputChangesNothing) {
    const std::string file_before = file_text();
    const std::uint64_t revision = input::bindings_snapshot().revision;
    input::EditReply result;
    EXPECT_EQ(logged([&] { result = input::reset_bindings(18); }), "");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reply, "err reset: no such input");
    EXPECT_EQ(result.status, "");
    EXPECT_EQ(input::bindings_snapshot().revision, revision);
    EXPECT_EQ(file_text(), file_before);
}

// A reset differs from an unchanged rebind, which leaves the file alone: here the file is written
// even when the bindings stay the same.
TEST_F(ResetInput, AResetThatChangesNothingStillWritesTheFileAndNoBackup) {
    // The writer drops this line, so its absence later shows that a write took place.
    std::ofstream(file(), std::ios::app) << "# a line the writer does not keep\n";
    input::EditReply result;
    // Input 5 is start, which still has its defaults, so there is nothing to swap and the layout
    // name stays zanth-xbox.
    logged([&] { result = input::reset_bindings(5); });
    EXPECT_EQ(result.reply, "ok reset start to zanth-xbox swapped=- preset=zanth-xbox");
    EXPECT_EQ(file_text().find("a line the writer"), std::string::npos);
    // The file did change, since the extra line is gone, yet no backup is made for that.
    EXPECT_FALSE(fs::exists(backup()));
}

} // namespace reset_input_test
