// The frame-time measurement's console word, "ftime". Stand-in: the measurement is not built yet, so
// the word is not taken and the console answers it as unknown.
#pragma once

#include <istream>
#include <string>

namespace zanth::ftime {

// True when `word` is this measurement's (and then it was answered).
bool handle_command(const std::string& word, std::istream& args);

} // namespace zanth::ftime
