/*
 * Each Assembler method packs its operands into two 32-bit words and hands them to raw, which
 * stores them at the cursor and moves it on by 8 bytes, so a list is laid down in call order. The
 * cursor does not wrap, so the start needs enough room after it. write_matrix and word reach the
 * same memory without touching the cursor.
 */
#include "tests/gfx/kit/display_list_kit.h"

#include "runtime/guest_memory.h"

#include <cmath>

namespace dl_kit {

namespace {

constexpr std::uint32_t kseg0 = 0x8000'0000u;
constexpr std::uint32_t halfword_mask = 0x7F'FFFEu;

// The shift field holds 32 - shift - length and the length field length - 1: opcode 0xE2 with
// shift 3 and length 29 gives 0xE200001C. length must be at least 1.
std::uint32_t othermode(std::uint32_t opcode, std::uint32_t shift, std::uint32_t length) {
    return opcode << 24 | ((32 - shift - length) & 0xFF) << 8 | ((length - 1) & 0xFF);
}

} // namespace

Assembler& Assembler::raw(std::uint32_t w0, std::uint32_t w1) {
    vexil::guest::write_u32(rdram_, kseg0 | here_, w0);
    vexil::guest::write_u32(rdram_, kseg0 | (here_ + 4), w1);
    here_ += 8;
    return *this;
}

// The low field carries the end of the vertex range, not its start: 3 vertices from slot 0 give
// 0x01003006.
Assembler& Assembler::vtx(std::uint32_t count, std::uint32_t address, std::uint32_t first) {
    return raw(0x01u << 24 | (count & 0xFF) << 12 | ((first + count) & 0x7F) << 1, address);
}

Assembler& Assembler::tri1(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2) {
    return raw(0x05u << 24 | (v0 * 2) << 16 | (v1 * 2) << 8 | v2 * 2, 0);
}

Assembler& Assembler::tri2() {
    return raw(0x06u << 24 | 0 << 16 | 2 << 8 | 4, 0 << 16 | 4 << 8 | 6);
}

Assembler& Assembler::quad() {
    return raw(0x07u << 24 | 0 << 16 | 2 << 8 | 4, 0 << 16 | 4 << 8 | 6);
}

Assembler& Assembler::mtx(std::uint32_t address, std::uint8_t params) {
    // Length (64 - 1) / 8 in bits 19..23; the push bit travels inverted.
    return raw(0xDAu << 24 | 7u << 19 | static_cast<std::uint32_t>(params ^ mtx_push), address);
}

Assembler& Assembler::call(std::uint32_t target) {
    return raw(0xDEu << 24, target);
}

Assembler& Assembler::branch(std::uint32_t target) {
    return raw(0xDEu << 24 | 1u << 16, target);
}

Assembler& Assembler::end() {
    return raw(0xDFu << 24, 0);
}

Assembler& Assembler::moveword(std::uint32_t index, std::uint32_t offset, std::uint32_t data) {
    return raw(0xDBu << 24 | (index & 0xFF) << 16 | (offset & 0xFFFF), data);
}

// The first word carries the bits to keep, so clear = 0 gives 0xD9FFFFFF and the command only sets
// bits.
Assembler& Assembler::geometry_mode(std::uint32_t clear, std::uint32_t set) {
    return raw(0xD9u << 24 | (~clear & 0xFF'FFFF), set);
}

Assembler& Assembler::othermode_l(std::uint32_t shift, std::uint32_t length, std::uint32_t data) {
    return raw(othermode(0xE2, shift, length), data);
}

Assembler& Assembler::othermode_h(std::uint32_t shift, std::uint32_t length, std::uint32_t data) {
    return raw(othermode(0xE3, shift, length), data);
}

Assembler& Assembler::combine(std::uint32_t w0, std::uint32_t w1) {
    return raw(0xFCu << 24 | (w0 & 0xFF'FFFF), w1);
}

Assembler& Assembler::load_sync() {
    return raw(0xE6u << 24, 0);
}

Assembler& Assembler::pipe_sync() {
    return raw(0xE7u << 24, 0);
}

Assembler& Assembler::tile_sync() {
    return raw(0xE8u << 24, 0);
}

Assembler& Assembler::full_sync() {
    return raw(0xE9u << 24, 0);
}

void write_matrix(std::uint8_t* rdram, std::uint32_t address, const std::array<float, 16>& m) {
    for (std::uint32_t k = 0; k < 16; ++k) {
        // 1.5 becomes 0x00018000, split into 1 and 0x8000; -0.5 becomes 0xFFFF8000, so the integer
        // half is the floor and the fraction counts up from it. Elements must fit a signed 16-bit
        // integer part.
        const auto fixed = static_cast<std::int32_t>(std::floor(static_cast<double>(m[k]) * 65536.0 + 0.5));
        const auto bits = static_cast<std::uint32_t>(fixed);
        // Each halfword is masked on its own, so a matrix at 0x7FFFF0 puts 8 halves at the top and
        // goes on at address 0.
        vexil::guest::write_u16(rdram, kseg0 | ((address + 2 * k) & halfword_mask),
                                static_cast<std::uint16_t>(bits >> 16));
        vexil::guest::write_u16(rdram, kseg0 | ((address + 32 + 2 * k) & halfword_mask),
                                static_cast<std::uint16_t>(bits));
    }
}

std::array<float, 16> translation(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t address) {
    return vexil::guest::read_u32(rdram, kseg0 | address);
}

} // namespace dl_kit
