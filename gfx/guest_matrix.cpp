/*
 * Turns a fixed-point matrix in console RAM into floats, one halfword pair at a time.
 */
#include "gfx/guest_matrix.h"

#include "runtime/guest_memory.h"

namespace zanth::hfr {

namespace {

constexpr std::uint32_t console_kseg0 = 0x8000'0000u;
// Clears bit 0 and wraps at 8 MiB: offset 0x800000 reads offset 0.
constexpr std::uint32_t halfword_mask = 0x7F'FFFEu;

std::uint16_t console_halfword(const std::uint8_t* rdram, std::uint32_t address) {
    return vexil::guest::read_u16(rdram, console_kseg0 | (address & halfword_mask));
}

} // namespace

void read_matrix(const std::uint8_t* rdram, std::uint32_t address, std::array<float, 16>& out) {
    const std::uint32_t start = address & 0x7F'FFFCu;
    for (std::uint32_t k = 0; k < 16; ++k) {
        const std::uint32_t whole = console_halfword(rdram, start + 2 * k);
        // The whole parts fill the first 32 bytes and the fractions the next 32: 0x0001 with
        // 0x8000 gives 0x00018000, or 1.5.
        const std::uint32_t fraction = console_halfword(rdram, start + 32 + 2 * k);
        const auto fixed = static_cast<std::int32_t>((whole << 16) | fraction);
        out[k] = static_cast<float>(fixed) * (1.0f / 65536.0f);
    }
}

} // namespace zanth::hfr
