// Writer -> reader round trips, the writer's refusals, and relocations of a real MIPS object compared
// with readelf.
#include "translator/mod_symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace mod_symbol_roundtrip_test {

using namespace N64Vexil;

// Fills every linkage table and uses import, event, local and base-game relocations, so one round
// trip covers each kind of record. Apart from the extra flag bits on the replacement and the hook,
// its values survive the file format, which lets the test compare them directly.
Context sample_context() {
    Context c;
    // The base game's sections. A relocation in a Context holds an index into this list, while the
    // file identifies the section by its ROM address.
    c.reference_sections = {{0x00100000, 0x80100000, 0x1000, true}, {0x00200000, 0x80200000, 0x800, false}};
    for (int i = 0; i < 2; ++i) {
        Section s;
        s.rom_addr = 0x40u * static_cast<uint32_t>(i);
        s.ram_addr = 0x80000000u + 0x1000u * static_cast<uint32_t>(i);
        s.size = 0x40;
        s.bss_size = 0x10u * static_cast<uint32_t>(i);
        // Set together because the reader refuses a section that has only one of the two.
        s.fixed_address = s.globally_loaded = i == 1;
        c.sections.push_back(s);
    }
    // Listed in address order because the reader returns relocations sorted by address and the
    // test compares the lists directly. The flag at the end separates base-game section 1 in the
    // HI16 entry from the module's own section 1 in the LO16 entry.
    c.sections[0].relocs = {{0x80000004, 0, 1, section_import, reloc_mips_26, true},
                            {0x80000008, 0x44, 0, 1, reloc_mips_hi16, true},
                            {0x8000000C, 0x10, 0, 1, reloc_mips_lo16, false},
                            {0x80000010, 0, 0, section_event, reloc_mips_26, true}};
    c.sections[1].relocs = {{0x80001000, 0x8, 0, 0, reloc_mips_32, false}};
    // These get ROM addresses 0, 0x20 and 0x40. The second has 8 words, so it ends at 0x40,
    // exactly where section 1 begins.
    for (uint32_t vram : {0x80000000u, 0x80000020u, 0x80001000u}) {
        Function f;
        f.vram = vram;
        f.rom = vram >= 0x80001000u ? 0x40 : vram - 0x80000000u;
        f.words.assign(vram == 0x80000020u ? 8 : 4, 0);
        f.section_index = vram >= 0x80001000u ? 1 : 0;
        c.functions.push_back(f);
    }
    // Function indices per section; they have to agree with each function's section_index set
    // above.
    c.section_functions = {{0, 1}, {2}};
    c.dependencies = {"core", "extra"};
    c.dependencies_by_name = {{"core", 0}, {"extra", 1}};
    // One name map per dependency. They are sized by hand because the dependency list is assigned
    // directly, and the calls below pass dependency indices 0 and 1.
    c.dependency_events_by_name.resize(2);
    c.dependency_imports_by_name.resize(2);
    c.add_import("core_alloc", 0);
    c.add_import("extra_draw", 1);
    std::size_t event_index = 0;
    // The same event_index variable goes to add_callback further down, which ties function 1 to
    // this event.
    c.add_dependency_event("on_frame", 1, event_index);
    c.replacements = {{1, 0x00100000, 0x80100040, 0x3}};
    // The order 2, 0 differs from function order, so the round trip also shows that export order
    // is kept. Function 1 is not exported and has no name, since the file carries names for
    // exported functions only.
    c.exported_funcs = {2, 0};
    c.functions[2].name = "second_export";
    c.functions[0].name = "first";
    c.add_callback(event_index, 1);
    c.add_event("my_event");
    c.hooks = {{0, 0x00200000, 0x80200010, 0x5}};
    return c;
}

