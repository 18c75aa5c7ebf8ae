// The geometry processor's matrices in signed 16.16 fixed point, and the patching of single elements
// that the console's matrix-modifying commands do.
//
// A console matrix is 64 bytes: 16 signed 16-bit integer halves, then 16 unsigned 16-bit fraction
// halves, each block row-major. Guest memory keeps them as host-order 32-bit words, so the halfword of
// logical index i lies at index i XOR 1 within its block. Float matrices are 16 floats, row-major.
#pragma once

#include <cstdint>

namespace Lumara {

// ((integerHalf << 16) | fractionHalf) / 65536.
float fixedToFloat(int16_t integerHalf, uint16_t fractionHalf);

// One element of a console matrix (64 bytes as guest memory holds them).
float fixedMatrixElement(const uint8_t* matrix, uint32_t row, uint32_t column);

// The whole console matrix as 16 floats: out[row * 4 + column].
void fixedMatrixToFloat(const uint8_t* matrix, float* out);

// Replaces the integer half of floatMatrix[row * 4 + column], keeping its fraction; stores and
// returns the new element.
float setMatrixInteger(float* floatMatrix, uint32_t row, uint32_t column, uint16_t integerHalf);

// Replaces the fraction half, keeping the integer half; stores and returns the new element.
float setMatrixFraction(float* floatMatrix, uint32_t row, uint32_t column, uint16_t fractionHalf);

} // namespace Lumara
