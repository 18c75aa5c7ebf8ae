// gen_branch_open and gen_branch_close: one conditional branch at a time, whose body the compare-and-jump
// skips when the condition does not hold.
#include "translator/live/integer_comparison.h"
#include "translator/live/live_generator.h"
#include "translator/live/operand_location.h"

namespace N64Vexil {

namespace {

namespace x86 = live::x86;
using B = BinaryOperation;
using U = UnaryOperation;
using live::OperandClass;

// Branches take fewer forms than gen_binary_op: 64-bit integer comparisons, signed when the first
// input has to_s64, with no conversion of the second input and no relocation. The final range test
// depends on the comparison enumerators standing together from equal to greater_eq.
bool supported(const BranchOpSpec& op, const InstrOperands& operands) {
    if (op.input_ops[0] != U::none && op.input_ops[0] != U::to_s64) return false;
    if (op.input_ops[1] != U::none || operands.reloc_type != 0) return false;
    for (OperandKind input : op.inputs) {
        const OperandClass kind = live::operand_class(input);
        if (kind == OperandClass::u32_low || kind == OperandClass::u32_high) return false;
    }
    return op.comparison >= B::equal && op.comparison <= B::greater_eq;
}

} // namespace

void LiveGenerator::gen_branch_open(const BranchOpSpec& op, const InstrOperands& operands) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    // The state holds a single skip label, so a second branch opened before the first is closed is
    // refused.
    if (state_->pending_branch || !supported(op, operands)) return refuse();
    x86::Assembler& as = e->assembler();
    live::load(as, live::temporary_4, live::locate(as, op.inputs[0], operands, live::temporary_2), 8);
    as.emit(x86::Inst::kIdCmp, live::temporary_4,
            live::operand(live::locate(as, op.inputs[1], operands, live::temporary_2), 8));
    // Left unbound until gen_branch_close binds it after the body. For a signed `less`, the jump
    // to it is taken on greater or equal.
    const asmjit::Label skip = as.newLabel();
    // The jump skips the body when the comparison does not hold.
    as.j(x86::negateCond(live::comparison_condition(op.comparison, op.input_ops[0] == U::to_s64)), skip);
    state_->pending_branch = skip;
}

void LiveGenerator::gen_branch_close() {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    // A close without an open branch has no label to bind.
    if (!state_->pending_branch) return refuse();
    e->assembler().bind(*state_->pending_branch);
    // Emptying the slot is what allows the next gen_branch_open.
    state_->pending_branch.reset();
}

} // namespace N64Vexil
