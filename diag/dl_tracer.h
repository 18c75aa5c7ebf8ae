// The display-list tracer: traces and dumps the game's graphics tasks. Stand-in: the tracer is not built
// yet, so no task is traced or dumped (a console "dump" stays pending).
#pragma once

#include <cstdint>

namespace zanth::dltrace {

// The first task number to trace; -2 traces the tasks that a console "dump" asks for.
void set_trace_start(std::int32_t start);

// Told of each graphics task before the renderer parses it: task number n from 0, the microcode's
// text address, the display list's address and the task's data size. Stand-in: nothing is traced.
void trace_task(std::uint8_t* rdram, std::uint32_t task, std::uint32_t ucode, std::uint32_t list,
                std::uint32_t data_size);

} // namespace zanth::dltrace
