// The signal processor's non-graphics tasks (the game's audio): a task runs as translated microcode
// from the game library over an image of the processor's data memory.
#pragma once

#include "runtime/os_task.h"
#include "runtime/runtime_callbacks.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexil::rsp {

inline constexpr std::size_t dmem_size = 4096;
// Held like guest memory, as 32-bit words in host order: byte i lies at i XOR 3.
alignas(16) extern std::array<std::uint8_t, dmem_size> dmem;

inline constexpr std::size_t table_size = 512;
const std::array<std::uint16_t, table_size>& reciprocal_table();
const std::array<std::uint16_t, table_size>& inverse_sqrt_table();

// The host's microcode choice per task, stored once by the runtime's start.
void set_ucode_selector(drovik::rsp::microcode_selector_t selector);

// Fills the reciprocal and inverse-square-root tables.
void init();

// Runs one task found at `task` (a host pointer into guest memory). False, with a line on standard
// error, when the host has no microcode for it or the microcode did not end normally.
bool run_task(std::uint8_t* rdram, const OSTask* task);

} // namespace vexil::rsp
