// A fake RDRAM and a small assembler of F3DEX2 display lists for the tracer's tests: commands, vertices,
// fixed-point matrices and texels written where a test wants them, in the host's word order.
#pragma once

#include "diag/dump_matrix.h"
#include "runtime/guest_memory.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace dltrace_test {

// 8 MiB of guest memory; addresses are physical.
class FakeRdram {
public:
    // The memory starts as zeros, so whatever a test does not write reads as 0.
    FakeRdram() : bytes_(0x800000) {}
    // The vector never changes its size, so this pointer stays valid as long as the object lives.
    std::uint8_t* base() { return bytes_.data(); }

    void word(std::uint32_t address, std::uint32_t value) {
        // The helpers take addresses in the console's 0x80000000 range, so the bit is added to the
        // physical address here. They also see to the host's word order, so tests should write
        // through them and not through base().
        vexil::guest::write_u32(base(), 0x80000000u | address, value);
    }
    void half(std::uint32_t address, std::uint16_t value) {
        vexil::guest::write_u16(base(), 0x80000000u | address, value);
    }
    void byte(std::uint32_t address, std::uint8_t value) {
        vexil::guest::write_u8(base(), 0x80000000u | address, value);
    }
    // A vertex of 16 bytes: position, texture coordinates (10.5) and colour.
    void vertex(std::uint32_t address, std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t s = 0,
                std::int16_t t = 0, std::uint8_t r = 255, std::uint8_t g = 255, std::uint8_t b = 255) {
        half(address, static_cast<std::uint16_t>(x));
        half(address + 2, static_cast<std::uint16_t>(y));
        half(address + 4, static_cast<std::uint16_t>(z));
        // Bytes 6 and 7 are skipped and keep what the memory held. Alpha, the last byte, is always
        // 255.
        half(address + 8, static_cast<std::uint16_t>(s));
        half(address + 10, static_cast<std::uint16_t>(t));
        byte(address + 12, r);
        byte(address + 13, g);
        byte(address + 14, b);
        byte(address + 15, 255);
    }
    // The console's fixed-point form of a matrix.
    void matrix(std::uint32_t address, const zanth::dltrace::Mat4& m) {
        for (std::uint32_t i = 0; i < 16; ++i) {
            const double value = m.m[i / 4][i % 4];
            // In 16.16 fixed point the whole parts fill the first 32 bytes and the fractions the
            // last 32. Rounding down keeps the fraction positive: -1.5 becomes 0xFFFE8000, stored
            // as 0xFFFE (-2) and 0x8000 (+0.5). Values must lie from -32768 to just below 32768.
            const auto fixed = static_cast<std::int32_t>(std::floor(value * 65536.0));
            half(address + i * 2, static_cast<std::uint16_t>(fixed >> 16));
            half(address + 32 + i * 2, static_cast<std::uint16_t>(fixed & 0xFFFF));
        }
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// Writes commands one after the other from an address.
class ListWriter {
public:
    // Only a reference is kept, so the memory must outlive the writer.
    ListWriter(FakeRdram& rdram, std::uint32_t address) : rdram_(rdram), at_(address) {}
    // The address of the next command, which another list can use as the target of a call or
    // branch.
    std::uint32_t here() const { return at_; }

    ListWriter& cmd(std::uint32_t w0, std::uint32_t w1) {
        rdram_.word(at_, w0);
        rdram_.word(at_ + 4, w1);
        // A command is 8 bytes. Returning the writer lets calls be chained in list order.
        at_ += 8;
        return *this;
    }
    ListWriter& vtx(std::uint32_t count, std::uint32_t first, std::uint32_t address) {
        // The command holds the index after the last vertex, not the first one: 3 vertices from
        // index 0 give 0x01003006.
        return cmd(0x01000000u | count << 12 | ((first + count) & 0x7F) << 1, address);
    }
    ListWriter& tri1(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        // Indices are stored doubled, so the triangle 0, 1, 2 becomes 0x05000204.
        return cmd(0x05000000u | (a * 2) << 16 | (b * 2) << 8 | c * 2, 0);
    }
    // The flags go into the word unchanged, so the caller passes them as the command encodes them.
    ListWriter& mtx(std::uint32_t flags, std::uint32_t address) { return cmd(0xDA380000u | flags, address); }
    ListWriter& call(std::uint32_t address) { return cmd(0xDE000000u, address); }
    // Unlike call, a branch saves no return address, so the end of the target list also ends the
    // list that branched.
    ListWriter& branch(std::uint32_t address) { return cmd(0xDE010000u, address); }
    ListWriter& end() { return cmd(0xDF000000u, 0); }
    // Segments are addressed by byte offset in a table of 4-byte entries, hence the factor of 4.
    ListWriter& segment(std::uint32_t index, std::uint32_t base) { return cmd(0xDB060000u | index * 4, base); }
    // The low 24 bits are the mask of modes to keep. All of them are set, so this only turns modes
    // on and clears none.
    ListWriter& geometry(std::uint32_t set) { return cmd(0xD9FFFFFFu, set); }
    ListWriter& texture(std::uint32_t tile, bool on) { return cmd(0xD7000000u | tile << 8 | (on ? 1u : 0u), 0xFFFFFFFFu); }
    ListWriter& othermode_h(std::uint32_t word) { return cmd(0xEF000000u | (word & 0xFFFFFF), 0); }
    ListWriter& cimg(std::uint32_t size, std::uint32_t width, std::uint32_t address) {
        // The width is stored less one, so it must be at least 1: a 0 would wrap around and
        // overwrite the opcode.
        return cmd(0xFF000000u | size << 19 | (width - 1), address);
    }
    ListWriter& timg(std::uint32_t format, std::uint32_t size, std::uint32_t width, std::uint32_t address) {
        return cmd(0xFD000000u | format << 21 | size << 19 | (width - 1), address);
    }
    ListWriter& settile(std::uint32_t tile, std::uint32_t format, std::uint32_t size, std::uint32_t line,
                        std::uint32_t tmem, std::uint32_t palette = 0) {
        return cmd(0xF5000000u | format << 21 | size << 19 | line << 9 | tmem, tile << 24 | palette << 20);
    }
    ListWriter& loadblock(std::uint32_t tile, std::uint32_t texels, std::uint32_t dxt) {
        // The last texel is stored, not the count, so at least one is needed.
        return cmd(0xF3000000u, tile << 24 | (texels - 1) << 12 | dxt);
    }
    ListWriter& loadtlut(std::uint32_t tile, std::uint32_t entries) {
        // The last entry goes into a 10.2 field at bit 12, and the two fraction bits make the
        // shift 14: 16 entries give 15 << 14 = 0x3C000.
        return cmd(0xF0000000u, tile << 24 | (entries - 1) << 14);
    }
    // Texels (not 10.2) of the lower-right corner.
    ListWriter& tilesize(std::uint32_t tile, std::uint32_t width, std::uint32_t height) {
        // The corner is the last texel in 10.2 form: a width of 32 is stored as 31 * 4 = 124.
        return cmd(0xF2000000u, tile << 24 | ((width - 1) * 4) << 12 | (height - 1) * 4);
    }
    // Corners in 10.2 fixed point, s and t in 10.5, dsdx and dtdy in 5.10.
    ListWriter& texrect(std::uint32_t tile, std::uint32_t ulx, std::uint32_t uly, std::uint32_t lrx,
                        std::uint32_t lry, std::uint32_t st, std::uint32_t steps) {
        // One rectangle takes three commands, 24 bytes in all. The lower-right corner comes first,
        // the tile and upper-left corner second, and the two commands after it carry the texture
        // start and steps, so they must follow directly.
        cmd(0xE4000000u | lrx << 12 | lry, tile << 24 | ulx << 12 | uly);
        cmd(0xE1000000u, st);
        return cmd(0xF1000000u, steps);
    }
    // The colour is a raw 32-bit pattern. A 16-bit target takes two pixels from it, so a plain
    // colour needs the same value in both halves.
    ListWriter& fillcolor(std::uint32_t colour) { return cmd(0xF7000000u, colour); }
    // Whole pixels, both corners inclusive.
    ListWriter& fillrect(std::uint32_t ulx, std::uint32_t uly, std::uint32_t lrx, std::uint32_t lry) {
        // The shifts of 14 and 2 are the field positions 12 and 0 plus two fraction bits. A
        // lower-right corner of 319, 239 gives 0xF64FC3BC.
        return cmd(0xF6000000u | lrx << 14 | lry << 2, ulx << 14 | uly << 2);
    }

private:
    FakeRdram& rdram_;
    std::uint32_t at_;
};

} // namespace dltrace_test
