/*
 * Reads a whole ELF file into memory and turns it into sections, symbols and relocations whose
 * targets are already worked out. read_mips_elf decodes the tables in the order in which they
 * depend on each other: section headers, section names, symbols, raw relocation entries. It then
 * hands the raw entries to resolve, which reads the patched words back through MipsElf::word_at.
 * Offsets taken from the file go through bounds-checked access that throws std::out_of_range, and
 * read_mips_elf turns that exception into its error text.
 */
#include "mips_elf.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace live_test {

namespace {

constexpr uint32_t sht_symtab = 2, sht_rela = 4, sht_rel = 9;
constexpr uint8_t r_mips_32 = 2, r_mips_26 = 4, r_mips_hi16 = 5, r_mips_lo16 = 6;

// Big-endian access by file offset. It keeps only a reference, so the byte vector must outlive it,
// and a read past the end throws std::out_of_range.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint32_t u32(std::size_t at) const {
        // Each byte is widened to uint32_t before its shift, since a byte of 0x80 or more moved up
        // by 24 would not fit the int it is otherwise promoted to.
        return (uint32_t{bytes_.at(at)} << 24) | (uint32_t{bytes_.at(at + 1)} << 16) |
               (uint32_t{bytes_.at(at + 2)} << 8) | bytes_.at(at + 3);
    }
    uint16_t u16(std::size_t at) const {
        return static_cast<uint16_t>((bytes_.at(at) << 8) | bytes_.at(at + 1));
    }
    std::string text(std::size_t at) const {
        std::string result;
        for (std::size_t i = at; bytes_.at(i) != 0; ++i) result.push_back(static_cast<char>(bytes_[i]));
        return result;
    }

private:
    const std::vector<uint8_t>& bytes_;
};

int32_t sign_extend_16(uint32_t value) {
    return static_cast<int16_t>(value & 0xFFFF);
}

struct RawRelocation {
    uint32_t address;
    uint8_t type;
    uint32_t symbol;
    std::optional<int32_t> addend; // RELA only
};

// The address each relocation resolves to, read back from the linked words. A REL high half takes its
// low half from the next low-half relocation of the same symbol (the pairing the linker itself relies
// on); a lone low half keeps the high part of the last high half of its symbol.
std::vector<ElfRelocation> resolve(const MipsElf& elf, const std::vector<RawRelocation>& raw) {
    std::vector<ElfRelocation> resolved;
    std::map<uint32_t, uint32_t> high_part; // by symbol
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const RawRelocation& r = raw[i];
        // Throws when the patched address lies in no section with bytes in the file, which makes
        // the whole read fail.
        const uint32_t word = elf.word_at(r.address);
        const uint32_t symbol_value = r.symbol < elf.symbols.size() ? elf.symbols[r.symbol].value : 0;
        uint32_t target = 0;
        switch (r.type) {
        case r_mips_32:
            target = word;
            break;
        case r_mips_26:
            // A jump holds a word index within the 256 MiB region of the instruction after it: at
            // 0x80001000 the word 0x0C000040 gives 0x80000000 | (0x40 << 2) = 0x80000100.
            target = ((r.address + 4) & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2);
            break;
        case r_mips_hi16:
            if (r.addend) {
                target = symbol_value + static_cast<uint32_t>(*r.addend);
            } else {
                // Stays 0 when no later low half names the same symbol, so the target is then the
                // high part alone.
                uint32_t low = 0;
                for (std::size_t j = i + 1; j < raw.size(); ++j) {
                    if (raw[j].type == r_mips_lo16 && raw[j].symbol == r.symbol) {
                        low = elf.word_at(raw[j].address);
                        break;
                    }
                }
                // The low half is signed, so it can pull the target below the high part: 0x8001
                // with a low half of 0x8000 gives 0x80010000 - 0x8000 = 0x80008000.
                target = (word << 16) + static_cast<uint32_t>(sign_extend_16(low));
            }
            // Kept without the low half added, because several low halves may follow one high half
            // and each adds its own offset.
            high_part[r.symbol] = word << 16;
            break;
        case r_mips_lo16:
            if (r.addend) {
                target = symbol_value + static_cast<uint32_t>(*r.addend);
            } else {
                const auto high = high_part.find(r.symbol);
                const uint32_t base = high != high_part.end() ? high->second : symbol_value & 0xFFFF0000u;
                target = base + static_cast<uint32_t>(sign_extend_16(word));
            }
            break;
        default:
            break;
        }
        resolved.push_back({r.address, r.type, target});
    }
    return resolved;
}

} // namespace

