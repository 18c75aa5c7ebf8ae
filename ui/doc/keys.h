// Key identifiers, modifier bits and mouse button indices of the engine's input calls.
#pragma once

#include <cstdint>

namespace zanth::doc {

// One identifier per physical key; the host maps its own key codes onto these.
// clang-format off
enum class Key : uint16_t {
    unknown = 0,
    space,
    digit_0, digit_1, digit_2, digit_3, digit_4, digit_5, digit_6, digit_7, digit_8, digit_9,
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    semicolon, plus, comma, minus, period, slash, backquote, left_bracket, backslash, right_bracket, quote,
    backspace, tab, enter, escape, delete_key,
    caps_lock, scroll_lock, num_lock, pause, insert, help, clear,
    home, end, page_up, page_down, left, up, right, down,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15,
    keypad_0, keypad_1, keypad_2, keypad_3, keypad_4, keypad_5, keypad_6, keypad_7, keypad_8, keypad_9,
    keypad_enter, keypad_multiply, keypad_add, keypad_subtract, keypad_decimal, keypad_divide, keypad_equals,
    left_shift, right_shift, left_ctrl, right_ctrl, left_alt, right_alt, left_meta, right_meta,
};
// clang-format on

// Modifier bits of the key and mouse calls.
namespace modifier {
inline constexpr int ctrl = 1;
inline constexpr int shift = 2;
inline constexpr int alt = 4;
inline constexpr int meta = 8;
inline constexpr int caps_lock = 16;
inline constexpr int num_lock = 32;
inline constexpr int scroll_lock = 64;
} // namespace modifier

// Mouse button indices; any index of 3 or more is an extra button.
namespace mouse_button {
inline constexpr int left = 0;
inline constexpr int right = 1;
inline constexpr int middle = 2;
} // namespace mouse_button

} // namespace zanth::doc
