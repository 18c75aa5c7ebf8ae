// printf-style formatting for the short texts of the first-run tools.
#pragma once

#include <string>

namespace zanth::firstrun {

// Formats through a 512-byte buffer: a longer result is cut to 511 characters, so
// callers keep names they format short enough (see overlay recipe names).
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace zanth::firstrun
