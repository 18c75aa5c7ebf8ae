/*
 * Wraps an asmjit assembler: callers emit host code through it, then assemble resolves the links
 * and copies the bytes into executable memory. function_entry and function_return frame a function
 * and must be paired; between them the memory register holds the guest base plus memory_bias.
 */
#include "translator/live/code_emitter.h"

#include <utility>

namespace N64Vexil::live {

CodeEmitter::CodeEmitter() {
    code_.init(asmjit::Environment::host());
    // A failed emit is remembered in errors_ and makes assemble fail, so emitting code needs no
    // check after each instruction.
    code_.setErrorHandler(&errors_);
    code_.attach(&assembler_);
}

void CodeEmitter::function_entry() {
    for (const x86::Gp& reg : saved_registers) assembler_.push(reg);
    assembler_.mov(memory_register, argument_registers[0]);
    assembler_.mov(context_register, argument_registers[1]);
    // The bias does not fit a positive 32-bit immediate; subtracting its negation does.
    assembler_.sub(memory_register, asmjit::imm(-memory_bias));
}

void CodeEmitter::function_return() {
    // Pops mirror the pushes; another order would give registers each other's values.
    for (auto reg = saved_registers.rbegin(); reg != saved_registers.rend(); ++reg) assembler_.pop(*reg);
    assembler_.ret();
}

void CodeEmitter::load_guest_arguments() {
    // Takes the bias off again, since a callee expects the plain guest base.
    assembler_.lea(argument_registers[0], x86::ptr(memory_register, static_cast<int32_t>(-memory_bias)));
    assembler_.mov(argument_registers[1], context_register);
}

void CodeEmitter::call_address(const void* function) {
    assembler_.mov(call_register, asmjit::imm(function));
    assembler_.call(call_register);
}

std::size_t CodeEmitter::rewritable_call(uint64_t placeholder) {
    // movabs always carries the full imm64, whatever the placeholder's value, so every site can take
    // any later target.
    assembler_.movabs(call_register, asmjit::imm(placeholder));
    // Must be read before the call is emitted: movabs ends with its 8-byte immediate, so an
    // instruction ending at 0x2A has it at 0x22.
    const std::size_t target_position = assembler_.offset() - sizeof(uint64_t);
    assembler_.call(call_register);
    return target_position;
}

bool CodeEmitter::bind_to_label(const asmjit::Label& jump, const asmjit::Label& target) {
    const asmjit::LabelEntry* entry = code_.labelEntry(target);
    return entry != nullptr && entry->isBound() &&
           code_.bindLabel(jump, entry->section()->id(), entry->offset()) == asmjit::kErrorOk;
}

AssembledCode CodeEmitter::assemble() {
    AssembledCode result;
    if (errors_.failed || code_.flatten() != asmjit::kErrorOk ||
        code_.resolveUnresolvedLinks() != asmjit::kErrorOk || code_.hasUnresolvedLinks())
        return result;
    const std::size_t size = code_.codeSize();
    zanth::platform::ExecutableMemory memory = zanth::platform::ExecutableMemory::allocate(size);
    if (!memory) return result;
    // Addresses are resolved for the executable view, though the bytes go in through the writable
    // one.
    const auto base = reinterpret_cast<uint64_t>(memory.executable());
    if (code_.relocateToBase(base) != asmjit::kErrorOk ||
        code_.copyFlattenedData(memory.writable(), memory.size(),
                                asmjit::CopySectionFlags::kPadTargetBuffer) != asmjit::kErrorOk)
        return result;
    result.memory = std::move(memory);
    result.size = size;
    return result;
}

} // namespace N64Vexil::live
