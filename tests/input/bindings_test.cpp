// The binding record, its field form, table comparison and the two presets.
#include "input/bindings.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace bindings_test {

using zanth::input::Binding;
using zanth::input::BindingTable;
using zanth::input::InputFlags;
namespace type = zanth::input::binding_type;

// SDL's name look-ups need no window or device, only SDL itself; every test of the suite
// may use them.
class SdlNames : public testing::Environment {
public:
    // Passing 0 starts none of SDL's subsystems. SDL_Init returns 0 on success, so anything else
    // fails the set-up with SDL's own error text.
    void SetUp() override { ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError(); }
    void TearDown() override { SDL_Quit(); }
};
// GoogleTest takes ownership of the object and deletes it, so nothing here may. Initialising a
// namespace-scope variable makes the call before main runs the tests; the pointer itself is not
// used again.
[[maybe_unused]] testing::Environment* const sdl_names = testing::AddGlobalTestEnvironment(new SdlNames);

TEST(ParseField, Table) {
    struct Row {
        std::string field;
        // Keeps two results apart: an empty field or "none" parses to a default Binding, while
        // "None" gives no value at all.
        bool parses;
        Binding binding;
    };
    // An axis code carries the direction in its sign and SDL's axis index plus one in its size,
    // because index 0 could not carry a sign. So leftx (index 0) with "-" is -1, and righttrigger
    // (index 5) with "+" is 6. The row with a NUL passes its length, 7, since a conversion from
    // the bare literal would stop at the NUL and test "key:A" instead.
    const Row rows[] = {
        {"", true, {}},
        {"   ", true, {}},
        {" \r", true, {}},
        {"none", true, {}},
        {"  none \r", true, {}},
        {"None", false, {}},
        {"abc", false, {}},
        {"key:Space", true, {type::key, SDL_SCANCODE_SPACE}},
        {"  key:Space  \r", true, {type::key, SDL_SCANCODE_SPACE}},
        {"key:space", true, {type::key, SDL_SCANCODE_SPACE}}, // SDL's names ignore case
        {"key:Keypad Enter", true, {type::key, SDL_SCANCODE_KP_ENTER}},
        {"key:A", true, {type::key, SDL_SCANCODE_A}},
        {"KEY:Space", false, {}},   // the prefixes do not
        {"key:Space\t", false, {}}, // tabs are never trimmed
        {"\tkey:Space", false, {}},
        {"key:", false, {}},
        {"key:NoSuchKey", false, {}},
        {std::string("key:A\0B", 7), false, {}}, // never read as "key:A"
        {"button:a", true, {type::button, SDL_CONTROLLER_BUTTON_A}},
        {"button:A", true, {type::button, SDL_CONTROLLER_BUTTON_A}},
        {"button:touchpad", true, {type::button, SDL_CONTROLLER_BUTTON_TOUCHPAD}},
        {"button:", false, {}},
        {"button:nope", false, {}},
        {"Button:a", false, {}},
        {"axis:leftx-", true, {type::axis, -1}},
        {"axis:lefty-", true, {type::axis, -2}},
        {"axis:righttrigger+", true, {type::axis, 6}},
        {"axis:RightX+", true, {type::axis, 3}},
        {"axis:leftx", false, {}}, // no direction
        {"axis:+", false, {}},     // six characters
        {"axis:x+", false, {}},    // no such axis
        {"axis:leftx*", false, {}},
        {"stick:leftx+", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("field '" + row.field + "'");
        const std::optional<Binding> parsed = zanth::input::parse_field(row.field);
        // ASSERT rather than EXPECT: the test ends at the first row whose outcome differs. Below
        // this line a value is present exactly when the row expects one.
        ASSERT_EQ(parsed.has_value(), row.parses);
        if (parsed) {
            EXPECT_EQ(*parsed, row.binding);
        }
    }
}

TEST(BindingFieldText, Table) {
    struct Row {
        Binding binding;
        const char* text;
    };
    // The reverse of the axis code above: 5 is index 4, lefttrigger, and 9 is index 8, which is
    // past SDL's last axis, so only the sign is left. INT_MIN has no positive counterpart in an
    // int, so plain negation would overflow. A type without a text form gives "none" whatever its
    // code. Texts with an empty name do not read back: parse_field rejects "key:" and "button:".
    const Row rows[] = {
        {{type::key, SDL_SCANCODE_SPACE}, "key:Space"},
        {{type::key, SDL_SCANCODE_KP_ENTER}, "key:Keypad Enter"},
        {{type::button, 9}, "button:leftshoulder"},
        {{type::button, 20}, "button:touchpad"},
        {{type::axis, -3}, "axis:rightx-"},
        {{type::axis, 5}, "axis:lefttrigger+"},
        {{type::axis, 0}, "axis:-"}, // no axis; zero counts as the minus direction
        {{type::none, 7}, "none"},
        {{9, 1}, "none"},
        // Codes SDL has no name for: an empty name, never a crash.
        {{type::key, 0}, "key:"},
        {{type::key, 100000}, "key:"},
        {{type::key, -5}, "key:"},
        {{type::button, 21}, "button:"},
        {{type::button, -1}, "button:"},
        {{type::axis, 9}, "axis:+"},
        {{type::axis, INT_MIN}, "axis:-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(zanth::input::binding_field_text(row.binding), row.text);
    }
}

TEST(TablesEqual, ComparesLengthsAndMembershipNotOrder) {
    BindingTable a;
    zanth::input::fill_preset_xbox(a);
    BindingTable b = a;
    EXPECT_TRUE(zanth::input::tables_equal(a, b));
    // Needs at least four bindings in the preset's list 7.
    std::swap(b[7][0], b[7][3]);
    EXPECT_TRUE(zanth::input::tables_equal(a, b)) << "the order of a list does not count";

    // Repeats a binding the list already has, so membership alone would still match and only the
    // length tells the lists apart.
    b[0].push_back(b[0][0]);
    EXPECT_FALSE(zanth::input::tables_equal(a, b)) << "a longer list";
    // Same lengths, every binding of a found in b, but not the other way round.
    a[0] = {{type::key, 4}, {type::key, 4}};
    // Replacing both lists also undoes the longer list above. The second argument's {key, 5} is
    // missing from the first only when b comes first, so the result depends on the argument order.
    b[0] = {{type::key, 4}, {type::key, 5}};
    EXPECT_TRUE(zanth::input::tables_equal(a, b));
    EXPECT_FALSE(zanth::input::tables_equal(b, a));

    InputFlags flags{};
    // From here list 3 differs in length, and the flags decide whether that list is compared.
    // Without a flags argument it is.
    b[3].clear();
    EXPECT_FALSE(zanth::input::tables_equal(a, b));
    EXPECT_TRUE(zanth::input::tables_equal(a, b, &flags)) << "no input flagged";
    flags[3] = true;
    EXPECT_FALSE(zanth::input::tables_equal(a, b, &flags));
}

TEST(Presets, NamesAndIds) {
    struct Row {
        const char* name;
        std::optional<int> id;
    };
    // Names match exactly, with no trimming or case folding. An unknown name gives no id rather
    // than the default, unlike the look-up by id below, where 2 and -1 fall back to "zanth-xbox".
    const Row rows[] = {{"zanth-xbox", 0}, {"xbox", 0},  {"zanth", 0}, {"n64", 1},     {"raw", 1},
                        {"N64", {}},       {" n64", {}}, {"n64 ", {}}, {"custom", {}}, {"", {}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(zanth::input::preset_from_name(row.name), row.id);
    }
    EXPECT_EQ(zanth::input::preset_name(1), "n64");
    for (int id : {0, 2, -1}) EXPECT_EQ(zanth::input::preset_name(id), "zanth-xbox");
}

TEST(Presets, TheN64LayoutDiffersInSixListsAndFillReplacesTheWholeTable) {
    BindingTable xbox, n64, table;
    zanth::input::fill_preset(0, xbox);
    zanth::input::fill_preset(1, n64);
    int differing = 0;
    // Compares with !=, so a different order inside a list would count here, unlike in
    // tables_equal. Each true adds 1.
    for (int i = 0; i < zanth::input::kInputCount; ++i) differing += xbox[i] != n64[i];
    EXPECT_EQ(differing, 6);
    // The Space key and controller button a press both A and C-down in the face-button layout.
    const Binding space{type::key, SDL_SCANCODE_SPACE};
    EXPECT_EQ(xbox[0][0], space);
    EXPECT_EQ(xbox[7][1], space);

    // A leftover binding that would survive if fill_preset appended to the lists instead of
    // replacing them.
    table[0] = {{type::key, 4}};
    zanth::input::fill_preset(7, table); // any other id is the default
    EXPECT_EQ(table, xbox);
    // The destination comes first. The table holds the other preset at this point, so equality
    // with n64 shows a real overwrite.
    zanth::input::copy_table(table, n64);
    EXPECT_EQ(table, n64);
}

TEST(Inputs, KeysAndConsoleBitsByIndex) {
    const auto& inputs = zanth::input::inputs();
    EXPECT_EQ(inputs[0].key, "a");
    EXPECT_EQ(inputs[0].console_bit, 0x8000);
    EXPECT_EQ(inputs[7].key, "c_down");
    EXPECT_EQ(inputs[7].console_bit, 0x0004);
    EXPECT_EQ(inputs[13].console_bit, 0x0100);
    EXPECT_EQ(inputs[17].key, "stick_down");
    // A stick direction has no button bit, hence 0 for its mask.
    EXPECT_EQ(inputs[17].console_bit, 0);
    EXPECT_EQ(zanth::input::input_index("dpad_left"), 12);
    EXPECT_EQ(zanth::input::input_index("A"), std::nullopt);
    EXPECT_EQ(zanth::input::input_index("a "), std::nullopt);
}

} // namespace bindings_test
