// A linked MIPS program as the sample compiler leaves it (32-bit ELF, big-endian, linked with -q so that
// its relocations stay in the file): the loadable sections, the symbols and the relocations of the
// loadable sections, with the address each relocation resolves to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace live_test {

struct ElfSection {
    std::string name;
    uint32_t type = 0, flags = 0, address = 0, offset = 0, size = 0, link = 0, info = 0;
    bool loadable() const {
        return (flags & 2) != 0 && (type == 1 || type == 8);
    } // SHF_ALLOC; PROGBITS, NOBITS
    bool zero_filled() const { return type == 8; }
};

struct ElfSymbol {
    std::string name;
    uint32_t value = 0, size = 0;
    uint8_t type = 0; // 2: a function
    uint16_t section = 0;
};

struct ElfRelocation {
    uint32_t address = 0; // of the patched word
    uint8_t type = 0;     // R_MIPS_32 2, R_MIPS_26 4, R_MIPS_HI16 5, R_MIPS_LO16 6
    uint32_t target = 0;  // the address the relocation resolves to
};

struct MipsElf {
    std::vector<ElfSection> sections;
    std::vector<ElfSymbol> symbols;
    std::vector<ElfRelocation> relocations; // of loadable sections, in the order of their tables
    std::vector<uint8_t> bytes;

    // The big-endian word at a loaded address.
    uint32_t word_at(uint32_t address) const;
};

// Reads `path`; nothing, with the reason in `error`, for a file that is not such a program or holds a
// relocation type other than the four above.
std::optional<MipsElf> read_mips_elf(const std::filesystem::path& path, std::string& error);

} // namespace live_test