TEST(ModSymbolWriter, RoundTripKeepsSectionsFunctionsRelocationsAndLinkage) {
    Context original = sample_context();
    std::vector<uint8_t> file = write_mod_symbol_file(original);
    ASSERT_FALSE(file.empty());
    // Covers both sections of 0x40 bytes; the reader takes the function words from here, not from
    // the symbol file.
    std::vector<uint8_t> image(0x80);
    Context loaded;
    // The inverse of reference_sections, from ROM address to index. Without these entries the
    // base-game relocations would be refused.
    SectionRomMap rom_map{{0x00100000, 0}, {0x00200000, 1}};
    ASSERT_EQ(load_mod_symbol_file(file, image, rom_map, loaded), ModSymbolsResult::ok);

    ASSERT_EQ(loaded.sections.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Section& a = original.sections[i];
        const Section& b = loaded.sections[i];
        // Names are left out of the comparison: a section record has no field for one, and the
        // reader makes up mod_section_0 and so on.
        EXPECT_EQ(std::tie(a.rom_addr, a.ram_addr, a.size, a.bss_size, a.fixed_address, a.globally_loaded),
                  std::tie(b.rom_addr, b.ram_addr, b.size, b.bss_size, b.fixed_address, b.globally_loaded));
        EXPECT_EQ(a.relocs, b.relocs);
    }
    ASSERT_EQ(loaded.functions.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(loaded.functions[k].vram, original.functions[k].vram);
        EXPECT_EQ(loaded.functions[k].rom, original.functions[k].rom);
        EXPECT_EQ(loaded.functions[k].words.size(), original.functions[k].words.size());
        EXPECT_EQ(loaded.functions[k].section_index, original.functions[k].section_index);
        EXPECT_EQ(loaded.functions[k].name, original.functions[k].name);
    }
    EXPECT_EQ(loaded.dependencies, original.dependencies);
    EXPECT_EQ(loaded.dependencies_by_name, original.dependencies_by_name);
    ASSERT_EQ(loaded.import_symbols.size(), 2u);
    EXPECT_EQ(loaded.import_symbols[1].base.name, "extra_draw");
    EXPECT_EQ(loaded.import_symbols[1].dependency_index, 1u);
    EXPECT_EQ(loaded.dependency_imports_by_name, original.dependency_imports_by_name);
    EXPECT_EQ(loaded.dependency_events_by_name, original.dependency_events_by_name);
    ASSERT_EQ(loaded.dependency_events.size(), 1u);
    EXPECT_EQ(loaded.dependency_events[0].event_name, "on_frame");
    EXPECT_EQ(loaded.exported_funcs, original.exported_funcs);
    ASSERT_EQ(loaded.callbacks.size(), 1u);
    EXPECT_EQ(loaded.callbacks[0].function_index, 1u);
    ASSERT_EQ(loaded.event_symbols.size(), 1u);
    EXPECT_EQ(loaded.event_symbols[0].base.name, "my_event");
    // The writer keeps bit 0 of the flags only.
    ASSERT_EQ(loaded.replacements.size(), 1u);
    // The sample's 0x3 keeps only 1, and so does the hook's 0x5 below.
    EXPECT_EQ(loaded.replacements[0].flags, 1u);
    EXPECT_EQ(loaded.replacements[0].base_vram, 0x80100040u);
    ASSERT_EQ(loaded.hooks.size(), 1u);
    EXPECT_EQ(loaded.hooks[0].flags, 1u);
    // Writing the read-back context again (with the tables the file does not carry restored) gives the
    // same bytes.
    loaded.section_functions = original.section_functions;
    loaded.reference_sections = original.reference_sections;
    loaded.replacements[0].flags = original.replacements[0].flags;
    loaded.hooks[0].flags = original.hooks[0].flags;
    // Comparing whole files also covers what the field checks above do not look at, such as the
    // layout of the string data.
    EXPECT_EQ(write_mod_symbol_file(loaded), file);
}

TEST(ModSymbolWriter, RefusesWhatTheFormatCannotExpress) {
    // Each case starts from a fresh sample and changes one thing, so the refusal comes from that
    // change. An empty vector is how the writer reports failure.
    Context absolute = sample_context();
    absolute.sections[1].relocs.push_back({0x80001004, 0, 0, section_absolute, reloc_mips_32, false});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(write_mod_symbol_file(absolute).empty());
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "Internal error: reloc 1 in section 1 references an absolute symbol and should have been relocated "
        "already. Please report this issue.\n");

    Context past = sample_context();
    // Sections 0 and 1 exist, so 2 is the first bad index. The sample already has four relocations
    // here, hence "reloc 4" in the message.
    past.sections[0].relocs.push_back({0x80000014, 0, 0, 2, reloc_mips_32, false});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(write_mod_symbol_file(past).empty());
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "Internal error: reloc 4 in section 0 references section 2, but only 2 exist. Please report this "
        "issue.\n");

    Context no_reference_section = sample_context();
    // Entry 1 is the HI16 against the base game. Only two reference sections exist, so index 7 has
    // no ROM address to write.
    no_reference_section.sections[0].relocs[1].target_section = 7;
    EXPECT_TRUE(write_mod_symbol_file(no_reference_section).empty());
    Context bad_function = sample_context();
    // The sample has functions 0 to 2, so index 9 points at nothing.
    bad_function.section_functions[0].push_back(9);
    EXPECT_TRUE(write_mod_symbol_file(bad_function).empty());
}

