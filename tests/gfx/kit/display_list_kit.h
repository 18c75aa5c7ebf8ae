// Display lists for the host's own display-list walks, written straight into console RAM: an F3DEX2
// assembler and a writer of the console's s15.16 matrices. Addresses are console physical addresses;
// `rdram` stands for physical address 0 (guest 0x80000000), as the walks take it.
#pragma once

#include <array>
#include <cstdint>

namespace dl_kit {

// Matrix parameters of G_MTX.
enum : std::uint8_t { mtx_push = 1, mtx_load = 2, mtx_projection = 4 };

class Assembler {
public:
    Assembler(std::uint8_t* rdram, std::uint32_t start) : rdram_(rdram), start_(start), here_(start) {}

    std::uint32_t start() const { return start_; }
    // Where the next command goes.
    std::uint32_t here() const { return here_; }

    Assembler& raw(std::uint32_t w0, std::uint32_t w1);
    Assembler& vtx(std::uint32_t count, std::uint32_t address, std::uint32_t first = 0);
    Assembler& tri1(std::uint32_t v0 = 0, std::uint32_t v1 = 1, std::uint32_t v2 = 2);
    Assembler& tri2();
    Assembler& quad();
    Assembler& mtx(std::uint32_t address, std::uint8_t params);
    Assembler& modelview(std::uint32_t address) { return mtx(address, mtx_load); }
    Assembler& projection(std::uint32_t address) { return mtx(address, mtx_load | mtx_projection); }
    Assembler& call(std::uint32_t target);
    Assembler& branch(std::uint32_t target);
    Assembler& end();
    Assembler& moveword(std::uint32_t index, std::uint32_t offset, std::uint32_t data);
    Assembler& segment(std::uint32_t number, std::uint32_t base) { return moveword(6, number * 4, base); }
    Assembler& geometry_mode(std::uint32_t clear, std::uint32_t set);
    Assembler& othermode_l(std::uint32_t shift, std::uint32_t length, std::uint32_t data);
    Assembler& othermode_h(std::uint32_t shift, std::uint32_t length, std::uint32_t data);
    Assembler& combine(std::uint32_t w0, std::uint32_t w1);
    Assembler& load_sync();
    Assembler& pipe_sync();
    Assembler& tile_sync();
    Assembler& full_sync();

private:
    std::uint8_t* rdram_;
    std::uint32_t start_;
    std::uint32_t here_;
};

// Writes `m` (row by row) at `address` as the console keeps a matrix: the 16 integer halves, then the
// 16 fraction halves, each element rounded to the nearest 1/65536. A matrix that starts near the top of
// the 8 MiB wraps to the bottom, as the walks read it.
void write_matrix(std::uint8_t* rdram, std::uint32_t address, const std::array<float, 16>& m);

// A matrix that only moves by (x, y, z).
std::array<float, 16> translation(float x, float y, float z);

// The console word at `address`.
std::uint32_t word(const std::uint8_t* rdram, std::uint32_t address);

} // namespace dl_kit
