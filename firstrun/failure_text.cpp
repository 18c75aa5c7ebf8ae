/*
 * Splits at the first line break and stores copies: "Build failed\nlog \n" gives "Build failed"
 * and "log".
 */
#include "firstrun/failure_text.h"

namespace zanth::firstrun {

void split_first_line(std::string_view text, std::string& first, std::string& rest) {
    size_t newline = text.find('\n');
    if (newline == std::string_view::npos) {
        first = text;
        rest.clear();
        return;
    }
    first = text.substr(0, newline);
    // Spaces and line breaks are trimmed only at the end, so indentation stays.
    std::string_view tail = text.substr(newline + 1);
    while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\n')) tail.remove_suffix(1);
    rest = tail;
}

} // namespace zanth::firstrun
