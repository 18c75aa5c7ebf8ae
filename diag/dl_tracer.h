// The display-list tracer: traces and dumps the game's graphics tasks. Stand-in: the tracer is not built
// yet, so no task is traced or dumped (a console "dump" stays pending).
#pragma once

#include <cstdint>

namespace zanth::dltrace {

// The first task number to trace; -2 traces the tasks that a console "dump" asks for.
void set_trace_start(std::int32_t start);

} // namespace zanth::dltrace
