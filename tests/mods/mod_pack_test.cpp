// The mod packer over an object the cross compiler built: its relocations against the compiler's own
// listing (objdump -r), its data words placed and relocated by the loader, and what it refuses.
#include "mods/mod_manager.h"
#include "runtime/guest_memory.h"
#include "tests/mods/mod_code_kit.h"
#include "tests/zip/zip_tools.h"
#include "tools/mod_pack/mod_pack.h"
#include "translator/mod_symbols.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mod_pack_test {

// One row of the listing. The symbol is kept as objdump prints it, so one with an addend, such as
// ".text+0x40", stays a single word and equals no bare symbol name.
struct Listed {
    std::uint32_t offset;
    std::string type;
    std::string symbol;
};

// The relocations objdump -r lists, by section name.
std::map<std::string, std::vector<Listed>> listed_relocations() {
    // The listing comes from the same object file that pack() hands to the packer, so the two sets
    // of relocations can be compared entry by entry.
    const fixtures::ToolRun run = zip_test::run_ok({ZANTH_MIPS_OBJDUMP, "-r", ZANTH_PACKED_OBJECT});
    std::map<std::string, std::vector<Listed>> listed;
    std::istringstream lines(run.out);
    std::string line;
    std::string section;
    while (std::getline(lines, line)) {
        if (line.starts_with("RELOCATION RECORDS FOR [")) {
            // The heading's fixed part, up to and including its bracket, is 24 characters long.
            // For "RELOCATION RECORDS FOR [.text]:" the closing bracket is at 29, so 29 - 24 = 5
            // characters are taken: ".text".
            section = line.substr(24, line.find(']') - 24);
            continue;
        }
        std::istringstream words(line);
        std::string offset;
        Listed entry;
        // Skips what comes before the first heading, lines with fewer than three words, and the
        // column titles. The titles also have three words, so they need a test of their own;
        // std::stoul would throw on "OFFSET".
        if (section.empty() || !(words >> offset >> entry.type >> entry.symbol) || offset == "OFFSET") continue;
        entry.offset = static_cast<std::uint32_t>(std::stoul(offset, nullptr, 16));
        listed[section].push_back(entry);
    }
    return listed;
}

// The packer's output beside the context parsed back from it, so a test can compare the raw bytes
// with what the loader understood.
struct Packed {
    mod_pack::PackedMod files;
    N64Vexil::Context context;
};

// Packs the object with its sidecar and loads the result at once. The checks are EXPECTs because a
// function that returns a value cannot use ASSERT; a failure is recorded and the caller still
// runs.
Packed pack() {
    Packed packed;
    std::string error;
    const zip_test::Bytes object = zip_test::read_bytes(ZANTH_PACKED_OBJECT);
    const zip_test::Bytes sidecar = zip_test::read_bytes(ZANTH_PACKED_SIDECAR);
    EXPECT_TRUE(mod_pack::pack_mod(object, std::string(sidecar.begin(), sidecar.end()), packed.files, error)) << error;
    EXPECT_EQ(N64Vexil::load_mod_symbol_file(packed.files.symbols, packed.files.binary, {}, packed.context),
              N64Vexil::ModSymbolsResult::ok);
    return packed;
}

TEST(ModPack, TheCodeRelocationsAreTheCompilersAndCallsResolveToImportsEventsAndFunctions) {
    const Packed packed = pack();
    const N64Vexil::Context& context = packed.context;
    // Everything that is loaded shares one section, which is why the checks below look only at
    // index 0.
    ASSERT_EQ(context.sections.size(), 1u);
    const std::map<std::string, std::vector<Listed>> listed = listed_relocations();
    // With equal totals, and each .text entry looked up by address further down, a relocation that
    // was dropped or added shows up.
    std::size_t total = 0;
    // The procedure descriptors (".pdr") are not loaded, so their relocations stay behind.
    for (const auto& [section, entries] : listed) total += section == ".pdr" ? 0 : entries.size();
    ASSERT_EQ(context.sections[0].relocs.size(), total);

    // The numbers the ELF format for MIPS gives these relocations. A type outside these four makes
    // types.at() throw, so a new kind fails the test rather than passing unnoticed.
    const std::map<std::string, std::uint8_t> types = {
        {"R_MIPS_32", 2}, {"R_MIPS_26", 4}, {"R_MIPS_HI16", 5}, {"R_MIPS_LO16", 6}};
    ASSERT_TRUE(listed.contains(".text"));
    // Keyed by address so that the order of the packed relocations does not matter to the
    // comparison.
    std::map<std::uint32_t, N64Vexil::Relocation> by_address;
    for (const N64Vexil::Relocation& reloc : context.sections[0].relocs) by_address[reloc.address] = reloc;
    for (const Listed& entry : listed.at(".text")) {
        SCOPED_TRACE(entry.symbol + " at " + std::to_string(entry.offset));
        // The packed section starts at 0x80000000 with .text at its front, so a listed offset of
        // 0x10 is looked up as 0x80000010.
        const auto found = by_address.find(0x8000'0000u + entry.offset);
        ASSERT_NE(found, by_address.end()) << "the code is laid out first";
        const N64Vexil::Relocation& reloc = found->second;
        EXPECT_EQ(reloc.type, types.at(entry.type));
        if (entry.symbol == "vexil_get_config_u32") {
            // An import is marked by a special section value, and symbol_index then selects the
            // entry in import_symbols whose name must match.
            EXPECT_EQ(reloc.target_section, N64Vexil::section_import);
            EXPECT_EQ(context.import_symbols.at(reloc.symbol_index).base.name, entry.symbol);
        } else if (entry.symbol == "probe_ping") {
            EXPECT_EQ(reloc.target_section, N64Vexil::section_event);
        } else {
            // Any other symbol belongs to the mod itself: its target is the one section, at index
            // 0, and not a reference symbol.
            EXPECT_EQ(reloc.target_section, 0);
            EXPECT_FALSE(reloc.reference_symbol);
        }
        if (entry.symbol == "helper") {
            // jal helper: its target field names the helper's placed address.
            const std::size_t at = entry.offset;
            // The instruction is assembled from big-endian bytes. Its listed offset serves
            // directly as an index into the binary because the code is laid out first.
            const std::uint32_t word = (std::uint32_t{packed.files.binary[at]} << 24) |
                                       (std::uint32_t{packed.files.binary[at + 1]} << 16) |
                                       (std::uint32_t{packed.files.binary[at + 2]} << 8) | packed.files.binary[at + 3];
            // The low 26 bits of a jal count words, and the top address bits come from the region
            // of the code. A word of 0x0C000010 has the field 0x10, which gives 0x80000000 | 0x40
            // = 0x80000040; a function must start exactly there.
            const auto helper = context.functions_by_vram.find(0x8000'0000u | ((word & 0x03FF'FFFFu) << 2));
            ASSERT_NE(helper, context.functions_by_vram.end());
        }
    }
    ASSERT_EQ(context.exported_funcs.size(), 1u);
    EXPECT_EQ(context.replacements.size(), 1u);
    // The replacement and the export name the same function, so both must lead to one function
    // index.
    EXPECT_EQ(context.replacements[0].func_index, context.exported_funcs[0]);
    EXPECT_EQ(context.event_symbols.size(), 1u);
    EXPECT_GT(context.sections[0].bss_size, 0u) << "the counter";
}

