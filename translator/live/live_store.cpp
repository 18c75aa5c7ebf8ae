// gen_store: aligned and unaligned stores of a register to rs + the immediate.
#include "translator/live/guest_memory_access.h"
#include "translator/live/live_generator.h"
#include "translator/live/operand_location.h"

namespace N64Vexil {

namespace {

namespace x86 = live::x86;
using S = StoreKind;
using live::OperandClass;

// These kinds write just the part of a word or doubleword that lies on one side of the address.
bool is_unaligned(S kind) {
    return kind == S::store_wl || kind == S::store_wr || kind == S::store_dl || kind == S::store_dr;
}

} // namespace

void LiveGenerator::gen_store(const StoreOpSpec& op, const InstrOperands& operands) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    const OperandClass value_class = live::operand_class(op.value);
    // locate has no place for a high word and would give the constant 0, so the store would write
    // 0. It is refused before anything is emitted.
    if (value_class == OperandClass::u32_high) return refuse();
    x86::Assembler& as = e->assembler();
    const live::Location value = live::locate(as, op.value, operands, live::temporary_2);
    const uint32_t bytes =
        value_class == OperandClass::u32_low || value_class == OperandClass::single ? 4 : 8;
    asmjit::Operand offset;
    if (!offset_operand(operands, live::temporary_3, offset)) return;
    const x86::Gp& address = live::temporary_1;
    // The value may still be reached through temporary 2 here. Passing that register again leaves
    // it intact, because rs is a general register and locate loads the odd-float pointer only for
    // u32_low kinds.
    live::emit_guest_address(as, address, live::locate(as, OperandKind::rs, operands, live::temporary_2),
                             offset, live::address_flip(op.kind));
    // A general register is loaded whole, whatever width the store kind writes.
    live::load(as, live::temporary_4, value, bytes);
    if (is_unaligned(op.kind))
        live::emit_unaligned_store(as, op.kind, live::temporary_4, address);
    else
        live::emit_aligned_store(as, op.kind, live::temporary_4, address);
}

} // namespace N64Vexil
