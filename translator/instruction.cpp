/*
 * Decodes a 32-bit MIPS word into an instruction id and answers questions about it. The
 * constructor picks the id by primary opcode, with sub-decoders for the opcodes that hold whole
 * groups, rejects words with bits set that the id requires to be zero, and last swaps in pseudo
 * forms. The id is settled at construction; the later queries look up flags and names by it, and
 * branch_target() combines it with the stored word and address.
 */
#include "translator/instruction.h"

#include "translator/decoder_options.h"
#include "translator/instruction_info.h"

namespace N64Vexil {

namespace {

using I = InstrId;

InstrId decode_special(uint32_t word) {
    // Indexed by the low six bits, eight per row: 0x21 is row 4, column 1, addu. Entries must keep
    // their positions, so unused codes are filled with invalid.
    static constexpr std::array<InstrId, 64> by_funct{
        I::sll,     I::invalid, I::srl,  I::sra,  I::sllv,    I::invalid, I::srlv,    I::srav,
        I::jr,      I::jalr,    I::movz, I::movn, I::syscall, I::break_,  I::invalid, I::sync,
        I::mfhi,    I::mthi,    I::mflo, I::mtlo, I::dsllv,   I::invalid, I::dsrlv,   I::dsrav,
        I::mult,    I::multu,   I::div,  I::divu, I::dmult,   I::dmultu,  I::ddiv,    I::ddivu,
        I::add,     I::addu,    I::sub,  I::subu, I::and_,    I::or_,     I::xor_,    I::nor,
        I::invalid, I::invalid, I::slt,  I::sltu, I::dadd,    I::daddu,   I::dsub,    I::dsubu,
        I::tge,     I::tgeu,    I::tlt,  I::tltu, I::teq,     I::invalid, I::tne,     I::invalid,
        I::dsll,    I::invalid, I::dsrl, I::dsra, I::dsll32,  I::invalid, I::dsrl32,  I::dsra32};
    return by_funct[word & 63];
}

InstrId decode_regimm(uint32_t word) {
    // The rt field selects the operation here and names no register: 0x04110003 has rt 0x11 and is
    // a bgezal.
    switch ((word >> 16) & 31) {
    case 0x00:
        return I::bltz;
    case 0x01:
        return I::bgez;
    case 0x02:
        return I::bltzl;
    case 0x03:
        return I::bgezl;
    case 0x08:
        return I::tgei;
    case 0x09:
        return I::tgeiu;
    case 0x0A:
        return I::tlti;
    case 0x0B:
        return I::tltiu;
    case 0x0C:
        return I::teqi;
    case 0x0E:
        return I::tnei;
    case 0x10:
        return I::bltzal;
    case 0x11:
        return I::bgezal;
    case 0x12:
        return I::bltzall;
    case 0x13:
        return I::bgezall;
    default:
        return I::invalid;
    }
}

InstrId decode_cop0(uint32_t word) {
    uint32_t rs = (word >> 21) & 31;
    // With the top bit of the rs field set, the low six bits select the operation; 0x42000018 is
    // eret. Below that, rs itself selects a register move or a branch.
    if (rs >= 0x10) {
        switch (word & 63) {
        case 0x01:
            return I::tlbr;
        case 0x02:
            return I::tlbwi;
        case 0x06:
            return I::tlbwr;
        case 0x08:
            return I::tlbp;
        case 0x18:
            return I::eret;
        default:
            return I::invalid;
        }
    }
    switch (rs) {
    case 0x00:
        return I::mfc0;
    case 0x01:
        return I::dmfc0;
    case 0x02:
        return I::cfc0;
    case 0x04:
        return I::mtc0;
    case 0x05:
        return I::dmtc0;
    case 0x06:
        return I::ctc0;
    case 0x08: {
        static constexpr std::array<InstrId, 4> bc0{I::bc0f, I::bc0t, I::bc0fl, I::bc0tl};
        uint32_t rt = (word >> 16) & 31;
        // Bit 0 of rt chooses true over false and bit 1 the likely form; larger values are
        // invalid.
        return rt < 4 ? bc0[rt] : I::invalid;
    }
    default:
        return I::invalid;
    }
}

// Float operation of format S or D: functs 0x00..0x0F keep their order, 0x20..0x25 are conversions and
// 0x30..0x3F the compares, all laid out alike from `first` (add.s or add.d).
InstrId decode_float(uint32_t funct, InstrId first, bool is_double) {
    // Relies on InstrId listing 35 float operations in a row from `first`, in the same order for S
    // and D. Reordering the enum would silently decode to wrong ids.
    auto from = [first](uint32_t k) { return static_cast<InstrId>(static_cast<uint32_t>(first) + k); };
    if (funct < 0x10) return from(funct);
    // The compares follow 16 plain operations and 3 conversions, hence 19: funct 0x3C gives first
    // + 31.
    if (funct >= 0x30) return from(funct - 0x30 + 19);
    switch (funct) {
    case 0x20:
        // A format has no conversion to itself, so cvt.s exists only for D and cvt.d only for S.
        // Both use position 16 of their own block.
        return is_double ? from(16) : I::invalid; // cvt.s.d
    case 0x21:
        return is_double ? I::invalid : from(16); // cvt.d.s
    case 0x24:
        return from(17); // cvt.w
    case 0x25:
        return from(18); // cvt.l
    default:
        return I::invalid;
    }
}

InstrId decode_cop1(uint32_t word) {
    uint32_t funct = word & 63;
    // This field is either a move or branch selector or the operand format: 0x10 single, 0x11
    // double, 0x14 word, 0x15 long.
    switch ((word >> 21) & 31) {
    case 0x00:
        return I::mfc1;
    case 0x01:
        return I::dmfc1;
    case 0x02:
        return I::cfc1;
    case 0x04:
        return I::mtc1;
    case 0x05:
        return I::dmtc1;
    case 0x06:
        return I::ctc1;
    case 0x08: {
        static constexpr std::array<InstrId, 4> bc1{I::bc1f, I::bc1t, I::bc1fl, I::bc1tl};
        uint32_t rt = (word >> 16) & 31;
        return rt < 4 ? bc1[rt] : I::invalid;
    }
    case 0x10:
        return decode_float(funct, I::add_s, false);
    case 0x11:
        return decode_float(funct, I::add_d, true);
    case 0x14:
        // Integer formats support only the conversions to single and double.
        return funct == 0x20 ? I::cvt_s_w : funct == 0x21 ? I::cvt_d_w : I::invalid;
    case 0x15:
        return funct == 0x20 ? I::cvt_s_l : funct == 0x21 ? I::cvt_d_l : I::invalid;
    default:
        return I::invalid;
    }
}

InstrId decode_cop2(uint32_t word) {
    switch ((word >> 21) & 31) {
    case 0x00:
        return I::mfc2;
    case 0x02:
        return I::cfc2;
    case 0x04:
        return I::mtc2;
    case 0x06:
        return I::ctc2;
    default:
        return I::invalid;
    }
}

InstrId decode_base(uint32_t word) {
    // Indexed by the top six bits: 0x23 is row 4, column 3, lw. The slots of opcodes 0, 1 and 0x10
    // to 0x12 are not read, because the switch below sends those to their own decoders.
    static constexpr std::array<InstrId, 64> by_opcode{
        I::invalid, I::invalid, I::j,       I::jal,     I::beq,     I::bne,     I::blez,    I::bgtz,
        I::addi,    I::addiu,   I::slti,    I::sltiu,   I::andi,    I::ori,     I::xori,    I::lui,
        I::invalid, I::invalid, I::invalid, I::invalid, I::beql,    I::bnel,    I::blezl,   I::bgtzl,
        I::daddi,   I::daddiu,  I::ldl,     I::ldr,     I::invalid, I::invalid, I::invalid, I::invalid,
        I::lb,      I::lh,      I::lwl,     I::lw,      I::lbu,     I::lhu,     I::lwr,     I::lwu,
        I::sb,      I::sh,      I::swl,     I::sw,      I::sdl,     I::sdr,     I::swr,     I::cache,
        I::ll,      I::lwc1,    I::lwc2,    I::pref,    I::lld,     I::ldc1,    I::ldc2,    I::ld,
        I::sc,      I::swc1,    I::swc2,    I::invalid, I::scd,     I::sdc1,    I::sdc2,    I::sd};
    switch (word >> 26) {
    case 0x00:
        return decode_special(word);
    case 0x01:
        return decode_regimm(word);
    case 0x10:
        return decode_cop0(word);
    case 0x11:
        return decode_cop1(word);
    case 0x12:
        return decode_cop2(word);
    default:
        return by_opcode[word >> 26];
    }
}

// Replaces an id with its shorthand when the operands fit and that form is enabled. Code that
// switches on ids then sees the replacement: with pseudo_move on, an addu whose rt is 0 arrives as
// move, not addu.
InstrId apply_pseudo_forms(InstrId id, uint32_t word) {
    uint32_t forms = pseudo_forms();
    uint32_t rs = (word >> 21) & 31;
    uint32_t rt = (word >> 16) & 31;
    switch (id) {
    case I::sll:
        // Compares the whole word, since an sll with a nonzero destination or shift is a real
        // instruction.
        if (word == 0 && (forms & pseudo_nop)) return I::nop;
        break;
    case I::beq:
        // Must precede the beqz test, which also matches beq with both registers zero. With
        // pseudo_b off and pseudo_beqz on, that word becomes beqz.
        if (rs == 0 && rt == 0 && (forms & pseudo_b)) return I::b;
        if (rt == 0 && (forms & pseudo_beqz)) return I::beqz;
        break;
    case I::bne:
        if (rt == 0 && (forms & pseudo_bnez)) return I::bnez;
        break;
    case I::bgezal:
        if (rs == 0 && (forms & pseudo_bal)) return I::bal;
        break;
    case I::or_:
    case I::addu:
    case I::daddu:
        if (rt == 0 && (forms & pseudo_move)) return I::move;
        break;
    case I::nor:
        if (rt == 0 && (forms & pseudo_not)) return I::not_;
        break;
    case I::subu:
        if (rs == 0 && (forms & pseudo_negu)) return I::negu;
        break;
    default:
        break;
    }
    return id;
}

bool has_flag(InstrId id, uint8_t flag) {
    // Looks up the final id, so a pseudo form needs its own flags in the table; without the branch
    // flag on b, branch_target() would return 0 for it.
    return (detail::instr_info(id).flags & flag) != 0;
}

} // namespace

Instruction::Instruction(uint32_t word, uint32_t vram) : word_(word), vram_(vram) {
    InstrId id = decode_base(word);
    // Tested against the real id, before a pseudo form replaces it, since the mask belongs to the
    // encoding. A rejected word keeps its word and address but has the id invalid.
    if (id != InstrId::invalid && (word & detail::instr_info(id).zero_mask) != 0) id = InstrId::invalid;
    id_ = id == InstrId::invalid ? id : apply_pseudo_forms(id, word);
}

bool Instruction::is_branch() const {
    return has_flag(id_, detail::flag_branch);
}
bool Instruction::is_branch_likely() const {
    return has_flag(id_, detail::flag_likely);
}
bool Instruction::is_jump() const {
    return has_flag(id_, detail::flag_jump);
}
bool Instruction::does_link() const {
    return has_flag(id_, detail::flag_link);
}
bool Instruction::writes_rd() const {
    return has_flag(id_, detail::flag_writes_rd);
}
bool Instruction::writes_rt() const {
    return has_flag(id_, detail::flag_writes_rt);
}

uint32_t Instruction::branch_target() const {
    // The top four bits come from the delay slot's address: a j at 0x80000400 with index 0x200
    // goes to 0x80000800.
    if (id_ == InstrId::j || id_ == InstrId::jal) return ((vram_ + 4) & 0xF0000000u) | (instr_index() << 2);
    // Counted from the delay slot, in words. At 0x80000400 an immediate of 0xFFFF is -1, so the
    // target is 0x80000404 - 4, the branch itself; the unsigned cast lets the sum wrap.
    if (is_branch()) return vram_ + 4 + (static_cast<uint32_t>(simm16()) << 2);
    // Zero means no target in the word, as for jr. It is also a possible address, so test the kind
    // of instruction first.
    return 0;
}

std::string_view Instruction::mnemonic() const {
    return detail::instr_info(id_).name;
}

std::string_view instr_id_mnemonic(InstrId id) {
    return detail::instr_info(id).name;
}

} // namespace N64Vexil
