/*
 * Turns each byte outside printable ASCII into one "?", so the length stays the same.
 */
#include "firstrun/printable_text.h"

namespace zanth {

std::string printable_text(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) c = '?';
    }
    return out;
}

} // namespace zanth
