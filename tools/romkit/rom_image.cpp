/*
 * Lays out a ROM image in memory from a boot segment and a main image, and converts it to two
 * other byte orders. assemble_rom first validates the spec, because the writes after that rely on
 * its bounds, then fills in the header, boot segment, chunk table, packed chunks and pattern
 * block. Packing is left to a function the caller supplies. The converters work on copies of a
 * big-endian image.
 */
#include "tools/romkit/rom_image.h"

#include "resources/demo/include/demo/rom_pattern.h"

#include <algorithm>
#include <cstdio>

namespace zanth::romkit {
namespace {

constexpr size_t kHeaderNameSize = 20;

// Overwrites four existing bytes, most significant first; the vector must already reach at + 4.
void put_be32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v >> 24);
    out[at + 1] = static_cast<uint8_t>(v >> 16);
    out[at + 2] = static_cast<uint8_t>(v >> 8);
    out[at + 3] = static_cast<uint8_t>(v);
}

std::string hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    return buf;
}

// The order of the tests matters: main_rom is known to be at least kBootRom before the boot size
// is compared with their unsigned difference, which would otherwise wrap. The chunk table must
// start at least 4 bytes after main_rom, leaving room for the size word there.
bool check_spec(const RomSpec& s, std::string& error) {
    if (s.header_name.empty() || s.header_name.size() > kHeaderNameSize) {
        error = "the header name must have 1 to 20 characters";
        return false;
    }
    if (s.game_code.size() != 4) {
        error = "the game code must have exactly 4 characters";
        return false;
    }
    if (s.main_rom < kBootRom || s.chunk_table < s.main_rom + 4 || s.chunk_table % 4 != 0) {
        error = "the chunk table must follow the main image's ROM offset on a word boundary";
        return false;
    }
    if (s.boot.size() > s.main_rom - kBootRom) {
        error = "the boot segment (" + hex(s.boot.size()) + " bytes) does not fit below the main image at " +
                hex(s.main_rom);
        return false;
    }
    if (s.main.size() != s.main_size || s.main_size == 0) {
        error = "the main image has " + hex(s.main.size()) + " bytes, the layout wants " + hex(s.main_size);
        return false;
    }
    // Rounds up, so a single byte beyond a full span costs another chunk.
    if ((s.main_size + kChunkSpan - 1) / kChunkSpan > kMaxChunks) {
        error = "the main image needs more than 64 chunks";
        return false;
    }
    if (s.rom_size < DEMO_PATTERN_ROM + DEMO_PATTERN_SIZE || s.rom_size % 4 != 0) {
        error = "the ROM size must be a multiple of 4 and hold the known-bytes block";
        return false;
    }
    return true;
}

void write_header(const RomSpec& s, std::vector<uint8_t>& rom) {
    put_be32(rom, 0x00, 0x80371240); // PI domain 1 timing: what identifies a big-endian image
    put_be32(rom, 0x04, 0x0000000F); // clock rate
    put_be32(rom, 0x08, s.boot_entry);
    put_be32(rom, 0x0C, 0x0000144B); // release
    // 0x10 and 0x14 hold the boot checksums; without a console boot loader of
    // its own the image cannot start on a console anyway, so they stay zero.
    std::fill(rom.begin() + 0x20, rom.begin() + 0x20 + kHeaderNameSize, ' ');
    // The field was filled with spaces just before, so a short name is padded: "DEMO" fills 0x20
    // to 0x23 and spaces run on to 0x33.
    std::copy(s.header_name.begin(), s.header_name.end(), rom.begin() + 0x20);
    std::copy(s.game_code.begin(), s.game_code.end(), rom.begin() + 0x3B);
    rom[0x3F] = s.revision;
}

} // namespace

bool assemble_rom(const RomSpec& s, const Packer& pack, std::vector<uint8_t>& rom, std::string& error) {
    if (!check_spec(s, error)) return false;
    // Padding goes in first and later writes cover parts of it, so the gaps between chunks and the
    // space after them keep the pad byte.
    rom.assign(s.rom_size, kPadByte);
    std::fill(rom.begin(), rom.begin() + s.main_rom, 0);
    write_header(s, rom);
    std::copy(s.boot.begin(), s.boot.end(), rom.begin() + kBootRom);

    const uint32_t count = (s.main_size + kChunkSpan - 1) / kChunkSpan;
    std::fill(rom.begin() + s.main_rom, rom.begin() + s.chunk_table, 0);
    put_be32(rom, s.main_rom, s.main_size);
    put_be32(rom, s.chunk_table, count);

    // The first chunk may start only after the count word and one 4-byte offset per chunk. The
    // 64-bit sum leaves room for the limit test in the loop.
    uint64_t at = s.chunk_table + 4 + 4ull * count;
    for (uint32_t i = 0; i < count; i++) {
        // Adding 15 and clearing the low four bits rounds up: 0x1234 becomes 0x1240, while 0x1240
        // stays.
        at = (at + 15) & ~uint64_t{15}; // word-aligned for the boot's PIO copy; 16 for tidiness
        const size_t begin = size_t{i} * kChunkSpan;
        const size_t length = std::min<size_t>(kChunkSpan, s.main.size() - begin);
        // Chunks alternate between the two methods: even indexes use 1, odd ones 2. The last chunk
        // may be shorter than the span.
        const std::vector<uint8_t> chunk =
            pack(std::span<const uint8_t>(s.main).subspan(begin, length), i % 2 == 0 ? 1 : 2);
        // Tested before the copy; check_spec has made sure that the image reaches past this block,
        // so a chunk that passes also fits in the ROM.
        if (at + chunk.size() > DEMO_PATTERN_ROM) {
            error = "the packed chunks reach the known-bytes block at " + hex(DEMO_PATTERN_ROM);
            return false;
        }
        // Offsets count from the start of the chunk table, not from the start of the ROM.
        put_be32(rom, s.chunk_table + 4 + 4 * i, static_cast<uint32_t>(at - s.chunk_table));
        std::copy(chunk.begin(), chunk.end(), rom.begin() + static_cast<ptrdiff_t>(at));
        at += chunk.size();
    }

    for (uint32_t i = 0; i < DEMO_PATTERN_SIZE / 4; i++)
        put_be32(rom, DEMO_PATTERN_ROM + 4 * i, demo_pattern_word(i));
    return true;
}

std::vector<uint8_t> to_v64(std::span<const uint8_t> z64) {
    std::vector<uint8_t> out(z64.begin(), z64.end());
    // Swaps the bytes of each 16-bit unit, so 80 37 12 40 becomes 37 80 40 12. An odd last byte
    // would stay in place.
    for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    return out;
}

std::vector<uint8_t> to_n64(std::span<const uint8_t> z64) {
    std::vector<uint8_t> out(z64.begin(), z64.end());
    // Reverses each 32-bit word, so 80 37 12 40 becomes 40 12 37 80. Assembled images are a
    // multiple of 4 long, so they leave no remainder.
    for (size_t i = 0; i + 3 < out.size(); i += 4) {
        std::swap(out[i], out[i + 3]);
        std::swap(out[i + 1], out[i + 2]);
    }
    return out;
}

} // namespace zanth::romkit
