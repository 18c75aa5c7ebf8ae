/*
 * Turns the bytes of a relocatable object into lists of sections and symbols. parse() goes through
 * the header, section table, names, symbols and relocations in that order, since later steps look
 * things up in what earlier ones found. Relocations are checked there but not stored;
 * relocations_of() decodes them again on request. The object keeps a view of the input, not a
 * copy, so the caller's bytes must outlive it and the spans that contents() returns.
 */
#include "tools/mod_pack/elf_object.h"

namespace mod_pack {

namespace {

std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Each byte is widened before its shift, so a top byte of 0x80 or more can't run into an int's
    // sign bit.
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

std::uint16_t be16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

bool inside(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t size) {
    // Subtracting instead of adding keeps huge values from wrapping. Of 100 bytes, offset 90 with
    // size 10 fits and size 11 does not.
    return offset <= bytes.size() && size <= bytes.size() - offset;
}

// A NUL-terminated name at `offset` of the string table `table`; false when it runs out of it.
bool name_at(std::span<const std::uint8_t> bytes, const ElfSection& table, std::uint32_t offset, std::string& out) {
    if (offset >= table.size) return false;
    out.clear();
    for (std::uint64_t at = std::uint64_t{table.offset} + offset; at < std::uint64_t{table.offset} + table.size; ++at) {
        if (bytes[at] == 0) return true;
        out.push_back(static_cast<char>(bytes[at]));
    }
    return false;
}

} // namespace

bool ElfObject::parse(std::span<const std::uint8_t> bytes, ElfObject& out, std::string& error) {
    out = ElfObject{};
    // The message is set before each group of checks, so any `return false` leaves the fitting
    // one; success clears it.
    error = "not a 32-bit big-endian MIPS relocatable object";
    if (bytes.size() < 52 || bytes[0] != 0x7F || bytes[1] != 'E' || bytes[2] != 'L' || bytes[3] != 'F' ||
        bytes[4] != 1 || bytes[5] != 2 || be16(bytes, 16) != 1 || be16(bytes, 18) != 8) {
        return false;
    }
    const std::uint32_t table = be32(bytes, 32);
    const std::uint16_t entry_size = be16(bytes, 46);
    const std::uint16_t count = be16(bytes, 48);
    const std::uint16_t names = be16(bytes, 50);
    error = "the section table lies outside the file";
    // Entries may be longer than the 40 bytes read here, so entry_size is the stride. A table with
    // no sections fails too, as `names` can't be below 0.
    if (entry_size < 40 || !inside(bytes, table, std::uint64_t{entry_size} * count) || names >= count) return false;
    ElfObject object;
    object.bytes_ = bytes;
    std::vector<std::uint32_t> name_offsets;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t at = table + std::size_t{entry_size} * i;
        ElfSection section;
        section.type = be32(bytes, at + 4);
        section.flags = be32(bytes, at + 8);
        section.offset = be32(bytes, at + 16);
        section.size = be32(bytes, at + 20);
        section.link = be32(bytes, at + 24);
        section.info = be32(bytes, at + 28);
        section.alignment = be32(bytes, at + 32);
        section.entry_size = be32(bytes, at + 36);
        if (section.type != sht_nobits && !inside(bytes, section.offset, section.size)) return false;
        // Names wait for a second pass, because the section that holds them may come later in the
        // table.
        name_offsets.push_back(be32(bytes, at));
        object.sections_.push_back(section);
    }
    error = "a section name lies outside its string table";
    for (std::size_t i = 0; i < object.sections_.size(); ++i) {
        if (!name_at(bytes, object.sections_[names], name_offsets[i], object.sections_[i].name)) return false;
    }
    for (const ElfSection& section : object.sections_) {
        if (section.type != sht_symtab) continue;
        error = "the symbol table is damaged";
        if (section.entry_size != 16 || section.link >= object.sections_.size()) return false;
        const ElfSection& strings = object.sections_[section.link];
        for (std::uint32_t at = section.offset; at + 16 <= section.offset + section.size; at += 16) {
            ElfSymbol symbol;
            if (!name_at(bytes, strings, be32(bytes, at), symbol.name)) return false;
            symbol.value = be32(bytes, at + 4);
            symbol.size = be32(bytes, at + 8);
            // The low four bits are the symbol's type; the upper four, its binding, are dropped.
            symbol.type = bytes[at + 12] & 0xF;
            symbol.section = be16(bytes, at + 14);
            object.symbols_.push_back(std::move(symbol));
        }
    }
    // A separate pass, since a relocation section may precede the symbol table whose size limits
    // its indices.
    for (const ElfSection& section : object.sections_) {
        if (section.type != sht_rel) continue;
        error = "a relocation table is damaged";
        if (section.entry_size != 8 || section.info >= object.sections_.size()) return false;
        for (std::uint32_t at = section.offset; at + 8 <= section.offset + section.size; at += 8) {
            if ((be32(bytes, at + 4) >> 8) >= object.symbols_.size()) return false;
        }
    }
    error.clear();
    out = std::move(object);
    return true;
}

std::vector<ElfRelocation> ElfObject::relocations_of(std::size_t index) const {
    std::vector<ElfRelocation> relocations;
    for (const ElfSection& section : sections_) {
        if (section.type != sht_rel || section.info != index) continue;
        for (std::uint32_t at = section.offset; at + 8 <= section.offset + section.size; at += 8) {
            // The upper 24 bits are the symbol's index and the low 8 the type: 0x00000305 is
            // symbol 3, type 5.
            const std::uint32_t info = be32(bytes_, at + 4);
            relocations.push_back({be32(bytes_, at), info >> 8, static_cast<std::uint8_t>(info & 0xFF)});
        }
    }
    return relocations;
}

std::span<const std::uint8_t> ElfObject::contents(std::size_t index) const {
    const ElfSection& section = sections_.at(index);
    // Such a section takes no space in the file, so its contents are empty even when its size is
    // not zero.
    if (section.type == sht_nobits) return {};
    return bytes_.subspan(section.offset, section.size);
}

} // namespace mod_pack