// --- A MIPS object compiled by the cross compiler, turned into a module. ---

uint32_t be32(const std::vector<uint8_t>& d, std::size_t at) {
    // Each byte is widened before the shift, because a byte promoted to int and shifted by 24
    // could reach the sign bit. at() throws on a truncated file instead of reading past it.
    return (uint32_t{d.at(at)} << 24) | (uint32_t{d.at(at + 1)} << 16) | (uint32_t{d.at(at + 2)} << 8) |
           d.at(at + 3);
}
uint16_t be16(const std::vector<uint8_t>& d, std::size_t at) {
    return static_cast<uint16_t>((d.at(at) << 8) | d.at(at + 1));
}

// The member order matters: ElfObject fills this by position from the section header and skips the
// address word at offset 12.
struct ElfSection {
    std::string name;
    uint32_t type, flags, offset, size, link, info;
};
struct ElfSymbol {
    std::string name;
    uint32_t value, size;
    uint8_t type;
    uint16_t shndx;
};

// Reads just enough of a 32-bit big-endian ELF file for the test: section headers and symbol
// tables. The raw bytes stay available because the caller decodes the relocation entries itself.
struct ElfObject {
    std::vector<ElfSection> sections;
    std::vector<ElfSymbol> symbols;
    std::vector<uint8_t> bytes;

    explicit ElfObject(std::vector<uint8_t> data) : bytes(std::move(data)) {
        // Offsets in the ELF32 header: 0x20 is the section header table, 0x30 the number of
        // entries and 0x32 the index of the section that holds section names.
        uint32_t shoff = be32(bytes, 0x20);
        uint16_t shnum = be16(bytes, 0x30);
        uint16_t shstrndx = be16(bytes, 0x32);
        for (uint16_t k = 0; k < shnum; ++k) {
            std::size_t at = shoff + 40u * k;
            // The name is an offset into a string table whose own header may not have been read
            // yet. It is parked here as decimal text and replaced by the real name once all
            // headers are in.
            sections.push_back({std::to_string(be32(bytes, at)), be32(bytes, at + 4), be32(bytes, at + 8),
                                be32(bytes, at + 16), be32(bytes, at + 20), be32(bytes, at + 24),
                                be32(bytes, at + 28)});
        }
        auto string_at = [this](const ElfSection& table, uint32_t offset) {
            return std::string(reinterpret_cast<const char*>(bytes.data()) + table.offset + offset);
        };
        for (ElfSection& s : sections)
            s.name = string_at(sections[shstrndx], static_cast<uint32_t>(std::stoul(s.name)));
        for (const ElfSection& s : sections) {
            if (s.type != 2) continue; // SHT_SYMTAB
            // Symbol entries are 16 bytes. None is skipped, not even the null entry at the start,
            // so with one symbol table a relocation's symbol number indexes this vector directly.
            for (uint32_t at = s.offset; at < s.offset + s.size; at += 16) {
                // For a symbol table, link is the index of its string table. The low four bits of
                // byte 12 are the symbol's type.
                symbols.push_back({string_at(sections[s.link], be32(bytes, at)), be32(bytes, at + 4),
                                   be32(bytes, at + 8), static_cast<uint8_t>(bytes[at + 12] & 0xF),
                                   be16(bytes, at + 14)});
            }
        }
    }
    // The section a symbol lies in, or its own name for an undefined symbol.
    std::string home_of(const std::string& symbol) const {
        // Symbols are tried before sections. The second loop serves relocations against a section
        // itself, which readelf lists under the section's name.
        for (const ElfSymbol& s : symbols) {
            if (s.name == symbol) return s.shndx == 0 ? symbol : sections[s.shndx].name;
        }
        for (const ElfSection& s : sections) {
            if (s.name == symbol) return symbol;
        }
        // Not a module section name, so an unresolved target shows up as a mismatch in the final
        // comparison.
        return "?";
    }
};

