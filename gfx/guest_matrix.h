// The console's 4 x 4 s15.16 matrices as the host's own display-list walks read them from console RAM.
#pragma once

#include <array>
#include <cstdint>

namespace zanth::hfr {

// The 16 elements, row by row (rows multiplied from the left, translation in elements 12 to 14), of
// the matrix at `address` in console RAM (`rdram` stands for physical address 0). The address is
// taken to a word boundary and every halfword read is kept inside the console's 8 MiB, so a matrix
// that starts near the top wraps to the bottom instead of reading past the end.
void read_matrix(const std::uint8_t* rdram, std::uint32_t address, std::array<float, 16>& out);

} // namespace zanth::hfr
