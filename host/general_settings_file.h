// The text form of "general.cfg": reading one line into the three stored values, and
// the whole file as the program writes it.
#pragma once

#include <string>
#include <string_view>

namespace zanth::settings {

struct GeneralValues {
    bool skip_intro = false;
    bool show_fps = false;
    int volume = 100; // 0..100
};

enum class LineKind {
    comment,     // empty, or begins with '#'
    no_equals,   // skipped without a word
    applied,     // a known key: its value was stored
    unknown_key, // reported and skipped
    bad_value,   // a known key whose value begins with no number: reported and skipped
};

// Reads one line (without its line break) into `values`.
LineKind apply_general_line(std::string_view line, GeneralValues& values);

// The whole file, comment header included, holding `values`.
std::string format_general_file(const GeneralValues& values);

} // namespace zanth::settings