std::vector<uint8_t> read_file(const char* path) {
    // A file that cannot be opened gives an empty vector, and ElfObject then throws on its first
    // header read.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// (section, offset, type, target) in a form both sides can produce.
using RelocKey = std::tuple<std::string, uint32_t, std::string, std::string, uint32_t>;

// Uses readelf's spelling so the names compare as text; a type not listed here becomes "type N"
// and cannot match a listed one.
std::string type_name(uint8_t type) {
    switch (type) {
    case reloc_mips_32:
        return "R_MIPS_32";
    case reloc_mips_26:
        return "R_MIPS_26";
    case reloc_mips_hi16:
        return "R_MIPS_HI16";
    case reloc_mips_lo16:
        return "R_MIPS_LO16";
    default:
        return "type " + std::to_string(type);
    }
}

TEST(ModSymbolFile, RelocationsReadBackEqualReadelf) {
    std::ifstream listing_file(ZANTH_RELOC_LISTING);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string listing((std::istreambuf_iterator<char>(listing_file)), std::istreambuf_iterator<char>());
    if (listing.rfind("mips tools missing", 0) == 0)
        GTEST_SKIP() << "mips-linux-gnu-gcc or readelf is not installed";
    ElfObject elf(read_file(ZANTH_RELOC_OBJECT));

    // Module sections: the object's allocated code and data sections, laid out one after another.
    Context module;
    std::vector<uint8_t> image;
    // Maps an ELF section number to its index in the module. Sections that are not taken over are
    // absent, which the loops below use as their filter.
    std::map<uint16_t, uint16_t> module_index_of;
    std::vector<std::string> module_names;
    for (uint16_t k = 0; k < elf.sections.size(); ++k) {
        const ElfSection& s = elf.sections[k];
        bool progbits = s.type == 1, nobits = s.type == 8;
        if (!(s.flags & 2) || !(progbits || nobits)) continue; // SHF_ALLOC, PROGBITS or NOBITS
        Section section;
        // Taken before the section's bytes are appended. The ram address adds 0x100 per ELF
        // section number, so it does not simply follow the ROM layout: at image offset 0x40,
        // section 3 gets 0x80400340.
        section.rom_addr = static_cast<uint32_t>(image.size());
        section.ram_addr = 0x80400000u + static_cast<uint32_t>(image.size()) + 0x100u * k;
        section.size = progbits ? s.size : 0;
        section.bss_size = nobits ? s.size : 0;
        if (progbits)
            image.insert(image.end(), elf.bytes.begin() + s.offset, elf.bytes.begin() + s.offset + s.size);
        while (image.size() % 16 != 0) image.push_back(0);
        module_index_of[k] = static_cast<uint16_t>(module.sections.size());
        module_names.push_back(s.name);
        module.sections.push_back(section);
    }
    // The outer list needs one entry per section, including sections without functions.
    module.section_functions.resize(module.sections.size());
    module.dependencies = {"dep_mod"};
    module.dependencies_by_name = {{"dep_mod", 0}};
    module.dependency_events_by_name.resize(1);
    module.dependency_imports_by_name.resize(1);
    for (const ElfSymbol& sym : elf.symbols) {
        // Undefined functions drop out as well: their section number is 0, the null section, which
        // is not allocated and so never entered the map.
        if (sym.type != 2 || !module_index_of.count(sym.shndx)) continue; // STT_FUNC
        uint16_t index = module_index_of[sym.shndx];
        Function f;
        // In an object file a symbol's value is its offset in the section, so the same value is
        // added to both bases.
        f.vram = module.sections[index].ram_addr + sym.value;
        f.rom = module.sections[index].rom_addr + sym.value;
        f.words.resize(sym.size / 4);
        std::memcpy(f.words.data(), image.data() + f.rom, sym.size);
        f.section_index = index;
        f.name = sym.name;
        // The index is the size before the push_back below, so these two lines have to come first.
        // Exporting the function is what carries its name into the file.
        module.section_functions[index].push_back(module.functions.size());
        module.exported_funcs.push_back(module.functions.size());
        module.functions.push_back(f);
    }
    std::map<std::string, std::size_t> import_index;
    std::vector<RelocKey> expected_from_elf;
    for (const ElfSection& rel : elf.sections) {
        // For a relocation section, info is the number of the section it applies to, so
        // relocations of sections outside the module, such as debug data, are skipped.
        if (rel.type != 9 || !module_index_of.count(static_cast<uint16_t>(rel.info))) continue; // SHT_REL
        Section& target = module.sections[module_index_of[static_cast<uint16_t>(rel.info)]];
        for (uint32_t at = rel.offset; at < rel.offset + rel.size; at += 8) {
            // An entry is 8 bytes, the offset and then this word: symbol number in the upper 24
            // bits, type in the lowest 8. For example 0x00000905 is symbol 9, type 5.
            uint32_t info = be32(elf.bytes, at + 4);
            const ElfSymbol& sym = elf.symbols.at(info >> 8);
            Relocation r;
            r.address = target.ram_addr + be32(elf.bytes, at);
            r.type = static_cast<uint8_t>(info & 0xFF);
            if (sym.shndx == 0) {
                // Several relocations may use the same undefined symbol. The first one records the
                // current import count as its index and adds the import; later ones find that
                // index again.
                auto [it, added] = import_index.try_emplace(sym.name, module.import_symbols.size());
                if (added) module.add_import(sym.name, 0);
                r.target_section = section_import;
                r.symbol_index = static_cast<uint32_t>(it->second);
                r.reference_symbol = true;
            } else {
                // at() throws if the symbol lies in a section that was not taken over. The offset
                // is the symbol's value alone, because REL entries keep the addend in the
                // section's own bytes.
                r.target_section = module_index_of.at(sym.shndx);
                r.target_section_offset = sym.value;
            }
            target.relocs.push_back(r);
        }
    }

    std::vector<uint8_t> file = write_mod_symbol_file(module);
    ASSERT_FALSE(file.empty());
    Context loaded;
    // No relocation here refers to the base game, so an empty ROM map is enough.
    ASSERT_EQ(load_mod_symbol_file(file, image, {}, loaded), ModSymbolsResult::ok);

    // What readelf lists, per section in address order (stable: entries at one address keep their order).
    std::vector<RelocKey> listed;
    std::istringstream lines(listing);
    std::string line, section;
    while (std::getline(lines, line)) {
        if (line.rfind("Relocation section '.rel", 0) == 0) {
            // 24 is the length of the prefix matched above, so "Relocation section '.rel.text'"
            // yields ".text", the name of the section being relocated.
            section = line.substr(24, line.find('\'', 24) - 24);
            continue;
        }
        std::istringstream fields(line);
        std::string offset, info, type, value, name;
        // Blank lines have too few fields, and in the column heading the third field is "Type", so
        // only real entries pass.
        if (!(fields >> offset >> info >> type >> value >> name) || type.rfind("R_MIPS", 0) != 0) continue;
        if (std::find(module_names.begin(), module_names.end(), section) == module_names.end()) continue;
        // The listing prints numbers in hex. An undefined symbol has value 0 there, which matches
        // the zero offset an import relocation has after loading.
        listed.emplace_back(section, std::stoul(offset, nullptr, 16), type, elf.home_of(name),
                            static_cast<uint32_t>(std::stoul(value, nullptr, 16)));
    }
    std::stable_sort(listed.begin(), listed.end(), [](const RelocKey& a, const RelocKey& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });

    std::vector<RelocKey> read_back;
    std::vector<std::size_t> order(loaded.sections.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Loaded sections are in object file order but the listing was sorted by section name, so they
    // are visited in name order. Within a section the loader already returned address order.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return module_names[a] < module_names[b]; });
    for (std::size_t i : order) {
        for (const Relocation& r : loaded.sections[i].relocs) {
            std::string target_name = r.target_section == section_import
                                          ? loaded.import_symbols.at(r.symbol_index).base.name
                                          : module_names.at(r.target_section);
            // Subtracting the section's base turns the address back into the offset that readelf
            // prints.
            read_back.emplace_back(module_names[i], r.address - loaded.sections[i].ram_addr,
                                   type_name(r.type), target_name, r.target_section_offset);
        }
    }
    // Guards against a listing that failed to parse: two empty lists would compare equal.
    ASSERT_GE(listed.size(), 10u);
    EXPECT_EQ(read_back, listed);
    // The functions came through with their words.
    ASSERT_EQ(loaded.functions.size(), module.functions.size());
    // One side was copied from the image with memcpy, the other read by the loader through each
    // function's ROM address, so a wrong address or size shows up here.
    for (std::size_t k = 0; k < loaded.functions.size(); ++k)
        EXPECT_EQ(loaded.functions[k].words, module.functions[k].words);
}

} // namespace mod_symbol_roundtrip_test
