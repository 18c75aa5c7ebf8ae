/*
 * Keeps one match log for the whole process and appends to it under its lock.
 */
#include "gfx/ids_match_log.h"

namespace zanth::ids {

MatchLog& match_log() {
    static MatchLog log;
    return log;
}

void append_match_line(const char* line) {
    MatchLog& log = match_log();
    const std::lock_guard hold(log.lock);
    // Tested before appending, so the last line may run past the limit.
    if (log.text.size() <= match_log_limit) log.text += line;
}

} // namespace zanth::ids
