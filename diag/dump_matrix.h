// Matrices of the dump renderer: 4 x 4 floats applied to row vectors (a point p becomes p x M), and
// the console's fixed-point matrices read from guest memory.
#pragma once

#include <cstdint>

namespace zanth::dltrace {

struct Mat4 {
    float m[4][4];
};

void mat4_identity(Mat4& matrix);
// out = a x b; `out` may be either operand.
void mat4_multiply(Mat4& out, const Mat4& a, const Mat4& b);
// The 64-byte fixed-point matrix at the physical address: 16 signed integer halves, then 16 unsigned
// fraction halves, both in row order.
void read_fixed_matrix(Mat4& out, const std::uint8_t* rdram, std::uint32_t address);

} // namespace zanth::dltrace
