// The display-list tracer: looks at each graphics task before the renderer draws it and, when the
// options or the console ask, prints its commands ("[trace]") and summary ("[dl]"), feeds the console's
// "dl" figures, and dumps its textures, a software-drawn composite and the colour image as PNG files.
// It reads guest memory only, and a task nobody asked about costs a few comparisons.
#pragma once

#include <cstdint>

namespace zanth::dltrace {

// Told of each graphics task before the renderer parses it, on the Gfx Thread: task number from 0,
// the microcode's text address, the display list's address and the task's data size.
void trace_task(std::uint8_t* rdram, std::uint32_t task, std::uint32_t ucode, std::uint32_t list,
                std::uint32_t data_size);

// FNV-style hash of the guest words covering [address, address + length), never reading at or past
// the end of RDRAM: the data hash of the trace's data lines.
std::uint32_t hash_guest_words(const std::uint8_t* rdram, std::uint32_t address, std::uint32_t length);

} // namespace zanth::dltrace
