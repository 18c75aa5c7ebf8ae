// The parts of a MIPS relocatable object (32-bit, big-endian ELF, as the cross compiler's -c writes
// it) that a mod is made from: its sections, symbols and REL relocations.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mod_pack {

struct ElfSection {
    std::string name;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t link = 0;
    std::uint32_t info = 0;
    std::uint32_t alignment = 0;
    std::uint32_t entry_size = 0;
};

struct ElfSymbol {
    std::string name;
    std::uint32_t value = 0;
    std::uint32_t size = 0;
    std::uint8_t type = 0; // STT_*
    std::uint16_t section = 0; // 0: undefined
};

struct ElfRelocation {
    std::uint32_t offset = 0; // in the section it changes
    std::uint32_t symbol = 0;
    std::uint8_t type = 0; // R_MIPS_*
};

inline constexpr std::uint32_t sht_progbits = 1;
inline constexpr std::uint32_t sht_symtab = 2;
inline constexpr std::uint32_t sht_rel = 9;
inline constexpr std::uint32_t sht_nobits = 8;
inline constexpr std::uint32_t shf_alloc = 2;
inline constexpr std::uint8_t stt_func = 2;

class ElfObject {
public:
    // Empty, with `error` set, when the bytes are not such an object or any table lies outside them.
    static bool parse(std::span<const std::uint8_t> bytes, ElfObject& out, std::string& error);

    const std::vector<ElfSection>& sections() const { return sections_; }
    const std::vector<ElfSymbol>& symbols() const { return symbols_; }
    // The REL relocations that change section `index`, in file order.
    std::vector<ElfRelocation> relocations_of(std::size_t index) const;
    // The section's bytes (none for a section without file contents).
    std::span<const std::uint8_t> contents(std::size_t index) const;

private:
    std::span<const std::uint8_t> bytes_;
    std::vector<ElfSection> sections_;
    std::vector<ElfSymbol> symbols_;
};

} // namespace mod_pack
