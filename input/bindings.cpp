/*
 * Converts bindings between field text and type-and-code records, and supplies the input
 * descriptions and preset tables. Parsing trims the field, picks the type by its prefix and asks
 * SDL for the code; writing goes the other way through the name functions. The input index ties
 * the data together, selecting a description, a table's list and a comparison flag alike. Presets
 * are built on first use and handed out as copies, so editing a filled table leaves the preset
 * intact. Nothing here locks, so callers sharing a table must guard it.
 */
#include "input/bindings.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace zanth::input {

namespace {

// A row's position is its input index. The nonzero bits are all different, so several pressed
// inputs can be combined in one mask.
constexpr std::array<InputInfo, kInputCount> kInputs = {{
    {"a", 0x8000},
    {"b", 0x4000},
    {"z", 0x2000},
    {"l", 0x0020},
    {"r", 0x0010},
    {"start", 0x1000},
    {"c_up", 0x0008},
    {"c_down", 0x0004},
    {"c_left", 0x0002},
    {"c_right", 0x0001},
    {"dpad_up", 0x0800},
    {"dpad_down", 0x0400},
    {"dpad_left", 0x0200},
    {"dpad_right", 0x0100},
    {"stick_left", 0},
    {"stick_right", 0},
    {"stick_up", 0},
    {"stick_down", 0},
}};

// Names the rows of kInputs for the preset builders. The two orders must stay the same, or a
// preset would bind the wrong input.
enum Input : int {
    in_a,
    in_b,
    in_z,
    in_l,
    in_r,
    in_start,
    in_c_up,
    in_c_down,
    in_c_left,
    in_c_right,
    in_dpad_up,
    in_dpad_down,
    in_dpad_left,
    in_dpad_right,
    in_stick_left,
    in_stick_right,
    in_stick_up,
    in_stick_down,
};

constexpr Binding key(SDL_Scancode code) {
    return {binding_type::key, static_cast<std::int32_t>(code)};
}
constexpr Binding pad(SDL_GameControllerButton code) {
    return {binding_type::button, static_cast<std::int32_t>(code)};
}
// The added 1 lets axis 0 carry a sign: for the left stick's X axis, plus gives 1 and minus gives
// -1.
constexpr Binding plus(SDL_GameControllerAxis axis) {
    return {binding_type::axis, static_cast<std::int32_t>(axis) + 1};
}
constexpr Binding minus(SDL_GameControllerAxis axis) {
    return {binding_type::axis, -(static_cast<std::int32_t>(axis) + 1)};
}

BindingTable make_xbox() {
    BindingTable table;
    table[in_a] = {key(SDL_SCANCODE_SPACE), pad(SDL_CONTROLLER_BUTTON_A)};
    table[in_b] = {key(SDL_SCANCODE_D), pad(SDL_CONTROLLER_BUTTON_B)};
    table[in_z] = {key(SDL_SCANCODE_S), plus(SDL_CONTROLLER_AXIS_TRIGGERLEFT)};
    table[in_l] = {key(SDL_SCANCODE_Q), pad(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)};
    table[in_r] = {key(SDL_SCANCODE_E), pad(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER),
                   plus(SDL_CONTROLLER_AXIS_TRIGGERRIGHT)};
    table[in_start] = {key(SDL_SCANCODE_RETURN), key(SDL_SCANCODE_KP_ENTER),
                       pad(SDL_CONTROLLER_BUTTON_START)};
    table[in_c_up] = {key(SDL_SCANCODE_I), pad(SDL_CONTROLLER_BUTTON_Y), minus(SDL_CONTROLLER_AXIS_RIGHTY)};
    // Space and button A are also on input a. That fits the one-input-per-group rule, since input
    // 0 and input 7 are in different groups.
    table[in_c_down] = {key(SDL_SCANCODE_K), key(SDL_SCANCODE_SPACE), pad(SDL_CONTROLLER_BUTTON_A),
                        plus(SDL_CONTROLLER_AXIS_RIGHTY)};
    table[in_c_left] = {key(SDL_SCANCODE_J), pad(SDL_CONTROLLER_BUTTON_X), minus(SDL_CONTROLLER_AXIS_RIGHTX)};
    table[in_c_right] = {key(SDL_SCANCODE_L), pad(SDL_CONTROLLER_BUTTON_B), plus(SDL_CONTROLLER_AXIS_RIGHTX)};
    // The D-pad inputs have no keys; the arrow keys drive the stick inputs below.
    table[in_dpad_up] = {pad(SDL_CONTROLLER_BUTTON_DPAD_UP)};
    table[in_dpad_down] = {pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN)};
    table[in_dpad_left] = {pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT)};
    table[in_dpad_right] = {pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)};
    table[in_stick_left] = {key(SDL_SCANCODE_LEFT), minus(SDL_CONTROLLER_AXIS_LEFTX)};
    table[in_stick_right] = {key(SDL_SCANCODE_RIGHT), plus(SDL_CONTROLLER_AXIS_LEFTX)};
    table[in_stick_up] = {key(SDL_SCANCODE_UP), minus(SDL_CONTROLLER_AXIS_LEFTY)};
    table[in_stick_down] = {key(SDL_SCANCODE_DOWN), plus(SDL_CONTROLLER_AXIS_LEFTY)};
    return table;
}

