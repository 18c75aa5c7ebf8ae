// Diverting a host function: its first bytes become a jump to another function, and the saved bytes
// can be put back. Used only while no thread runs the function being changed.
#pragma once

#include "mods/code_handle.h"

#include <array>
#include <cstdint>

namespace vexil::mods {

// What the caller saves before the first jump over a function, to restore it later.
inline constexpr std::size_t saved_code_size = 16;
// The jump written: mov rax, imm64; jmp rax.
inline constexpr std::size_t jump_size = 12;

// Whether a jump fits over the function without reaching into the next one: clang aligns every
// function of the game library to 16 bytes, so an aligned entry has at least 16 bytes to the next one.
// Any other entry may be shorter than the jump.
bool has_room_for_jump(vexil_host_function_t entry);

// False, nothing changed, when the code could not be made writable.
bool write_jump(void* function_address, FunctionRef target);
bool restore_code_bytes(void* function_address, const std::array<std::uint8_t, saved_code_size>& saved);

} // namespace vexil::mods
