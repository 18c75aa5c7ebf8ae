// gen_mul_div: the multiplies and divides into hi and lo. Division by zero and the one overflowing
// division give the same defined results as the translated C code's helpers.
#include "translator/live/live_generator.h"
#include "translator/live/operand_location.h"

namespace N64Vexil {

namespace {

namespace x86 = live::x86;
using I = InstrId;

enum class Taken { sign_extended_32, zero_extended_32, whole };

void load_register(x86::Assembler& as, const x86::Gp& dst, int reg, Taken taken) {
    const live::Location location = live::general_register_input(reg);
    if (taken == Taken::sign_extended_32)
        live::load_sign_extended(as, dst, location);
    else
        live::load(as, dst, location, taken == Taken::whole ? 8 : 4);
}

// lo = the quotient for a zero divisor: 1 for a negative dividend in rax, else all ones.
void zero_divisor_quotient(x86::Assembler& as) {
    as.mov(live::lo_register, x86::rax);
    as.sar(live::lo_register, 63);
    as.not_(live::lo_register);
    as.or_(live::lo_register, 1);
}

} // namespace

void LiveGenerator::gen_mul_div(InstrId instr_id, int reg1, int reg2) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    x86::Assembler& as = e->assembler();
    const x86::Gp& hi = live::hi_register;
    const x86::Gp& lo = live::lo_register;
    switch (instr_id) {
    case I::mult:
    case I::multu:
        if (instr_id == I::mult) {
            // The processor's signed multiplier takes the first register whole and the second's low 35
            // bits sign-extended. For registers that hold sign-extended words this is the exact 32 x 32
            // product; for others hi shows the extra bits as the processor does.
            load_register(as, x86::rax, reg1, Taken::whole);
            load_register(as, x86::rcx, reg2, Taken::whole);
            as.shl(x86::rcx, 29);
            as.sar(x86::rcx, 29);
        } else {
            // Both inputs zero-extended from 32 bits: the 64-bit product is exact.
            load_register(as, x86::rax, reg1, Taken::zero_extended_32);
            load_register(as, x86::rcx, reg2, Taken::zero_extended_32);
        }
        as.imul(x86::rax, x86::rcx);
        as.movsxd(lo, x86::eax);
        as.mov(hi, x86::rax);
        as.shr(hi, 32);
        as.movsxd(hi, hi.r32());
        return;
    case I::dmult:
    case I::dmultu:
        load_register(as, x86::rax, reg1, Taken::whole);
        load_register(as, x86::rcx, reg2, Taken::whole);
        if (instr_id == I::dmult)
            as.imul(x86::rcx);
        else
            as.mul(x86::rcx);
        as.mov(lo, x86::rax);
        as.mov(hi, x86::rdx);
        return;
    case I::div:
    case I::divu:
    case I::ddiv:
    case I::ddivu:
        break;
    default:
        return;
    }

    const bool is_signed = instr_id == I::div || instr_id == I::ddiv;
    const bool is_double = instr_id == I::ddiv || instr_id == I::ddivu;
    const Taken taken = is_double   ? Taken::whole
                        : is_signed ? Taken::sign_extended_32
                                    : Taken::zero_extended_32;
    load_register(as, x86::rax, reg1, taken);
    load_register(as, x86::rcx, reg2, taken);
    const asmjit::Label zero = as.newLabel();
    const asmjit::Label done = as.newLabel();
    as.test(x86::rcx, x86::rcx);
    as.jz(zero);
    if (instr_id == I::ddiv) {
        // The most negative value divided by -1 overflows the host's division: it gives itself, remainder 0.
        const asmjit::Label divide = as.newLabel();
        as.cmp(x86::rcx, -1);
        as.jne(divide);
        as.neg(x86::rax);
        as.mov(lo, x86::rax);
        as.xor_(hi.r32(), hi.r32());
        as.jmp(done);
        as.bind(divide);
    }
    if (is_signed) {
        // DIV divides the sign-extended inputs in 64 bits, where the most negative word over -1 fits.
        as.cqo();
        as.idiv(x86::rcx);
    } else if (is_double) {
        as.xor_(x86::edx, x86::edx);
        as.div(x86::rcx);
    } else {
        as.xor_(x86::edx, x86::edx);
        as.div(x86::ecx);
    }
    if (is_double) {
        as.mov(lo, x86::rax);
        as.mov(hi, x86::rdx);
    } else {
        as.movsxd(lo, x86::eax);
        as.movsxd(hi, x86::edx);
    }
    as.jmp(done);

    // A zero divisor: hi = the dividend as taken (a word's low half sign-extended), lo = the rule's quotient.
    as.bind(zero);
    if (is_double)
        as.mov(hi, x86::rax);
    else
        as.movsxd(hi, x86::eax);
    if (is_signed)
        zero_divisor_quotient(as);
    else
        as.mov(lo, -1);
    as.bind(done);
}

} // namespace N64Vexil
