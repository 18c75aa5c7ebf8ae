// Encoders for the few MIPS instructions the translator tests assemble by hand, and a builder of small
// translation contexts from them.
#pragma once

#include "translator/context.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mips {

// Packs the fields of a register instruction, leaving the opcode 0. Nothing is masked, so
// registers and shift amounts must be 0 to 31 and funct below 64. For example addu(2, 4, 5) gives
// 0x00800000 | 0x00050000 | 0x1000 | 0x21 = 0x00851021.
constexpr uint32_t r_type(int rs, int rt, int rd, int sa, int funct) {
    return (uint32_t(rs) << 21) | (uint32_t(rt) << 16) | (uint32_t(rd) << 11) | (uint32_t(sa) << 6) |
           uint32_t(funct);
}
// The immediate is unsigned so that a negative one, cast by the caller, cannot spread its sign
// bits over the register fields.
constexpr uint32_t i_type(int op, int rs, int rt, uint16_t imm) {
    return (uint32_t(op) << 26) | (uint32_t(rs) << 21) | (uint32_t(rt) << 16) | imm;
}
// PC-relative offset field of a branch at `from` to `to`.
constexpr uint16_t offset_to(uint32_t from, uint32_t to) {
    // The distance counts in words from the delay slot. A branch at 0x80000400 to 0x80000410 gets
    // (0x10 - 4) / 4 = 3, and one to itself gets -1, stored as 0xFFFF; the signed shift keeps
    // backward distances negative.
    return static_cast<uint16_t>((static_cast<int32_t>(to - from - 4) >> 2) & 0xFFFF);
}

constexpr uint32_t nop = 0;
// The helpers take their operands in assembler order, destination first, and rearrange them for
// the encoding.
constexpr uint32_t addiu(int rt, int rs, int16_t imm) {
    return i_type(0x09, rs, rt, static_cast<uint16_t>(imm));
}
constexpr uint32_t lui(int rt, uint16_t imm) {
    return i_type(0x0F, 0, rt, imm);
}
constexpr uint32_t lw(int rt, int16_t offset, int base) {
    return i_type(0x23, base, rt, static_cast<uint16_t>(offset));
}
constexpr uint32_t sw(int rt, int16_t offset, int base) {
    return i_type(0x2B, base, rt, static_cast<uint16_t>(offset));
}
constexpr uint32_t addu(int rd, int rs, int rt) {
    return r_type(rs, rt, rd, 0, 0x21);
}
constexpr uint32_t or_(int rd, int rs, int rt) {
    return r_type(rs, rt, rd, 0, 0x25);
}
constexpr uint32_t sll(int rd, int rt, int sa) {
    return r_type(0, rt, rd, sa, 0x00);
}
// The amount is what is shifted beyond 32: sa = 0 shifts by 32.
constexpr uint32_t dsll32(int rd, int rt, int sa) {
    return r_type(0, rt, rd, sa, 0x3C);
}
constexpr uint32_t jr(int rs) {
    return r_type(rs, 0, 0, 0, 0x08);
}
constexpr uint32_t jalr(int rs, int rd = 31) {
    return r_type(rs, 0, rd, 0, 0x09);
}
constexpr uint32_t sync_ = r_type(0, 0, 0, 0, 0x0F);
constexpr uint32_t div(int rs, int rt) {
    return r_type(rs, rt, 0, 0, 0x1A);
}
constexpr uint32_t j(uint32_t target) {
    return (0x02u << 26) | ((target >> 2) & 0x03FFFFFF);
}
// The field holds 26 bits of the word address: jal(0x80000418) becomes 0x0C000106. The processor
// takes the top four address bits from the delay slot's address, so caller and target must share
// the same 256 MB region.
constexpr uint32_t jal(uint32_t target) {
    return (0x03u << 26) | ((target >> 2) & 0x03FFFFFF);
}
// Branches need their own address as well as the target, since the encoded offset is relative.
constexpr uint32_t beq(int rs, int rt, uint32_t from, uint32_t to) {
    return i_type(0x04, rs, rt, offset_to(from, to));
}
constexpr uint32_t bne(int rs, int rt, uint32_t from, uint32_t to) {
    return i_type(0x05, rs, rt, offset_to(from, to));
}
constexpr uint32_t beql(int rs, int rt, uint32_t from, uint32_t to) {
    return i_type(0x14, rs, rt, offset_to(from, to));
}
// Opcode 1 is shared by several branches, and the rt field, here 0x11, selects this one.
constexpr uint32_t bgezal(int rs, uint32_t from, uint32_t to) {
    return i_type(0x01, rs, 0x11, offset_to(from, to));
}
constexpr uint32_t mfc0(int rt, int rd) {
    return 0x40000000u | (uint32_t(rt) << 16) | (uint32_t(rd) << 11);
}
// The constant combines opcode 0x11 (0x44000000) with 2 in the rs field (0x00400000).
constexpr uint32_t cfc1(int rt, int rd) {
    return 0x44400000u | (uint32_t(rt) << 16) | (uint32_t(rd) << 11);
}

