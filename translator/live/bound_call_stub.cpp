#include "translator/live/bound_call_stub.h"

#include "translator/live/code_emitter.h"

#include <utility>

namespace N64Vexil {

BoundCallStub::BoundCallStub(Target target, uint64_t value) {
    live::CodeEmitter emitter;
    live::x86::Assembler& as = emitter.assembler();
    // The guest memory base and the context stay in the first two argument registers. Nothing is pushed,
    // so the stack is as the stub's caller left it and the target returns straight to that caller.
    as.mov(live::argument_registers[2], asmjit::imm(value));
    as.mov(live::call_register, asmjit::imm(reinterpret_cast<uint64_t>(target)));
    as.jmp(live::call_register);
    live::AssembledCode assembled = emitter.assemble();
    if (!assembled.memory) return;
    code = std::move(assembled.memory);
    entry = reinterpret_cast<vexil_host_function_t>(reinterpret_cast<uintptr_t>(code.executable()));
}

BoundCallStub::BoundCallStub(BoundCallStub&& other) noexcept
    : code(std::move(other.code)), entry(std::exchange(other.entry, nullptr)) {}

BoundCallStub& BoundCallStub::operator=(BoundCallStub&& other) noexcept {
    if (this != &other) {
        code = std::move(other.code);
        entry = std::exchange(other.entry, nullptr);
    }
    return *this;
}

} // namespace N64Vexil