// The face-button layout with the C buttons moved to the right stick.
BindingTable make_n64() {
    // Inputs not reassigned below keep the other preset's lists, so a change to start or the stick
    // there also reaches this preset.
    BindingTable table = make_xbox();
    table[in_b] = {key(SDL_SCANCODE_D), pad(SDL_CONTROLLER_BUTTON_X)};
    // The right shoulder is dropped here because c_down takes it below.
    table[in_r] = {key(SDL_SCANCODE_E), plus(SDL_CONTROLLER_AXIS_TRIGGERRIGHT)};
    table[in_c_up] = {key(SDL_SCANCODE_I), minus(SDL_CONTROLLER_AXIS_RIGHTY),
                      pad(SDL_CONTROLLER_BUTTON_RIGHTSTICK)};
    // Space and button A are left out here, so in this preset they press only input a.
    table[in_c_down] = {key(SDL_SCANCODE_K), plus(SDL_CONTROLLER_AXIS_RIGHTY),
                        pad(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)};
    table[in_c_left] = {key(SDL_SCANCODE_J), minus(SDL_CONTROLLER_AXIS_RIGHTX), pad(SDL_CONTROLLER_BUTTON_Y)};
    table[in_c_right] = {key(SDL_SCANCODE_L), plus(SDL_CONTROLLER_AXIS_RIGHTX), pad(SDL_CONTROLLER_BUTTON_B)};
    return table;
}

const BindingTable& xbox_table() {
    // Built on the first call; the language makes this initialisation safe against concurrent
    // first calls.
    static const BindingTable table = make_xbox();
    return table;
}

const BindingTable& n64_table() {
    static const BindingTable table = make_n64();
    return table;
}

bool is_blank(char c) {
    return c == ' ';
}

std::string text_or_empty(const char* text) {
    // SDL can return null for a button or axis name, and building a std::string from null is
    // undefined.
    return text != nullptr ? text : "";
}

// Turns SDL's "not found" code, which differs between keys and buttons, into an empty optional.
std::optional<Binding> lookup(std::int32_t type, int code, int unknown) {
    if (code == unknown) return std::nullopt;
    return Binding{type, code};
}

} // namespace

const std::array<InputInfo, kInputCount>& inputs() {
    return kInputs;
}

std::optional<int> input_index(std::string_view key) {
    for (int i = 0; i < kInputCount; ++i) {
        if (kInputs[i].key == key) return i;
    }
    return std::nullopt;
}

bool tables_equal(const BindingTable& a, const BindingTable& b, const InputFlags* flags) {
    for (int i = 0; i < kInputCount; ++i) {
        if (flags != nullptr && !(*flags)[i]) continue;
        // Equal lengths are required first; the search below then ignores order, so {Space, A}
        // equals {A, Space}.
        if (a[i].size() != b[i].size()) return false;
        for (const Binding& binding : a[i]) {
            if (std::find(b[i].begin(), b[i].end(), binding) == b[i].end()) return false;
        }
    }
    return true;
}

