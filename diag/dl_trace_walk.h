// The tracer's walk over one task's display list: a small interpreter of the F3DEX2 command encoding
// that follows calls, segments, matrices, vertices, triangles, texture loads and rectangles, counts
// them, prints the trace lines when asked and drives the dump renderer while a composite exists.
#pragma once

#include "diag/dl_trace_task.h"

namespace zanth::dltrace {

inline constexpr unsigned long long max_walk_commands = 200000;

// Walks from the trace's address until the list ends, the command limit or the call depth ends it.
void walk_display_list(TaskTrace& trace);

} // namespace zanth::dltrace
