// Whether a text from outside (a mod's id, a save name a mod chooses) can name one file or folder
// inside a folder of ours, so that it can never reach past that folder or fail as a name.
#pragma once

#include <cstddef>
#include <string_view>

namespace zanth::platform {

// The longest file name the file system takes, in bytes.
inline constexpr std::size_t max_file_name_bytes = 255;

// True when `name` is one file name: not empty, "." or "..", no "/" or "\", no NUL or other control
// character (C0, DEL, C1), well-formed UTF-8 (the text becomes a path through path_from_utf8), and at
// most max_file_name_bytes long once the caller's longest ending (`ending_bytes`, such as ".bin.temp")
// is appended.
bool is_single_file_name(std::string_view name, std::size_t ending_bytes = 0);

} // namespace zanth::platform
