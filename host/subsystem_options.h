// Command-line options that belong to subsystems above the host: scripted presses, input recording and
// replay, cheats and the graphics hooks' own options. The program registers their handlers before the
// command line is read; an option whose handler is missing is an unknown word.
#pragma once

#include "host/option_value.h"

#include <span>
#include <string>
#include <string_view>

namespace zanth {

// A subsystem's option that takes a value, and what the value is.
struct SubsystemOption {
    std::string_view name;
    OptionValue value;
};

struct SubsystemOptions {
    // The subsystems' options that take a value: the pass checks the value the way it checks its own
    // before it offers the word to `take_word`. Words not listed here (the cheat flags) take none.
    std::span<const SubsystemOption> value_options;
    // Offered each word none of the host's options took: true when taken, with `index` moved to the
    // option's last word.
    bool (*take_word)(int count, const char* const* words, int& index) = nullptr;
    // One "--press" (seconds after the window was created, N64 button bits, stick -1..1).
    void (*add_press)(double start, double duration, int buttons, float stick_x, float stick_y) = nullptr;
    // "--ride-step", "--ride-record", "--ride-play": false refuses the value.
    bool (*set_ride_step)(std::string_view text) = nullptr;
    bool (*start_ride_record)(std::string_view path) = nullptr;
    bool (*start_ride_play)(std::string_view path) = nullptr;
    // Why the last ride call refused.
    std::string (*ride_failure_reason)() = nullptr;
};

void set_subsystem_options(const SubsystemOptions& handlers);

} // namespace zanth
