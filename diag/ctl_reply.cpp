#include "diag/ctl_reply.h"

#include <cstdarg>
#include <cstdio>

namespace zanth::ctl {

void write_reply_line(std::string_view text) {
    // One write under the stream's own lock, which every other line printer of the process takes too.
    flockfile(stdout);
    std::fprintf(stdout, "[ctl] %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
    funlockfile(stdout);
}

void reply(const char* text) {
    write_reply_line(text);
}

void reply_string(const std::string& text) {
    write_reply_line(text);
}

std::string format(const char* pattern, ...) {
    std::va_list args;
    va_start(args, pattern);
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    }
    va_end(again);
    return text;
}

} // namespace zanth::ctl
