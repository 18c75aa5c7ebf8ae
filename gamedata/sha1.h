// SHA-1 (FIPS 180-4), used to name ROM dumps the way players and dump lists know them.
#pragma once

#include <cstdint>
#include <span>

namespace zanth {

struct Sha1State {
    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
};

// The compression function: folds one 64-byte block into the state.
void sha1_block(Sha1State& state, const uint8_t* block);

// Writes the digest of `data` as 40 lower-case hex digits and a NUL into `out`.
void sha1_hex(std::span<const uint8_t> data, char (&out)[41]);

} // namespace zanth
