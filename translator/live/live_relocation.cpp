// Relocated immediates: the address of a section of this module or of the base game is read at run time
// from the section-address arrays, so the arrays may be filled after the code is generated.
#include "translator/context.h"
#include "translator/live/live_generator.h"
#include "translator/live/operand_location.h"

namespace N64Vexil {

namespace x86 = live::x86;

bool LiveGenerator::emit_relocated_immediate(const InstrOperands& operands, const x86::Gp& dst) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return false;
    const int32_t* addresses =
        operands.reloc_as_reference ? params_.reference_section_addresses : params_.local_section_addresses;
    if (addresses == nullptr ||
        (operands.reloc_type != reloc_mips_hi16 && operands.reloc_type != reloc_mips_lo16)) {
        refuse();
        return false;
    }
    x86::Assembler& as = e->assembler();
    as.mov(dst.r64(), asmjit::imm(reinterpret_cast<uint64_t>(addresses + operands.reloc_section)));
    as.mov(dst.r32(), x86::dword_ptr(dst.r64()));
    if (operands.reloc_offset != 0)
        as.add(dst.r32(), asmjit::imm(static_cast<int32_t>(operands.reloc_offset)));
    if (operands.reloc_type == reloc_mips_hi16) {
        // The address less its sign-extended low half: what lui must load so that adding the low half
        // gives the address.
        as.add(dst.r32(), 0x8000);
        as.and_(dst.r32(), asmjit::imm(static_cast<int32_t>(0xFFFF0000u)));
        as.movsxd(dst.r64(), dst.r32());
    } else {
        as.movsx(dst.r64(), dst.r16());
    }
    return true;
}

bool LiveGenerator::offset_operand(const InstrOperands& operands, const x86::Gp& scratch,
                                   asmjit::Operand& offset) {
    if (operands.reloc_type == 0) {
        offset = asmjit::imm(static_cast<int32_t>(static_cast<int16_t>(operands.imm16)));
        return true;
    }
    if (operands.reloc_type != reloc_mips_lo16) {
        refuse();
        return false;
    }
    if (!emit_relocated_immediate(operands, scratch)) return false;
    offset = scratch.r32();
    return true;
}

} // namespace N64Vexil
