// Relocation streams of the front-end overlays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zanth::firstrun {

// One relocation: type 0 a whole address word, 1 the upper half (R_MIPS_HI16), 2 the
// lower half (R_MIPS_LO16), 3 a 26-bit jump field (R_MIPS_26).
struct Reloc {
    uint32_t type = 0;
    uint32_t offset = 0; // site, from the start of the overlay's code, a multiple of 4
    uint32_t target = 0; // types 1 and 2 only: offset of the address they make up
};

// Reads a stream of big-endian words ended by 0xFFFFFFFF as its last word, appending
// to relocs. Every site must lie inside code_size bytes.
bool read_reloc_stream(const uint8_t* data, size_t length, uint32_t code_size, std::vector<Reloc>& relocs,
                       std::string& error);

} // namespace zanth::firstrun