std::optional<int> preset_from_name(std::string_view name) {
    if (name == "zanth-xbox" || name == "xbox" || name == "zanth") return kPresetXbox;
    if (name == "n64" || name == "raw") return kPresetN64;
    return std::nullopt;
}

std::string_view preset_name(int id) {
    return id == kPresetN64 ? "n64" : "zanth-xbox";
}

void fill_preset(int id, BindingTable& table) {
    // The fallback agrees with preset_name: an id such as 7 gets the "zanth-xbox" table and name.
    if (id == kPresetN64) {
        fill_preset_n64(table);
    } else {
        fill_preset_xbox(table);
    }
}

void fill_preset_xbox(BindingTable& table) {
    table = xbox_table();
}

void fill_preset_n64(BindingTable& table) {
    table = n64_table();
}

void copy_table(BindingTable& destination, const BindingTable& source) {
    destination = source;
}

std::string_view trim_field(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

std::optional<Binding> parse_field(std::string_view field) {
    const std::string_view text = trim_field(field);
    // A type-0 binding, not an empty optional, so callers can tell a deliberately unbound field
    // from a malformed one.
    if (text.empty() || text == "none") return Binding{};
    // SDL reads C strings: a field with a NUL in it would be looked up cut short, as another name.
    if (text.size() <= 3 || text.find('\0') != std::string_view::npos) return std::nullopt;
    if (text.starts_with("key:")) {
        const std::string name(text.substr(4));
        return lookup(binding_type::key, SDL_GetScancodeFromName(name.c_str()), SDL_SCANCODE_UNKNOWN);
    }
    if (text.size() > 6 && text.starts_with("button:")) {
        const std::string name(text.substr(7));
        return lookup(binding_type::button, SDL_GameControllerGetButtonFromString(name.c_str()),
                      SDL_CONTROLLER_BUTTON_INVALID);
    }
    // The length test leaves at least one character for the name between the five-character prefix
    // and the sign. "axis:righty+" has 12 characters, so 6 are taken from position 5, "righty";
    // SDL numbers that axis 3, giving code 4, or -4 with a minus.
    if (text.size() > 6 && text.starts_with("axis:") && (text.back() == '+' || text.back() == '-')) {
        const std::string name(text.substr(5, text.size() - 6));
        const int axis = SDL_GameControllerGetAxisFromString(name.c_str());
        if (axis == SDL_CONTROLLER_AXIS_INVALID) return std::nullopt;
        return Binding{binding_type::axis, text.back() == '+' ? axis + 1 : -(axis + 1)};
    }
    return std::nullopt;
}

std::string key_name(std::int32_t code) {
    // The range is checked before the cast, so only codes inside SDL's scancode range reach it.
    if (code < 0 || code >= SDL_NUM_SCANCODES) return {};
    return text_or_empty(SDL_GetScancodeName(static_cast<SDL_Scancode>(code)));
}

std::string button_name(std::int32_t code) {
    if (code < 0 || code >= SDL_CONTROLLER_BUTTON_MAX) return {};
    return text_or_empty(SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(code)));
}

std::string axis_name(std::int32_t code) {
    // Codes 4 and -4 both give axis 3, while code 0 gives -1 and is refused below. The wider type
    // also holds the absolute value of the lowest 32-bit code.
    const long long axis = std::llabs(static_cast<long long>(code)) - 1;
    if (axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return {};
    return text_or_empty(SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(axis)));
}

std::string binding_field_text(const Binding& binding) {
    switch (binding.type) {
    case binding_type::key:
        return "key:" + key_name(binding.code);
    case binding_type::button:
        return "button:" + button_name(binding.code);
    case binding_type::axis:
        // The name carries no direction, so the sign of the code supplies it.
        return "axis:" + axis_name(binding.code) + (binding.code > 0 ? "+" : "-");
    default:
        return "none";
    }
}

} // namespace zanth::input
