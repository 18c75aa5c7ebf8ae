/*
 * Builds, combines and loads the matrices that carry vertices from model space to clip space.
 */
#include "diag/dump_matrix.h"

#include "diag/dump_guest.h"

namespace zanth::dltrace {

void mat4_identity(Mat4& matrix) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) matrix.m[row][column] = row == column ? 1.0f : 0.0f;
    }
}

void mat4_multiply(Mat4& out, const Mat4& a, const Mat4& b) {
    // Computed aside because `out` may alias an operand whose elements later sums still read.
    Mat4 product;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[row][k] * b.m[k][column];
            product.m[row][column] = sum;
        }
    }
    out = product;
}

void read_fixed_matrix(Mat4& out, const std::uint8_t* rdram, std::uint32_t address) {
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Only the whole part is signed; the fraction adds upwards. So -1.5 is stored as -2 and
        // 0x8000, giving -2 + 0.5.
        const auto whole = static_cast<std::int16_t>(guest_half(rdram, (address + i * 2) & command_address_mask));
        const std::uint16_t fraction = guest_half(rdram, (address + 32 + i * 2) & command_address_mask);
        out.m[i / 4][i % 4] = static_cast<float>(whole) + static_cast<float>(fraction) / 65536.0f;
    }
}

} // namespace zanth::dltrace