// Zero-filled sections are passed over because they have no bytes in the file. The end is compared
// in 64 bits, as address + 4 would wrap for an address such as 0xFFFFFFFE and seem to fit.
uint32_t MipsElf::word_at(uint32_t address) const {
    for (const ElfSection& section : sections) {
        if (!section.loadable() || section.zero_filled()) continue;
        if (address >= section.address && uint64_t{address} + 4 <= uint64_t{section.address} + section.size)
            return Reader(bytes).u32(section.offset + (address - section.address));
    }
    throw std::out_of_range(fmt::format("no loaded word at 0x{:08X}", address));
}

std::optional<MipsElf> read_mips_elf(const std::filesystem::path& path, std::string& error) {
    MipsElf elf;
    std::ifstream file(path, std::ios::binary);
    elf.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // The size test comes first so that the indexing after it stays in range; 52 bytes is the
    // length of a 32-bit ELF header. A file that cannot be opened yields no bytes and ends here
    // too.
    if (elf.bytes.size() < 52 || elf.bytes[0] != 0x7F || elf.bytes[1] != 'E' || elf.bytes[4] != 1 ||
        elf.bytes[5] != 2) {
        error = path.string() + " is not a 32-bit big-endian ELF file";
        return std::nullopt;
    }
    try {
        const Reader in(elf.bytes);
        const uint32_t section_offset = in.u32(0x20);
        const uint16_t section_count = in.u16(0x30);
        const uint16_t names_index = in.u16(0x32);
        std::vector<uint32_t> name_offsets;
        for (uint16_t k = 0; k < section_count; ++k) {
            const std::size_t at = section_offset + 40u * k;
            name_offsets.push_back(in.u32(at));
            elf.sections.push_back({"", in.u32(at + 4), in.u32(at + 8), in.u32(at + 12), in.u32(at + 16),
                                    in.u32(at + 20), in.u32(at + 24), in.u32(at + 28)});
        }
        // Names need a second pass, since the section that holds them can stand anywhere in the
        // header table.
        for (uint16_t k = 0; k < section_count; ++k)
            elf.sections[k].name = in.text(elf.sections.at(names_index).offset + name_offsets[k]);
        for (const ElfSection& table : elf.sections) {
            if (table.type != sht_symtab) continue;
            const ElfSection& strings = elf.sections.at(table.link);
            // Entries keep their table order, the empty first one included, because relocations
            // refer to symbols by that index.
            for (uint32_t at = table.offset; at + 16 <= table.offset + table.size; at += 16)
                elf.symbols.push_back({in.text(strings.offset + in.u32(at)), in.u32(at + 4), in.u32(at + 8),
                                       static_cast<uint8_t>(elf.bytes.at(at + 12) & 0xF), in.u16(at + 14)});
        }
        std::vector<RawRelocation> raw;
        for (const ElfSection& table : elf.sections) {
            if (table.type != sht_rel && table.type != sht_rela) continue;
            // For a relocation table, info is the index of the section it patches. Tables for
            // sections that are not loaded, such as debug data, are dropped before their types are
            // checked.
            if (!elf.sections.at(table.info).loadable()) continue;
            const uint32_t entry = table.type == sht_rela ? 12 : 8;
            for (uint32_t at = table.offset; at + entry <= table.offset + table.size; at += entry) {
                const uint32_t info = in.u32(at + 4);
                // The info word packs the symbol index above an 8-bit type: 0x00000502 is symbol
                // 5, type 2.
                RawRelocation r{in.u32(at), static_cast<uint8_t>(info & 0xFF), info >> 8, std::nullopt};
                if (table.type == sht_rela) r.addend = static_cast<int32_t>(in.u32(at + 8));
                if (r.type != r_mips_32 && r.type != r_mips_26 && r.type != r_mips_hi16 &&
                    r.type != r_mips_lo16) {
                    error = fmt::format("relocation type {} at 0x{:08X} is not handled", r.type, r.address);
                    return std::nullopt;
                }
                raw.push_back(r);
            }
        }
        // Runs once all entries are collected, because a high half looks ahead in the list for its
        // low half.
        elf.relocations = resolve(elf, raw);
    } catch (const std::out_of_range& failure) {
        error = path.string() + ": " + failure.what();
        return std::nullopt;
    }
    return elf;
}

} // namespace live_test
