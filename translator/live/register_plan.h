// Where generated code keeps its values, and the System V x86-64 calling convention it follows. Every
// generated function has the translated-function signature (guest memory base, context). Five values live
// in callee-saved registers for the whole body, so they survive every call the code makes; the
// temporaries are caller-saved and hold nothing across a call. With the five saved registers pushed
// after the return address, the stack is 16-byte aligned at every call in a function body.
#pragma once

#include <array>
#include <cstdint>

#include <asmjit/x86.h>

namespace N64Vexil::live {

namespace x86 = asmjit::x86;

// The guest memory base plus `memory_bias`: the byte of guest address A (sign-extended) is at memory + A.
inline constexpr x86::Gp memory_register = x86::rbx;
inline constexpr x86::Gp context_register = x86::rbp;
inline constexpr x86::Gp condition_register = x86::r12; // the float condition flag, 0 or 1
inline constexpr x86::Gp hi_register = x86::r13;
inline constexpr x86::Gp lo_register = x86::r14;
// Pushed in this order at function entry, popped in reverse at every return.
inline constexpr std::array<x86::Gp, 5> saved_registers{memory_register, context_register, condition_register,
                                                        hi_register, lo_register};

inline constexpr int64_t memory_bias = 0x80000000;

// Scratch registers of a function body. None of them is an argument register, so arguments can be loaded
// while the temporaries still hold values; temporary 4 is the integer result register.
inline constexpr x86::Gp temporary_1 = x86::r8;
inline constexpr x86::Gp temporary_2 = x86::r9;
inline constexpr x86::Gp temporary_3 = x86::r10;
inline constexpr x86::Gp temporary_4 = x86::rax;
// The float scratch register, which is also the first float argument and the float result.
inline constexpr x86::Xmm float_temporary = x86::xmm0;

// Integer arguments in order, and the integer result.
inline constexpr std::array<x86::Gp, 3> argument_registers{x86::rdi, x86::rsi, x86::rdx};
inline constexpr x86::Gp result_register = x86::rax;
// Holds the target of every call through a 64-bit address; never an argument.
inline constexpr x86::Gp call_register = x86::r11;

} // namespace N64Vexil::live
