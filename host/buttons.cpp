/*
 * Combination text becomes a button mask and two stick axes. parse_buttons cuts the text at each
 * '+' and hands the pieces to apply_piece, which looks in the button table first and then among
 * the stick words. Bits gather in a local mask, while stick values go straight to the caller's
 * variables.
 */
#include "host/buttons.h"

#include <cstdio>
#include <string>

namespace zanth {

namespace {

struct ButtonName {
    std::string_view name;
    int bit;
};

constexpr ButtonName kButtons[] = {
    {"A", 0x8000},    {"B", 0x4000},    {"Z", 0x2000},     {"START", 0x1000}, {"UP", 0x0800},
    {"DOWN", 0x0400}, {"LEFT", 0x0200}, {"RIGHT", 0x0100}, {"L", 0x0020},     {"R", 0x0010},
    {"CU", 0x0008},   {"CD", 0x0004},   {"CL", 0x0002},    {"CR", 0x0001},
};

// Applies one piece; false when it names nothing.
bool apply_piece(std::string_view piece, int& bits, float& stick_x, float& stick_y) {
    for (const ButtonName& button : kButtons) {
        if (piece == button.name) {
            bits |= button.bit;
            return true;
        }
    }
    // A stick piece sets its axis outright, so "SLEFT+SRIGHT" leaves stick_x at 1.0, while button
    // bits add up: "A+B" gives 0xC000.
    if (piece == "SUP")
        stick_y = 1.0f;
    else if (piece == "SDOWN")
        stick_y = -1.0f;
    else if (piece == "SLEFT")
        stick_x = -1.0f;
    else if (piece == "SRIGHT")
        stick_x = 1.0f;
    else
        return false;
    return true;
}

} // namespace

int parse_buttons(std::string_view text, float& stick_x, float& stick_y) {
    int bits = 0;
    size_t start = 0;
    // A trailing '+' ends the text without an empty piece; a leading or doubled one does not.
    while (start < text.size()) {
        size_t plus = text.find('+', start);
        // The last piece runs to the end of the text; start then becomes size + 1, which ends the
        // loop.
        if (plus == std::string_view::npos) plus = text.size();
        const std::string_view piece = text.substr(start, plus - start);
        if (!apply_piece(piece, bits, stick_x, stick_y)) {
            std::fprintf(stderr, "[zanth] unknown button %s\n", std::string(piece).c_str());
        }
        start = plus + 1;
    }
    return bits;
}

} // namespace zanth
