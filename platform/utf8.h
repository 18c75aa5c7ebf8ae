// UTF-8 text and file-system paths: the command line as UTF-8 words and the checked
// conversions between UTF-8 text and paths.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::platform {

// The command line as UTF-8 words; word 0 is the program path. Linux hands the words
// over as the bytes they were given, so they are copied unchanged.
std::vector<std::string> utf8_arguments(int argc, const char* const* argv);

// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The path named by UTF-8 text; ill-formed text throws std::system_error
// (std::errc::illegal_byte_sequence).
std::filesystem::path path_from_utf8(std::string_view text);

// The UTF-8 text of a path; a path whose bytes are not UTF-8 throws std::system_error.
std::string path_to_utf8(const std::filesystem::path& path);

// Outside text (a file's contents or name, a command-line value) fit to be echoed in a log line or a
// message: control characters (C0, DEL and C1), the bidirectional controls (U+202A..U+202E,
// U+2066..U+2069), the backslash and bytes that are not UTF-8 are written as escapes (\t, \r, \n, \\,
// \x1b, \u0085, \u202e), so that a crafted file or file name can neither send control sequences to the
// player's terminal, split a line of a log, nor show itself as another name. Escape a text once only.
std::string escaped_text(std::string_view text);

// A path's text escaped as escaped_text does: for every path a line or a message shows, since any
// folder on the way (a ROM's, a pack's, a mod's, the settings folder) may carry such a name.
std::string escaped_path(const std::filesystem::path& path);

} // namespace zanth::platform
