// Bounded printf-style formatting.
#include "firstrun/format_text.h"

#include <cstdarg>
#include <cstdio>

namespace zanth::firstrun {

std::string format_text(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A negative count is an encoding error and gives an empty string; a cut result still ends in
    // a null, so it converts normally.
    if (n < 0) return {};
    return buffer;
}

} // namespace zanth::firstrun
