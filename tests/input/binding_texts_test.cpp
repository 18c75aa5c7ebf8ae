// Display texts of bindings and the queries the settings menu builds its rows from.
#include "input/binding_texts.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace binding_texts_test {

using zanth::input::Binding;
namespace type = zanth::input::binding_type;

TEST(BindingTexts, FieldAndDisplayTextOfEachKind) {
    struct Row {
        Binding binding;
        const char* field;
        const char* display;
    };
    // An axis value is the SDL axis index plus one, with the direction as its sign: -3 is index 2,
    // rightx, towards minus. The offset is needed because zero has no sign. Buttons and keys use
    // the SDL index unchanged, so button 0 is A. A value without a name keeps its prefix in the
    // field text and shows its number on display, and INT_MIN is included because its negation
    // does not fit in an int. The unknown type 4 gives the same texts as none.
    const Row rows[] = {
        {{type::axis, -3}, "axis:rightx-", "R-stick left"},
        {{type::axis, 3}, "axis:rightx+", "R-stick right"},
        {{type::axis, -2}, "axis:lefty-", "L-stick up"},
        {{type::axis, 5}, "axis:lefttrigger+", "LT"},
        {{type::axis, -5}, "axis:lefttrigger-", "LT (released)"},
        {{type::axis, 6}, "axis:righttrigger+", "RT"},
        {{type::axis, 9}, "axis:+", "axis 9"},
        {{type::axis, -9}, "axis:-", "axis -9"},
        {{type::axis, 0}, "axis:-", "axis 0"},
        {{type::axis, INT_MIN}, "axis:-", "axis -2147483648"},
        {{type::button, 0}, "button:a", "A"},
        {{type::button, 9}, "button:leftshoulder", "LB"},
        {{type::button, 15}, "button:misc1", "Share"},
        {{type::button, 20}, "button:touchpad", "Touchpad"},
        {{type::button, 21}, "button:", "button 21"},
        {{type::button, -1}, "button:", "button -1"},
        {{type::key, SDL_SCANCODE_SPACE}, "key:Space", "Space"},
        {{type::key, SDL_SCANCODE_KP_ENTER}, "key:Keypad Enter", "Keypad Enter"},
        {{type::key, 0}, "key:", "key 0"},
        {{type::key, 600}, "key:", "key 600"},
        {{type::none, 0}, "none", ""},
        {{4, 1}, "none", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field + std::string(" / ") + row.display);
        EXPECT_EQ(zanth::input::binding_field_text(row.binding), row.field);
        EXPECT_EQ(zanth::input::binding_display_text(row.binding), row.display);
    }
}

TEST(BindingTexts, FieldDisplayText) {
    struct Row {
        const char* field;
        const char* display;
    };
    // Key names match in any case but the prefix does not: "key:space" becomes Space, while
    // "KEY:Space" stays as written. Blanks around a field that parses are dropped, yet " jump "
    // keeps its own, since text that does not parse comes back untouched. A field of blanks alone
    // shows as empty.
    const Row rows[] = {
        {"key:Space", "Space"},
        {"key:space", "Space"},
        {"button:leftshoulder", "LB"},
        {"axis:lefttrigger-", "LT (released)"},
        {"axis:rightx-", "R-stick left"},
        {" button:a \r", "A"},
        {"none", ""},
        {"", ""},
        {"  ", ""},
        {"key:Nothing", "key:Nothing"}, // what does not parse shows as it is
        {"KEY:Space", "KEY:Space"},
        {" jump ", " jump "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(zanth::input::field_display_text(row.field), row.display);
    }
}

TEST(BindingTexts, InputKeysAndLabels) {
    EXPECT_EQ(zanth::input::input_count(), 18u);
    EXPECT_EQ(zanth::input::input_key(7), "c_down");
    EXPECT_EQ(zanth::input::input_label(7), "Ollie (C-down)");
    EXPECT_STREQ(zanth::input::label_text(0), "Menu accept (N64 A)");
    EXPECT_EQ(zanth::input::input_label(17), "Stick down");
    // Valid indexes run from 0 to 17, so 18 is the first one past the end. The string queries
    // answer it with an empty text, label_text with "?".
    for (unsigned beyond : {18u, 1000u}) {
        EXPECT_EQ(zanth::input::input_key(beyond), "");
        EXPECT_EQ(zanth::input::input_label(beyond), "");
        EXPECT_STREQ(zanth::input::label_text(beyond), "?");
        EXPECT_TRUE(zanth::input::binding_texts(beyond, true).empty());
    }
}

TEST(BindingTexts, KeyboardAndControllerListsOfAnInputFollowTheTable) {
    {
        zanth::input::BindingsLock lock;
        zanth::input::fill_preset_xbox(lock->table);
        // The X key goes between the preset's D key and B button, giving a mixed list of D, X, B.
        // The queries below must split it by device and keep the table's order within each part.
        lock->table[1].insert(lock->table[1].begin() + 1, Binding{type::key, SDL_SCANCODE_X});
        zanth::input::bindings_changed(lock);
    }
    EXPECT_EQ(zanth::input::binding_texts(1, true), (std::vector<std::string>{"key:D", "key:X"}));
    EXPECT_EQ(zanth::input::binding_texts(1, false), std::vector<std::string>{"button:b"});
    EXPECT_EQ(zanth::input::binding_texts(7, false), (std::vector<std::string>{"button:a", "axis:righty+"}));

    // Read after the first change, so that the difference checked below comes from the second one
    // alone.
    const std::uint64_t before = zanth::input::bindings_revision();
    {
        zanth::input::BindingsLock lock;
        lock->table[1].clear();
        zanth::input::bindings_changed(lock);
    }
    // One call of bindings_changed raises the revision by exactly one; the queries in between add
    // nothing.
    EXPECT_EQ(zanth::input::bindings_revision(), before + 1);
    EXPECT_TRUE(zanth::input::binding_texts(1, true).empty());
    {
        // The table is shared by the whole process, so the preset is put back; otherwise later
        // tests would find input 1 without bindings. The checks above are EXPECT ones, which do
        // not end the test, so this block is reached even when they fail.
        zanth::input::BindingsLock lock;
        zanth::input::fill_preset_xbox(lock->table);
        zanth::input::bindings_changed(lock);
    }
}

} // namespace binding_texts_test
