// The console's reader: command lines from a stream, one at a time, in arrival order.
#pragma once

#include "diag/ctl_console.h"

#include <cstdio>

namespace zanth::ctl {

// Hands every line of `in` (up to its line feed, less one carriage return before it) to the console's
// dispatcher; the next line is read only once the previous command returned. When the input ends or
// fails: "ok eof" and the quit flag.
void read_commands(Console& console, std::FILE* in);

} // namespace zanth::ctl
