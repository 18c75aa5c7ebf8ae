// Key=value recipe files.
#include "firstrun/key_file.h"

namespace zanth::firstrun {

std::string trim(std::string_view text) {
    // Carriage returns go too, so a file with CRLF line ends gives the same values.
    size_t end = text.find_last_not_of(" \t\r");
    if (end == std::string_view::npos) return {};
    text = text.substr(0, end + 1);
    size_t begin = text.find_first_not_of(" \t");
    // `begin` is found here, because the cut text ends in a character that is not blank.
    return std::string(text.substr(begin));
}

std::string read_key_file(std::string_view text, std::string_view key) {
    if (key.empty()) return {}; // a line starting with "=" never matches
    while (!text.empty()) {
        size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // The split is at the first equals sign, so "a = b=c" gives key "a" and value "b=c".
        if (trim(line.substr(0, equals)) == key) return trim(line.substr(equals + 1));
    }
    return {};
}

} // namespace zanth::firstrun
