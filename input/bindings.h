// The console pad as 18 bindable inputs, the binding record, binding tables, the two
// built-in presets and the field form ("key:Space", "button:a", "axis:righty+") in which
// the controls file, the bind command and the menus write a binding.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::input {

// Binding::type values.
namespace binding_type {
constexpr std::int32_t none = 0;
constexpr std::int32_t key = 1;    // code: SDL scancode
constexpr std::int32_t button = 2; // code: SDL game-controller button
constexpr std::int32_t axis = 3;   // code: SDL game-controller axis + 1, negated for the minus direction
} // namespace binding_type

struct Binding {
    std::int32_t type = binding_type::none;
    std::int32_t code = 0;

    friend bool operator==(const Binding&, const Binding&) = default;
};
static_assert(sizeof(Binding) == 8);

constexpr int kInputCount = 18;

// One input's bindings in the order they were read or added; a type-0 binding is never stored.
using BindingList = std::vector<Binding>;
using BindingTable = std::array<BindingList, kInputCount>;

// Flags choosing inputs, by input index.
using InputFlags = std::array<bool, kInputCount>;

// Input 0 to 17: "a", "b", "z", "l", "r", "start", "c_up", "c_down", "c_left", "c_right",
// "dpad_up", "dpad_down", "dpad_left", "dpad_right", "stick_left", "stick_right",
// "stick_up", "stick_down".
struct InputInfo {
    std::string_view key;      // name in the controls file and the bind command
    std::uint16_t console_bit; // the console button the input presses; 0 for the stick directions
};
const std::array<InputInfo, kInputCount>& inputs();

// The index of the input with exactly this key (lower case), or nothing.
std::optional<int> input_index(std::string_view key);

// True when every compared input has lists of equal length and every binding of a's list
// occurs somewhere in b's list. Without flags all 18 inputs are compared, with flags only
// the flagged ones (none flagged: true).
bool tables_equal(const BindingTable& a, const BindingTable& b, const InputFlags* flags = nullptr);

// Preset ids: 0 "zanth-xbox" (the default, tricks on the face buttons), 1 "n64" (the C
// buttons on the right stick).
constexpr int kPresetXbox = 0;
constexpr int kPresetN64 = 1;

// "zanth-xbox", "xbox" and "zanth" name preset 0, "n64" and "raw" preset 1; exact and
// case-sensitive; any other text names none.
std::optional<int> preset_from_name(std::string_view name);

// "n64" for 1, "zanth-xbox" for any other id.
std::string_view preset_name(int id);

// Replaces the whole table with preset 1 when id is 1, else with preset 0.
void fill_preset(int id, BindingTable& table);
void fill_preset_xbox(BindingTable& table);
void fill_preset_n64(BindingTable& table);

void copy_table(BindingTable& destination, const BindingTable& source);

// The text with leading blanks and trailing blanks and carriage returns removed (tabs stay).
std::string_view trim_field(std::string_view text);

// One field: nothing when it does not parse; a type-0 binding for "none" and for a field
// that is empty once trimmed. The prefixes are case-sensitive, SDL's names are not.
std::optional<Binding> parse_field(std::string_view field);

// SDL's names of a key binding's scancode, a button binding's button and an axis binding's
// axis (either direction); empty for a code SDL has no name for.
std::string key_name(std::int32_t code);
std::string button_name(std::int32_t code);
std::string axis_name(std::int32_t code);

// "key:" + SDL's scancode name, "button:" + SDL's button name, "axis:" + SDL's axis name
// and the direction, or "none".
std::string binding_field_text(const Binding& binding);

} // namespace zanth::input
