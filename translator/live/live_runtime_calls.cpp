// The operations that call into the runtime and the mod system: calls through function lookup, the status
// registers, system calls, traps and events. Each call goes through the function pointer the inputs gave;
// a module that needs one the inputs left empty is refused.
#include "translator/live/fpu_rounding_mode.h"
#include "translator/live/live_generator.h"
#include "translator/live/operand_location.h"

namespace N64Vexil {

namespace {

namespace x86 = live::x86;

// Accepts a function pointer of whatever signature. A null input stays null, which lets
// emit_runtime_call refuse the module.
const void* address_of(auto function) {
    return reinterpret_cast<const void*>(function);
}

// dst = the low 32 bits of general register `reg`.
void load_word(x86::Assembler& as, const x86::Gp& dst, int reg) {
    live::load(as, dst, live::general_register_input(reg), 4);
}

} // namespace

// The guest address is a constant in the code, but the lookup itself runs each time the call is
// reached, and the host function it returns is called next.
void LiveGenerator::gen_call_lookup_constant(uint32_t target_vram) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    e->assembler().mov(live::argument_registers[0].r32(), asmjit::imm(target_vram));
    if (!emit_runtime_call(address_of(params_.get_function))) return;
    // Must follow the lookup: that call took its own argument in the first argument register and
    // may overwrite the others.
    e->load_guest_arguments();
    e->assembler().call(live::temporary_4);
}

void LiveGenerator::gen_call_lookup_register(int reg) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    // Guest addresses are 32 bits wide, so the upper half of the register is left out of the
    // lookup.
    load_word(e->assembler(), live::argument_registers[0], reg);
    if (!emit_runtime_call(address_of(params_.get_function))) return;
    e->load_guest_arguments();
    e->assembler().call(live::temporary_4);
}

void LiveGenerator::gen_cop0_status_read(int reg) {
    live::CodeEmitter* e = emitter();
    // Register 0 is fixed at zero on MIPS, so a read into it emits nothing and does not refuse the
    // module, even if the reader function is null.
    if (e == nullptr || reg == 0) return;
    e->assembler().mov(live::argument_registers[0], live::context_register);
    if (!emit_runtime_call(address_of(params_.cop0_status_read))) return;
    e->assembler().mov(live::general_register(reg), live::result_register);
}

void LiveGenerator::gen_cop0_status_write(int reg) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    e->assembler().mov(live::argument_registers[0], live::context_register);
    // Register 0 is not skipped here as it is in the read: writing zero is a real write.
    load_word(e->assembler(), live::argument_registers[1], reg);
    emit_runtime_call(address_of(params_.cop0_status_write));
}

void LiveGenerator::gen_fpu_status_read(int reg) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr || reg == 0) return;
    if (!emit_runtime_call(address_of(&get_fpu_rounding_mode))) return;
    // The mode comes back as a 32-bit value; guest registers hold words sign-extended to 64 bits.
    e->assembler().movsxd(live::result_register, live::result_register.r32());
    e->assembler().mov(live::general_register(reg), live::result_register);
}

void LiveGenerator::gen_fpu_status_write(int reg) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    load_word(e->assembler(), live::argument_registers[0], reg);
    emit_runtime_call(address_of(&set_fpu_rounding_mode));
}

void LiveGenerator::gen_syscall(uint32_t instr_vram) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    // Sets the first two arguments, guest memory base and context; the instruction address then
    // goes in as the third.
    e->load_guest_arguments();
    e->assembler().mov(live::argument_registers[2].r32(), asmjit::imm(instr_vram));
    emit_runtime_call(address_of(params_.syscall_handler));
}

void LiveGenerator::gen_break(uint32_t instr_vram) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    e->assembler().mov(live::argument_registers[0].r32(), asmjit::imm(instr_vram));
    // do_break does not return, so no code is needed after the call.
    emit_runtime_call(address_of(params_.do_break));
}

void LiveGenerator::gen_pause_self() {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    e->load_guest_arguments();
    emit_runtime_call(address_of(params_.pause_self));
}

void LiveGenerator::gen_trigger_event(std::size_t event_index) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    e->load_guest_arguments();
    // The sum is worked out during translation and fixed in the code: event 3 of a module whose
    // base is 10 passes 13.
    e->assembler().mov(live::argument_registers[2].r32(),
                       asmjit::imm(static_cast<uint32_t>(event_index + params_.base_event_index)));
    emit_runtime_call(address_of(params_.trigger_event));
}

} // namespace N64Vexil
