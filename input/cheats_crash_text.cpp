// The crash report's cheats line, made ready whenever the cheats change.
#include "input/cheat_state.h"

#include <cstdio>

namespace zanth::cheats {

void CheatState::update_crash_summary() {
    const std::string list = on_list();
    const int next = 1 - crash_index_.load();
    char* text = crash_texts_[next];
    if (list.empty()) {
        text[0] = '\0';
    } else {
        std::snprintf(text, kCrashTextSize, "cheats on (test aids, not in the save): %s\n", list.c_str());
    }
    crash_index_.exchange(next);
}

const char* CheatState::crash_summary() const {
    return crash_texts_[crash_index_.load()];
}

} // namespace zanth::cheats
