// The control console's one reply format: "[ctl] " and the reply text on one line of standard output,
// written whole and flushed at once. Every component that answers a console command uses it.
#pragma once

#include <string>
#include <string_view>

namespace zanth::ctl {

// The reply text begins "ok " or "err ". Any thread; lines of different threads never mix.
void reply(const char* text);
void reply_string(const std::string& text);

// Writes the line for `text` to standard output.
void write_reply_line(std::string_view text);

// printf-style text of any length, for building replies.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

} // namespace zanth::ctl
