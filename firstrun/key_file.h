// The key=value recipe files ("blob.txt"): no sections, no comments; the first line
// whose key matches wins.
#pragma once

#include <string>
#include <string_view>

namespace zanth::firstrun {

// Drops trailing spaces, tabs and carriage returns, then leading spaces and tabs.
std::string trim(std::string_view text);

// The trimmed value of the first line whose trimmed key equals key; empty when none.
std::string read_key_file(std::string_view text, std::string_view key);

} // namespace zanth::firstrun
