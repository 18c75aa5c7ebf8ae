// The match log: one line per transform matched by rules 2 to 4, collected while the console asks for
// it and written to a file by the console.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

namespace zanth::ids {

struct MatchLog {
    std::mutex lock; // held while the text is appended to, written out or cleared
    std::string text;
};

MatchLog& match_log();

// Lines stop being added once the text is longer than this.
inline constexpr std::size_t match_log_limit = 0x3FF'FFFF;

// Appends `line` under the lock unless the text is past the limit.
void append_match_line(const char* line);

} // namespace zanth::ids
