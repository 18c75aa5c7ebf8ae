// A thin layer over asmjit's x86-64 assembler for generated functions: the function entry and return of
// the register plan, calls under the System V convention (direct, through a constant address, and
// rewritable after code generation), and assembling the result into a block of executable memory.
#pragma once

#include "platform/executable_memory.h"
#include "translator/live/register_plan.h"

#include <cstddef>
#include <cstdint>

#include <asmjit/x86.h>

namespace N64Vexil::live {

// Machine code placed in executable memory at the address it was relocated to.
struct AssembledCode {
    zanth::platform::ExecutableMemory memory; // empty when assembling failed
    std::size_t size = 0;                     // bytes of code at the start of the block
};

class CodeEmitter {
public:
    CodeEmitter();
    CodeEmitter(const CodeEmitter&) = delete;
    CodeEmitter& operator=(const CodeEmitter&) = delete;

    x86::Assembler& assembler() { return assembler_; }
    asmjit::CodeHolder& code() { return code_; }
    // An instruction could not be encoded or a label was misused; the code is not usable.
    bool failed() const { return errors_.failed; }

    // Saves the five callee-saved registers, keeps the two arguments in the memory and context registers
    // and biases the memory register.
    void function_entry();
    // Restores the saved registers and returns.
    void function_return();
    // The unbiased guest memory base and the context as the first two arguments of a call.
    void load_guest_arguments();

    // Calls `function` through its constant 64-bit address.
    void call_address(const void* function);
    // Emits `mov r11, imm64; call r11` with `placeholder` as the target and returns the position of the
    // imm64 in the code, where a new 64-bit target can be written once the code is placed.
    std::size_t rewritable_call(uint64_t placeholder);

    // Binds the unbound label `jump` to the place where `target` is bound; false when `target` is unbound.
    bool bind_to_label(const asmjit::Label& jump, const asmjit::Label& target);
    // Offset of a bound label from the start of the assembled code.
    uint64_t label_offset(const asmjit::Label& label) const { return code_.labelOffsetFromBase(label); }
    // Resolves the jumps, places the code in new executable memory (relocated to its executable address)
    // and copies it in through the writable view. Fails when anything failed to encode, a jump names a
    // label that was never bound, or no executable memory is left.
    AssembledCode assemble();

private:
    struct ErrorRecorder final : asmjit::ErrorHandler {
        void handleError(asmjit::Error, const char*, asmjit::BaseEmitter*) override { failed = true; }
        bool failed = false;
    };

    ErrorRecorder errors_;
    asmjit::CodeHolder code_;
    x86::Assembler assembler_;
};

} // namespace N64Vexil::live
