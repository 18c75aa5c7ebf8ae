/*
 * Fills one record per instruction id at compile time with its mnemonic, operand slots, class
 * flags and must-be-zero bits, then hands records out by id. build_table writes through a small
 * helper that indexes by the numeric value of the id, so the rows may stand in any order, though a
 * second row for an id would replace the first. A static_assert then stops the build if a record
 * has no name. At run time instr_info is the way in, and Instruction::operands walks the slots in
 * the order given here, which makes it the printed operand order.
 */
#include "translator/instruction_info.h"

namespace N64Vexil::detail {

namespace {

using S = Slot;
using I = InstrId;

// Each field mask covers the bits its accessor in Instruction reads: rs() shifts by 21 and keeps 5
// bits, so rs_bits is 31 << 21 = 0x03E00000. Rows OR together the masks of fields that their
// encoding leaves unused.
constexpr uint32_t rs_bits = 0x03E00000;
constexpr uint32_t rt_bits = 0x001F0000;
constexpr uint32_t rd_bits = 0x0000F800;
constexpr uint32_t sa_bits = 0x000007C0;
// Bits 0 to 10, everything below the rd field. The coprocessor register moves use no field there,
// so those bits have to be zero.
constexpr uint32_t low11_bits = 0x000007FF;

constexpr uint8_t wr_rd = flag_writes_rd;
constexpr uint8_t wr_rt = flag_writes_rt;
constexpr uint8_t br = flag_branch;
// A likely branch carries the plain branch bit as well, so a test for flag_branch alone finds both
// sorts.
constexpr uint8_t br_l = flag_branch | flag_likely;

// The array starts value-initialised, so an id that gets no row keeps an empty name, which is what
// every_id_named looks for below.
constexpr std::array<InstrInfo, instr_id_count> build_table() {
    std::array<InstrInfo, instr_id_count> t{};
    // A slot list may be shorter than four. The rest is zero-filled, and zero is Slot::none, so
    // {S::jump} becomes jump, none, none, none.
    auto set = [&t](InstrId id, std::string_view name, std::array<Slot, 4> slots, uint8_t flags,
                    uint32_t zero_mask) {
        // This runs during constant evaluation, so an id whose value lies outside the array is a
        // compile error and not a stray write.
        t[static_cast<std::size_t>(id)] = {name, slots, flags, zero_mask};
    };
    set(I::invalid, "INVALID", {}, 0, 0);

    set(I::j, "j", {S::jump}, flag_jump, 0);
    set(I::jal, "jal", {S::jump}, flag_jump | flag_link, 0);
    set(I::beq, "beq", {S::rs, S::rt, S::branch}, br, 0);
    set(I::bne, "bne", {S::rs, S::rt, S::branch}, br, 0);
    set(I::beql, "beql", {S::rs, S::rt, S::branch}, br_l, 0);
    set(I::bnel, "bnel", {S::rs, S::rt, S::branch}, br_l, 0);
    set(I::blez, "blez", {S::rs, S::branch}, br, rt_bits);
    set(I::blezl, "blezl", {S::rs, S::branch}, br_l, rt_bits);
    set(I::bgtz, "bgtz", {S::rs, S::branch}, br, rt_bits);
    set(I::bgtzl, "bgtzl", {S::rs, S::branch}, br_l, rt_bits);
    set(I::addi, "addi", {S::rt, S::rs, S::imm_s}, wr_rt, 0);
    set(I::addiu, "addiu", {S::rt, S::rs, S::imm_s}, wr_rt, 0);
    set(I::slti, "slti", {S::rt, S::rs, S::imm_s}, wr_rt, 0);
    set(I::sltiu, "sltiu", {S::rt, S::rs, S::imm_s}, wr_rt, 0);
    set(I::andi, "andi", {S::rt, S::rs, S::imm_u}, wr_rt, 0);
    set(I::ori, "ori", {S::rt, S::rs, S::imm_u}, wr_rt, 0);
    set(I::xori, "xori", {S::rt, S::rs, S::imm_u}, wr_rt, 0);
    set(I::daddi, "daddi", {S::rt, S::rs, S::imm_s}, wr_rt, 0);
    set(I::daddiu, "daddiu", {S::rt, S::rs, S::imm_s}, wr_rt, 0);
    set(I::lui, "lui", {S::rt, S::imm_u}, wr_rt, rs_bits);

    // Stores share this layout because the assembly text puts rt first in both directions; only
    // wr_rt tells that rt is a destination. sc and scd look like stores but have the flag, since
    // they write their success result back to rt. The float and coprocessor-2 loads go without it
    // because their target is not a general register.
    constexpr std::array<Slot, 4> load{S::rt, S::mem};
    set(I::ldl, "ldl", load, wr_rt, 0);
    set(I::ldr, "ldr", load, wr_rt, 0);
    set(I::lb, "lb", load, wr_rt, 0);
    set(I::lh, "lh", load, wr_rt, 0);
    set(I::lwl, "lwl", load, wr_rt, 0);
    set(I::lw, "lw", load, wr_rt, 0);
    set(I::lbu, "lbu", load, wr_rt, 0);
    set(I::lhu, "lhu", load, wr_rt, 0);
    set(I::lwr, "lwr", load, wr_rt, 0);
    set(I::lwu, "lwu", load, wr_rt, 0);
    set(I::sb, "sb", load, 0, 0);
    set(I::sh, "sh", load, 0, 0);
    set(I::swl, "swl", load, 0, 0);
    set(I::sw, "sw", load, 0, 0);
    set(I::sdl, "sdl", load, 0, 0);
    set(I::sdr, "sdr", load, 0, 0);
    set(I::swr, "swr", load, 0, 0);
    set(I::ll, "ll", load, wr_rt, 0);
    set(I::pref, "pref", {S::cache_op, S::mem}, 0, 0);
    set(I::lld, "lld", load, wr_rt, 0);
    set(I::ld, "ld", load, wr_rt, 0);
    set(I::sc, "sc", load, wr_rt, 0);
    set(I::scd, "scd", load, wr_rt, 0);
    set(I::sd, "sd", load, 0, 0);
    set(I::cache, "cache", {S::cache_op, S::mem}, 0, 0);
    set(I::lwc1, "lwc1", {S::ft, S::mem}, 0, 0);
    set(I::ldc1, "ldc1", {S::ft, S::mem}, 0, 0);
    set(I::swc1, "swc1", {S::ft, S::mem}, 0, 0);
    set(I::sdc1, "sdc1", {S::ft, S::mem}, 0, 0);
    set(I::lwc2, "lwc2", {S::cop2_rt, S::mem}, 0, 0);
    set(I::ldc2, "ldc2", {S::cop2_rt, S::mem}, 0, 0);
    set(I::swc2, "swc2", {S::cop2_rt, S::mem}, 0, 0);
    set(I::sdc2, "sdc2", {S::cop2_rt, S::mem}, 0, 0);
    set(I::b, "b", {S::branch}, br, 0);
    set(I::beqz, "beqz", {S::rs, S::branch}, br, 0);
    set(I::bnez, "bnez", {S::rs, S::branch}, br, 0);

    // The value is in rt, so rs is unused and must be zero. The forms ending in 32 print the raw
    // 5-bit sa; the extra 32 is added only in the operation tables, through sa_plus_32.
    constexpr std::array<Slot, 4> shift{S::rd, S::rt, S::sa};
    set(I::sll, "sll", shift, wr_rd, rs_bits);
    set(I::srl, "srl", shift, wr_rd, rs_bits);
    set(I::sra, "sra", shift, wr_rd, rs_bits);
    set(I::dsll, "dsll", shift, wr_rd, rs_bits);
    set(I::dsrl, "dsrl", shift, wr_rd, rs_bits);
    set(I::dsra, "dsra", shift, wr_rd, rs_bits);
    set(I::dsll32, "dsll32", shift, wr_rd, rs_bits);
    set(I::dsrl32, "dsrl32", shift, wr_rd, rs_bits);
    set(I::dsra32, "dsra32", shift, wr_rd, rs_bits);
    // The value (rt) comes before the amount (rs), the reverse of the order in `three` below.
    // Swapping them would print a different instruction.
    constexpr std::array<Slot, 4> shiftv{S::rd, S::rt, S::rs};
    set(I::dsllv, "dsllv", shiftv, wr_rd, sa_bits);
    set(I::dsrlv, "dsrlv", shiftv, wr_rd, sa_bits);
    set(I::dsrav, "dsrav", shiftv, wr_rd, sa_bits);
    set(I::sllv, "sllv", shiftv, wr_rd, sa_bits);
    set(I::srlv, "srlv", shiftv, wr_rd, sa_bits);
    set(I::srav, "srav", shiftv, wr_rd, sa_bits);
    set(I::mthi, "mthi", {S::rs}, 0, rt_bits | rd_bits | sa_bits);
    set(I::mtlo, "mtlo", {S::rs}, 0, rt_bits | rd_bits | sa_bits);
    set(I::jr, "jr", {S::rs}, flag_jump, rt_bits | rd_bits | sa_bits);
    set(I::jalr, "jalr", {S::rd, S::rs}, flag_jump | flag_link | wr_rd, rt_bits | sa_bits);
    set(I::mfhi, "mfhi", {S::rd}, wr_rd, rs_bits | rt_bits | sa_bits);
    set(I::mflo, "mflo", {S::rd}, wr_rd, rs_bits | rt_bits | sa_bits);
    // These rows name rs before rt, which matters for operations that do not commute, such as subu
    // and slt.
    constexpr std::array<Slot, 4> three{S::rd, S::rs, S::rt};
    set(I::movz, "movz", three, wr_rd, sa_bits);
    set(I::movn, "movn", three, wr_rd, sa_bits);
    // The leading $zero is literal text and takes no bits from the word. The results go to hi and
    // lo, so the rd field must be zero and wr_rd stays off.
    constexpr std::array<Slot, 4> divide{S::zero, S::rs, S::rt};
    // Also used by the sn64 divides, which share the mnemonic but print two operands: "div $a0,
    // $a1" where the plain form gives "div $zero, $a0, $a1".
    constexpr std::array<Slot, 4> multiply{S::rs, S::rt};
    set(I::div, "div", divide, 0, rd_bits | sa_bits);
    set(I::divu, "divu", divide, 0, rd_bits | sa_bits);
    set(I::sn64_div, "div", multiply, 0, rd_bits | sa_bits);
    set(I::sn64_divu, "divu", multiply, 0, rd_bits | sa_bits);
    set(I::ddiv, "ddiv", divide, 0, rd_bits | sa_bits);
    set(I::ddivu, "ddivu", divide, 0, rd_bits | sa_bits);
    set(I::add, "add", three, wr_rd, sa_bits);
    set(I::addu, "addu", three, wr_rd, sa_bits);
    set(I::sub, "sub", three, wr_rd, sa_bits);
    set(I::subu, "subu", three, wr_rd, sa_bits);
    set(I::and_, "and", three, wr_rd, sa_bits);
    set(I::or_, "or", three, wr_rd, sa_bits);
    set(I::xor_, "xor", three, wr_rd, sa_bits);
    set(I::nor, "nor", three, wr_rd, sa_bits);
    set(I::slt, "slt", three, wr_rd, sa_bits);
    set(I::sltu, "sltu", three, wr_rd, sa_bits);
    set(I::dadd, "dadd", three, wr_rd, sa_bits);
    set(I::daddu, "daddu", three, wr_rd, sa_bits);
    set(I::dsub, "dsub", three, wr_rd, sa_bits);
    set(I::dsubu, "dsubu", three, wr_rd, sa_bits);
    set(I::syscall, "syscall", {S::syscall_code}, 0, 0);
    set(I::break_, "break", {S::break_code}, 0, 0);
    set(I::sync, "sync", {}, 0, rs_bits | rt_bits | rd_bits | sa_bits);
    set(I::mult, "mult", multiply, 0, rd_bits | sa_bits);
    set(I::multu, "multu", multiply, 0, rd_bits | sa_bits);
    set(I::dmult, "dmult", multiply, 0, rd_bits | sa_bits);
    set(I::dmultu, "dmultu", multiply, 0, rd_bits | sa_bits);
    // The trap code fills bits 6 to 15, the place of rd and sa, so a nonzero value there is valid
    // and the mask is 0.
    constexpr std::array<Slot, 4> trap{S::rs, S::rt, S::trap_code};
    set(I::tge, "tge", trap, 0, 0);
    set(I::tgeu, "tgeu", trap, 0, 0);
    set(I::tlt, "tlt", trap, 0, 0);
    set(I::tltu, "tltu", trap, 0, 0);
    set(I::teq, "teq", trap, 0, 0);
    set(I::tne, "tne", trap, 0, 0);
    set(I::nop, "nop", {}, 0, 0);
    set(I::move, "move", {S::rd, S::rs}, wr_rd, sa_bits);
    set(I::not_, "not", {S::rd, S::rs}, wr_rd, sa_bits);
    set(I::negu, "negu", {S::rd, S::rt}, wr_rd, sa_bits);

    // In this group the rt field selects the operation, so it is neither printed as an operand nor
    // listed as must-be-zero.
    constexpr std::array<Slot, 4> regimm_branch{S::rs, S::branch};
    // The immediate is signed for tgeiu and tltiu too: MIPS sign-extends it first and only then
    // compares as unsigned.
    constexpr std::array<Slot, 4> regimm_trap{S::rs, S::imm_s};
    set(I::bltz, "bltz", regimm_branch, br, 0);
    set(I::bgez, "bgez", regimm_branch, br, 0);
    set(I::bltzl, "bltzl", regimm_branch, br_l, 0);
    set(I::bgezl, "bgezl", regimm_branch, br_l, 0);
    set(I::tgei, "tgei", regimm_trap, 0, 0);
    set(I::tgeiu, "tgeiu", regimm_trap, 0, 0);
    set(I::tlti, "tlti", regimm_trap, 0, 0);
    set(I::tltiu, "tltiu", regimm_trap, 0, 0);
    set(I::teqi, "teqi", regimm_trap, 0, 0);
    set(I::tnei, "tnei", regimm_trap, 0, 0);
    set(I::bltzal, "bltzal", regimm_branch, br | flag_link, 0);
    set(I::bgezal, "bgezal", regimm_branch, br | flag_link, 0);
    set(I::bltzall, "bltzall", regimm_branch, br_l | flag_link, 0);
    set(I::bgezall, "bgezall", regimm_branch, br_l | flag_link, 0);
    set(I::bal, "bal", {S::branch}, br | flag_link, 0);

    set(I::mfc0, "mfc0", {S::rt, S::cop0_rd}, wr_rt, low11_bits);
    set(I::dmfc0, "dmfc0", {S::rt, S::cop0_rd}, wr_rt, low11_bits);
    set(I::cfc0, "cfc0", {S::rt, S::cop0_rd}, wr_rt, low11_bits);
    set(I::mtc0, "mtc0", {S::rt, S::cop0_rd}, 0, low11_bits);
    set(I::dmtc0, "dmtc0", {S::rt, S::cop0_rd}, 0, low11_bits);
    set(I::ctc0, "ctc0", {S::rt, S::cop0_rd}, 0, low11_bits);
    set(I::bc0f, "bc0f", {S::branch}, br, 0);
    set(I::bc0t, "bc0t", {S::branch}, br, 0);
    set(I::bc0fl, "bc0fl", {S::branch}, br_l, 0);
    set(I::bc0tl, "bc0tl", {S::branch}, br_l, 0);
    // Bits 6 to 24, which lie between the bit that marks a coprocessor-0 operation and the 6-bit
    // function field.
    constexpr uint32_t co_bits = 0x01FFFFC0;
    set(I::tlbr, "tlbr", {}, 0, co_bits);
    set(I::tlbwi, "tlbwi", {}, 0, co_bits);
    set(I::tlbwr, "tlbwr", {}, 0, co_bits);
    set(I::tlbp, "tlbp", {}, 0, co_bits);
    set(I::eret, "eret", {}, 0, co_bits);

    set(I::mfc1, "mfc1", {S::rt, S::fs}, wr_rt, low11_bits);
    set(I::dmfc1, "dmfc1", {S::rt, S::fs}, wr_rt, low11_bits);
    set(I::mtc1, "mtc1", {S::rt, S::fs}, 0, low11_bits);
    set(I::dmtc1, "dmtc1", {S::rt, S::fs}, 0, low11_bits);
    set(I::cfc1, "cfc1", {S::rt, S::cop1_cs}, wr_rt, low11_bits);
    set(I::ctc1, "ctc1", {S::rt, S::cop1_cs}, 0, low11_bits);
    set(I::bc1f, "bc1f", {S::branch}, br, 0);
    set(I::bc1t, "bc1t", {S::branch}, br, 0);
    set(I::bc1fl, "bc1fl", {S::branch}, br_l, 0);
    set(I::bc1tl, "bc1tl", {S::branch}, br_l, 0);

    // The float operations come in the same order for singles and doubles.
    constexpr std::array<std::string_view, 35> s_names{
        "add.s",    "sub.s",     "mul.s",     "div.s",    "sqrt.s",    "abs.s",     "mov.s",
        "neg.s",    "round.l.s", "trunc.l.s", "ceil.l.s", "floor.l.s", "round.w.s", "trunc.w.s",
        "ceil.w.s", "floor.w.s", "cvt.d.s",   "cvt.w.s",  "cvt.l.s",   "c.f.s",     "c.un.s",
        "c.eq.s",   "c.ueq.s",   "c.olt.s",   "c.ult.s",  "c.ole.s",   "c.ule.s",   "c.sf.s",
        "c.ngle.s", "c.seq.s",   "c.ngl.s",   "c.lt.s",   "c.nge.s",   "c.le.s",    "c.ngt.s"};
    // Position k has to name the same operation as in s_names. The one pair that differs in more
    // than its suffix is k = 16, where cvt.d.s faces cvt.s.d, each converting to the other format.
    constexpr std::array<std::string_view, 35> d_names{
        "add.d",    "sub.d",     "mul.d",     "div.d",    "sqrt.d",    "abs.d",     "mov.d",
        "neg.d",    "round.l.d", "trunc.l.d", "ceil.l.d", "floor.l.d", "round.w.d", "trunc.w.d",
        "ceil.w.d", "floor.w.d", "cvt.s.d",   "cvt.w.d",  "cvt.l.d",   "c.f.d",     "c.un.d",
        "c.eq.d",   "c.ueq.d",   "c.olt.d",   "c.ult.d",  "c.ole.d",   "c.ule.d",   "c.sf.d",
        "c.ngle.d", "c.seq.d",   "c.ngl.d",   "c.lt.d",   "c.nge.d",   "c.le.d",    "c.ngt.d"};
    // Ids are computed as add_s + k and add_d + k, so both runs of 35 enumerators must be
    // consecutive and in the order of the name lists. A reordered enumerator would get a wrong
    // name that every_id_named cannot notice.
    for (std::size_t k = 0; k < 35; ++k) {
        // The default layout, one source and one result, holds for k = 4 to 18, from sqrt to the
        // cvt.l forms.
        std::array<Slot, 4> slots{S::fd, S::fs};
        // ft occupies the same bits as rt, so an operation without a second source needs them to
        // be zero.
        uint32_t mask = rt_bits;
        // Only add, sub, mul and div (k = 0 to 3) read ft as a second source and write fd, which
        // leaves no unused field.
        if (k < 4) {
            slots = {S::fd, S::fs, S::ft};
            mask = 0;
        } else if (k >= 19) {
            // Compares, from c.f at k = 19 on, set the float condition and have no fd, so its
            // bits, the same as sa, must be zero.
            slots = {S::fs, S::ft};
            mask = sa_bits;
        }
        set(static_cast<InstrId>(static_cast<std::size_t>(I::add_s) + k), s_names[k], slots, 0, mask);
        set(static_cast<InstrId>(static_cast<std::size_t>(I::add_d) + k), d_names[k], slots, 0, mask);
    }
    constexpr std::array<Slot, 4> convert{S::fd, S::fs};
    set(I::cvt_s_w, "cvt.s.w", convert, 0, rt_bits);
    set(I::cvt_d_w, "cvt.d.w", convert, 0, rt_bits);
    set(I::cvt_s_l, "cvt.s.l", convert, 0, rt_bits);
    set(I::cvt_d_l, "cvt.d.l", convert, 0, rt_bits);

    set(I::mfc2, "mfc2", {S::rt, S::cop2_rd}, wr_rt, low11_bits);
    set(I::mtc2, "mtc2", {S::rt, S::cop2_rd}, 0, low11_bits);
    set(I::cfc2, "cfc2", {S::rt, S::cop2_rd}, wr_rt, low11_bits);
    set(I::ctc2, "ctc2", {S::rt, S::cop2_rd}, 0, low11_bits);
    return t;
}

constexpr std::array<InstrInfo, instr_id_count> table = build_table();

// Tests names only: a forgotten id fails the build, while wrong slots, flags or masks pass
// unnoticed.
constexpr bool every_id_named() {
    for (const InstrInfo& info : table) {
        if (info.name.empty()) return false;
    }
    return true;
}
static_assert(every_id_named(), "every instruction id needs its facts");

} // namespace

// An id past the end gets the record at index 0, so the reference is valid for every argument and
// lives as long as the program. Out-of-range ids read as "INVALID" only while InstrId::invalid has
// the value 0.
const InstrInfo& instr_info(InstrId id) {
    auto index = static_cast<std::size_t>(id);
    return table[index < table.size() ? index : 0];
}

} // namespace N64Vexil::detail