// A module of one section at `base` whose code image is the section itself; functions are appended in
// address order and data words may follow them.
class ModuleBuilder {
public:
    // section_functions runs parallel to sections, so the one section gets an empty list here for
    // add to fill.
    explicit ModuleBuilder(uint32_t base = 0x80000400, bool relocatable = false) : base_(base) {
        N64Vexil::Section section;
        section.rom_addr = 0;
        section.ram_addr = base;
        section.relocatable = relocatable;
        section.name = ".text";
        context.sections.push_back(section);
        context.section_functions.emplace_back();
    }

    uint32_t here() const { return base_ + static_cast<uint32_t>(context.rom.size()); }

    // Adds a function made of `words` at the current end of the image; returns its index.
    std::size_t function(std::string name, const std::vector<uint32_t>& words, uint16_t section = 0) {
        N64Vexil::Function f;
        // Address and image offset have to be taken before the loop, because each appended word
        // moves the end of the image.
        f.vram = here();
        f.rom = static_cast<uint32_t>(context.rom.size());
        f.name = std::move(name);
        f.section_index = section;
        for (uint32_t word : words) {
            append(word);
            // The record keeps the four bytes as they lie in the image, not the numeric value. On
            // a little-endian host 0x27BDFFE0 is therefore held as 0xE0FFBD27.
            uint8_t bytes[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
            uint32_t stored = 0;
            std::memcpy(&stored, bytes, 4);
            f.words.push_back(stored);
        }
        return add(std::move(f));
    }

    // A function record without a body (another module's function at `vram`).
    std::size_t external(std::string name, uint32_t vram, uint16_t section) {
        N64Vexil::Function f;
        f.vram = vram;
        f.name = std::move(name);
        f.section_index = section;
        // One zero word stands in for the body. Nothing is appended to the image, so here() does
        // not move.
        f.words.assign(1, 0);
        return add(std::move(f));
    }

    // Data takes up address space like code, so a function added afterwards starts behind it.
    void data(const std::vector<uint32_t>& words) {
        for (uint32_t word : words) append(word);
    }

    // Fixes the section size, so it has to come after the last function or data words. The
    // reference points into the builder, which must outlive its use.
    N64Vexil::Context& finish() {
        context.sections[0].size = static_cast<uint32_t>(context.rom.size());
        return context;
    }

    N64Vexil::Context context;

private:
    void append(uint32_t word) {
        // The image is big-endian, so the highest byte goes first.
        for (int shift = 24; shift >= 0; shift -= 8)
            context.rom.push_back(static_cast<uint8_t>(word >> shift));
    }
    std::size_t add(N64Vexil::Function f) {
        const std::size_t index = context.functions.size();
        // An address maps to a list because several functions, for instance external ones, may
        // share it.
        context.functions_by_vram[f.vram].push_back(index);
        // An external function may name a section this context does not have; it is then found by
        // address but listed in no section.
        if (f.section_index < context.section_functions.size())
            context.section_functions[f.section_index].push_back(index);
        context.functions.push_back(std::move(f));
        return index;
    }

    uint32_t base_;
};

} // namespace mips
