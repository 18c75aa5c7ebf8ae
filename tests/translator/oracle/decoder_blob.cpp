// Writes a big-endian blob of VR4300 instruction words covering every primary opcode and every SPECIAL,
// REGIMM, COP0, COP1 and COP2 encoding, with random register, shift and immediate fields (a fixed seed,
// so every build makes the same blob). The decoder test compares our decoding of it with objdump's.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Random {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 32);
    }
    // A 5-bit field, zero more often than not so that must-be-zero fields are often satisfied.
    uint32_t field() { return (next() & 7) < 3 ? next() & 31 : 0; }
};

uint32_t random_fields(Random& r) {
    uint32_t word = (r.field() << 21) | (r.field() << 16) | (r.field() << 11) | (r.field() << 6);
    return word | ((r.next() & 3) == 0 ? r.next() & 63 : 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    Random r;
    std::vector<uint32_t> words{0x00000000, 0x10000003, 0x1080FFFD, 0x14800003, 0x04110003, 0x00A02025,
                                0x00A0202D, 0x00A02021, 0x00A02027, 0x00051023, 0x03E00008, 0x0080F809,
                                0x0C000400, 0x08000400, 0x46000000, 0x00A4202D, 0x04910003};
    auto add = [&](uint32_t fixed, uint32_t fixed_mask, int count, bool random_low) {
        for (int k = 0; k < count; ++k) {
            uint32_t word = random_fields(r);
            if (random_low && (r.next() & 1)) word = (word & 0xFFFF0000u) | (r.next() & 0xFFFF);
            words.push_back((word & ~fixed_mask) | fixed);
        }
    };
    for (uint32_t op = 2; op < 64; ++op) {
        if (op < 0x10 || op > 0x12) add(op << 26, 0xFC000000u, 8, true);
    }
    for (uint32_t funct = 0; funct < 64; ++funct) add(funct, 0xFC00003Fu, 12, false);
    for (uint32_t rt = 0; rt < 32; ++rt) add((1u << 26) | (rt << 16), 0xFC1F0000u, 6, true);
    for (uint32_t cop = 0x10; cop <= 0x12; ++cop) {
        for (uint32_t rs = 0; rs < 32; ++rs) add((cop << 26) | (rs << 21), 0xFFE00000u, 8, rs == 8);
    }
    for (uint32_t funct = 0; funct < 64; ++funct)
        add((0x10u << 26) | (0x10u << 21) | funct, 0xFFE0003Fu, 6, false);
    for (uint32_t rt = 0; rt < 32; ++rt) {
        add((0x10u << 26) | (0x08u << 21) | (rt << 16), 0xFFFF0000u, 2, true);
        add((0x11u << 26) | (0x08u << 21) | (rt << 16), 0xFFFF0000u, 2, true);
    }
    for (uint32_t fmt : {0x10u, 0x11u, 0x14u, 0x15u}) {
        for (uint32_t funct = 0; funct < 64; ++funct)
            add((0x11u << 26) | (fmt << 21) | funct, 0xFFE0003Fu, 6, false);
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 1;
    for (uint32_t word : words) {
        unsigned char bytes[4] = {static_cast<unsigned char>(word >> 24),
                                  static_cast<unsigned char>(word >> 16),
                                  static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word)};
        std::fwrite(bytes, 1, 4, out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
