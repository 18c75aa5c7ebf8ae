/*
 * Turns bindings into text for menus and status lines, in two forms: the field form that can be
 * parsed again, and friendlier display words. Queries by input copy that input's list from the
 * shared state and then work on the copy. Display text comes from the tables here for buttons and
 * axes and from SDL for keys, with the raw code as the fallback.
 */
#include "input/binding_texts.h"

#include <array>
#include <cstdlib>

namespace zanth::input {

namespace {

// Indexed by input number, so the order must match the rows returned by inputs().
constexpr std::array<const char*, kInputCount> kLabels = {
    "Menu accept (N64 A)",
    "Menu back (N64 B)",
    "Z (unused)",
    "Spin (L)",
    "Spin (R)",
    "Pause (Start)",
    "Grind (C-up)",
    "Ollie (C-down)",
    "Flip trick (C-left)",
    "Grab trick (C-right)",
    "D-pad up",
    "D-pad down",
    "D-pad left",
    "D-pad right",
    "Stick left",
    "Stick right",
    "Stick up",
    "Stick down",
};

// By SDL game-controller button number.
constexpr std::array<const char*, 21> kButtonNames = {
    "A",           "B",     "X",        "Y",        "Back",     "Guide",      "Start",
    "L3",          "R3",    "LB",       "RB",       "D-pad up", "D-pad down", "D-pad left",
    "D-pad right", "Share", "Paddle 1", "Paddle 2", "Paddle 3", "Paddle 4",   "Touchpad",
};

// By SDL game-controller axis number: the minus direction (or a released trigger), then plus.
constexpr std::array<std::array<const char*, 2>, 6> kAxisWords = {{
    {"L-stick left", "L-stick right"},
    {"L-stick up", "L-stick down"},
    {"R-stick left", "R-stick right"},
    {"R-stick up", "R-stick down"},
    {"LT (released)", "LT"},
    {"RT (released)", "RT"},
}};

} // namespace

unsigned input_count() {
    return kInputCount;
}

std::string input_key(unsigned input) {
    return input < kInputCount ? std::string(inputs()[input].key) : std::string();
}

std::string input_label(unsigned input) {
    return input < kInputCount ? kLabels[input] : "";
}

const char* label_text(unsigned input) {
    return input < kInputCount ? kLabels[input] : "?";
}

std::vector<std::string> binding_texts(unsigned input, bool keyboard) {
    // Checked while still unsigned, before the cast to int below.
    if (input >= kInputCount) return {};
    BindingList list;
    // The lock is released when this returns, so the text is built without holding it.
    bindings_of(static_cast<int>(input), list);
    return field_texts(list, keyboard);
}

std::vector<std::string> field_texts(const BindingList& list, bool keyboard) {
    std::vector<std::string> texts;
    for (const Binding& binding : list) {
        // Equality of the two booleans selects key bindings when keyboard is true and all others
        // when it is false.
        if ((binding.type == binding_type::key) == keyboard) texts.push_back(binding_field_text(binding));
    }
    return texts;
}

std::string field_display_text(std::string_view field) {
    const std::optional<Binding> binding = parse_field(field);
    return binding ? binding_display_text(*binding) : std::string(field);
}

std::string binding_display_text(const Binding& binding) {
    switch (binding.type) {
    case binding_type::key: {
        std::string name = key_name(binding.code);
        return name.empty() ? "key " + std::to_string(binding.code) : name;
    }
    case binding_type::button:
        if (binding.code >= 0 && binding.code < static_cast<int>(kButtonNames.size()))
            return kButtonNames[binding.code];
        return "button " + std::to_string(binding.code);
    case binding_type::axis: {
        // Undoes the stored offset: code -3 gives axis 2 and, being negative, word 0, "R-stick
        // left"; code 3 gives "R-stick right". Code 0 gives -1 and falls through to "axis 0".
        // Widening first keeps the absolute value of the lowest 32-bit code representable.
        const long long axis = std::llabs(static_cast<long long>(binding.code)) - 1;
        if (axis >= 0 && axis < static_cast<long long>(kAxisWords.size()))
            return kAxisWords[axis][binding.code > 0];
        return "axis " + std::to_string(binding.code);
    }
    default:
        return {};
    }
}

} // namespace zanth::input