TEST(ModPack, DataAddressesPointIntoThePlacedModOnceLoaded) {
    const Packed packed = pack();
    std::uint8_t* rdram = vexil::reserve_guest_memory();
    ASSERT_NE(rdram, nullptr);
    {
        // The inner block destroys the manager and the mod before the guest memory is released.
        vexil::mods::ModManager manager;
        vexil::mods::ModHandle mod({}, mod_test::code_manifest("packed", "packed.nrm",
                                                                {{"mod_syms.bin", packed.files.symbols},
                                                                 {"mod_binary.bin", packed.files.binary}}),
                                   {}, {}, {}, {});
        mod.manifest.dependency_index.emplace("*", 0);
        // An address other than the packed base of 0x80000000, so a pointer that was left
        // unrelocated is noticed.
        constexpr std::uint32_t at = 0x8123'4560u;
        std::uint32_t used = 0;
        std::string detail;
        ASSERT_EQ(manager.load_mod_code(rdram, {}, mod, at, true, used, detail), vexil::mods::CodeModLoadError::Good)
            << detail;
        std::vector<std::int32_t> pointed;
        for (const N64Vexil::Relocation& reloc : packed.context.sections[0].relocs) {
            // Only whole 32-bit words hold a complete pointer that can be read back; the other
            // types patch fields inside instructions.
            if (reloc.type != N64Vexil::reloc_mips_32) continue;
            // Moves the word's own address from the packed base to the placed one: a word at
            // 0x80000040 is read at 0x812345A0.
            const std::uint32_t pointer = vexil::guest::read_u32(rdram, reloc.address - 0x8000'0000u + at);
            EXPECT_GE(pointer, at);
            pointed.push_back(vexil::guest::read_s32(rdram, pointer));
        }
        // The values are gathered in the order of the relocations, so this checks that order as
        // well as the two targets.
        EXPECT_EQ(pointed, (std::vector<std::int32_t>{2, 4})) << "&table[1] and &table[3]";
    }
    vexil::release_guest_memory(rdram);
}

TEST(ModPack, WhatItRefuses) {
    const zip_test::Bytes object = zip_test::read_bytes(ZANTH_PACKED_OBJECT);
    // Each case gives the packer one object and one sidecar, with the beginning of the message it
    // must produce. The address case is 4 past a multiple of 16.
    const struct Case {
        const char* name;
        zip_test::Bytes object;
        std::string sidecar;
        const char* error;
    } cases[] = {
        {"not an object", zip_test::as_bytes("ELF?"), "{}", "not a 32-bit big-endian MIPS relocatable object"},
        {"an unlisted import", object, R"({"events": ["probe_ping"]})",
         "the symbol vexil_get_config_u32 at .text+"},
        {"an unknown function", object,
         R"({"imports": [{"dependency": "*", "name": "vexil_get_config_u32"}], "events": ["probe_ping"],
             "exports": ["absent"]})",
         "no function of the object is named \"absent\""},
        {"a sidecar that is no object", object, "[1]", "the sidecar is not a JSON object"},
        {"an unaligned address", object, R"({"address": "0x80000004"})", "\"address\" must be a 16-byte aligned number"},
        {"a replacement without its place", object,
         R"({"imports": [{"dependency": "*", "name": "vexil_get_config_u32"}], "events": ["probe_ping"],
             "replacements": [{"function": "helper"}]})",
         "each of the replacements needs \"section_rom\" and \"guest_address\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh result for each case, so the emptiness check below cannot be affected by an
        // earlier one.
        mod_pack::PackedMod out;
        std::string error;
        EXPECT_FALSE(mod_pack::pack_mod(c.object, c.sidecar, out, error));
        // Only the beginning is compared, since a message may go on with details such as the
        // offset after ".text+", which depends on the compiled code.
        EXPECT_TRUE(error.starts_with(c.error)) << error;
        EXPECT_TRUE(out.symbols.empty());
    }
}

} // namespace mod_pack_test
