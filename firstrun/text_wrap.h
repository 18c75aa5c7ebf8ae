// Word wrapping for the first-run window's fixed-width font, counting UTF-8 characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zanth::ui {

// Splits the text into lines of at most `width` characters (at least 8). Each line's
// leading spaces are kept as an indent on all lines made from it; words longer than the
// room are broken between characters. "\r\n" line ends are taken as "\n".
std::vector<std::string> wrap_text(std::string_view text, int width);

} // namespace zanth::ui
