// The command-line pass: turns the words into the launch options, the start-up values,
// the general-settings overrides and the scripted presses, in one pass before anything
// else starts.
#pragma once

#include "host/startup_values.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zanth {

// Every option parse_command_line takes itself, in no particular order; the subsystems' options are not
// among them.
std::vector<std::string_view> host_option_names();

// Reads every word after word 0 (the program path). Returns the exit status when
// start-up ends here: 0 after "--features" (which prints its lines), 2 after a rejected
// option or value (its line is on standard error): an unknown word, an option without its value,
// or a number option whose value is not a number. Returns nothing when start-up goes on.
std::optional<int> parse_command_line(const std::vector<std::string>& words, StartupValues& values);

} // namespace zanth
