// Jump tables that the analysis finds in switch statements compiled by the MIPS cross compiler at -O1,
// -O2 and -Os against what the linker's relocations say: each table's address and entry count from
// readelf (the R_MIPS_32 entries of .rodata, split where code addresses a table through HI16/LO16), its
// jump from objdump. The translated program must also run as under qemu.
#include "mips_samples.h"

#include "translator/code_image.h"
#include "translator/context.h"
#include "translator/decoder_options.h"
#include "translator/function_analysis.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace jump_table_oracle_test {

// In a linked program the offset is a virtual address, which is why the test can pass it to
// word_at unchanged.
struct RelocLine {
    uint32_t offset = 0;
    std::string type;
    std::string symbol;
};

// The relocations of one section as readelf -rW lists them.
std::vector<RelocLine> relocations(const std::string& listing, const std::string& section) {
    std::vector<RelocLine> result;
    std::istringstream in(listing);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("Relocation section")) {
            // The quotes are part of the search so that the whole section name has to match, not
            // just the beginning of a longer one.
            inside = line.find("'" + section + "'") != std::string::npos;
            continue;
        }
        if (!inside) continue;
        std::istringstream fields(line);
        std::string offset, info, type, value, symbol;
        // Column titles and blank lines are dropped here: they have too few fields, or a third
        // field that does not start with R_MIPS.
        if (!(fields >> offset >> info >> type >> value >> symbol) || !type.starts_with("R_MIPS")) continue;
        result.push_back({static_cast<uint32_t>(std::stoul(offset, nullptr, 16)), type, symbol});
    }
    return result;
}

// A table as the relocations describe it; count is in entries of four bytes each.
struct OracleTable {
    uint32_t address = 0;
    std::size_t count = 0;
};

// The parameter is the optimisation switch handed to the cross compiler.
class JumpTableOracle : public ::testing::TestWithParam<const char*> {};

TEST_P(JumpTableOracle, TablesMatchTheRelocations) {
    if (const std::string tool = samples::missing_tool(); !tool.empty())
        GTEST_SKIP() << "this test needs " << tool;
    if (!std::filesystem::exists(ZANTH_MIPS_READELF_PATH) ||
        !std::filesystem::exists(ZANTH_MIPS_OBJDUMP_PATH))
        GTEST_SKIP() << "this test needs mips-linux-gnu-readelf and mips-linux-gnu-objdump";
    // The decoder has to be configured before the instructions below are built, because the
    // translation setup switches off pseudo forms such as move and beqz.
    N64Vexil::configure_decoder_for_translation();
    const std::string level = GetParam();
    // The level is part of the folder name, since fresh_folder deletes what it finds and the
    // instances of this test must not clear each other's files.
    const auto folder = samples::fresh_folder("switch_tables" + level);
    const auto elf = folder / "switch_tables.elf";
    const samples::Run compile = samples::compile_mips("switch_tables.c", false, level, elf);
    ASSERT_EQ(compile.status, 0) << compile.output;
    std::string error;
    // This step also writes codeblob.bin, which is read next, and program.host, which runs at the
    // end.
    ASSERT_TRUE(samples::build_host_program(elf, folder, false, "", error)) << error;

    // The image and its functions, as the tool sees them.
    std::ifstream blob_file(folder / "codeblob.bin", std::ios::binary);
    const std::vector<uint8_t> blob{std::istreambuf_iterator<char>(blob_file),
                                    std::istreambuf_iterator<char>()};
    N64Vexil::Context context;
    context.rom = blob;
    N64Vexil::Section section;
    section.ram_addr = samples::image_base;
    section.size = static_cast<uint32_t>(blob.size());
    // One section covers the whole image from offset 0, so an image offset is the address minus
    // image_base throughout this test.
    context.sections.push_back(section);
    std::vector<N64Vexil::JumpTableInfo> found;
    for (const samples::Symbol& symbol : samples::code_symbols(elf)) {
        if (symbol.size == 0) continue;
        N64Vexil::Function function;
        function.vram = symbol.address;
        function.rom = symbol.address - samples::image_base;
        std::vector<N64Vexil::Instruction> instructions;
        for (uint32_t i = 0; i < symbol.size; i += 4) {
            const uint32_t word = *N64Vexil::read_image_word(blob, function.rom + i);
            function.words.push_back(word);
            instructions.emplace_back(word, symbol.address + i);
        }
        std::vector<N64Vexil::JumpTableInfo> tables;
        ASSERT_TRUE(N64Vexil::analyze_jump_tables(context, function, instructions, tables)) << symbol.name;
        for (const auto& table : tables) {
            // A switch jumps to labels in its own function, so a target outside it points to words
            // taken from beyond the end of the table.
            for (uint32_t target : table.entries) {
                EXPECT_GE(target, symbol.address) << symbol.name;
                EXPECT_LT(target, symbol.address + symbol.size) << symbol.name;
            }
        }
        found.insert(found.end(), tables.begin(), tables.end());
    }

    // The oracle's tables.
    const samples::Run readelf = samples::run({ZANTH_MIPS_READELF_PATH, "-rW", elf.string()});
    ASSERT_EQ(readelf.status, 0);
    // Each .rodata word relocated against .text holds a code address and is a candidate entry. The
    // linked file still has these relocations because compile_mips passes -q to the linker.
    std::set<uint32_t> entry_offsets;
    for (const RelocLine& r : relocations(readelf.output, ".rel.rodata"))
        if (r.type == "R_MIPS_32" && r.symbol == ".text") entry_offsets.insert(r.offset);
    ASSERT_FALSE(entry_offsets.empty()) << "the compiler made no jump table at " << level;
    auto word_at = [&](uint32_t address) {
        return *N64Vexil::read_image_word(blob, address - samples::image_base);
    };
    std::set<uint32_t> starts;
    uint32_t high = 0;
    for (const RelocLine& r : relocations(readelf.output, ".rel.text")) {
        if (r.symbol != ".rodata") continue;
        // The upper half is remembered and applies to the LO16 relocations that follow, until the
        // next HI16 replaces it.
        if (r.type == "R_MIPS_HI16") high = (word_at(r.offset) & 0xFFFF) << 16;
        if (r.type == "R_MIPS_LO16") {
            // The low half is signed. For a table at 0x00408F10 the code loads 0x0041 as the upper
            // half, and 0x8F10 counts as -0x70F0, so 0x00410000 - 0x70F0 gives the address back.
            const uint32_t target =
                high + static_cast<uint32_t>(static_cast<int16_t>(word_at(r.offset) & 0xFFFF));
            // Code addresses other constants in .rodata too; a target counts as the start of a
            // table when the word there is a relocated code address.
            if (entry_offsets.contains(target)) starts.insert(target);
        }
    }
    std::vector<OracleTable> expected;
    for (uint32_t start : starts) {
        OracleTable table{start, 0};
        // Neighbouring tables form one unbroken run of entries, so the next start has to end the
        // count. With starts at 0x100 and 0x110 and entries up to 0x11C, each table gets 4. The
        // test for a == start lets the loop pass its own start.
        for (uint32_t a = start; entry_offsets.contains(a) && (a == start || !starts.contains(a)); a += 4)
            ++table.count;
        expected.push_back(table);
    }

    const samples::Run objdump = samples::run({ZANTH_MIPS_OBJDUMP_PATH, "-d", elf.string()});
    std::set<uint32_t> register_jumps;
    std::istringstream listing(objdump.output);
    for (std::string line; std::getline(listing, line);) {
        // Returns go through ra and are left out; the remaining register jumps are taken to be
        // those of the switches.
        if (line.find("\tjr\t") == std::string::npos || line.find("\tjr\tra") != std::string::npos) continue;
        // The line begins with the address in hex, and stoul stops at the colon after it.
        register_jumps.insert(static_cast<uint32_t>(std::stoul(line, nullptr, 16)));
    }

    // The tables were collected in the order of the symbols, while expected follows the ordered
    // set of starts. Sorting by address lets the loop below pair them by index, and the size
    // assertion keeps that index in range.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
    ASSERT_EQ(found.size(), expected.size());
    EXPECT_EQ(found.size(), register_jumps.size());
    for (std::size_t t = 0; t < found.size(); ++t) {
        EXPECT_EQ(found[t].address, expected[t].address) << t;
        EXPECT_EQ(found[t].entries.size(), expected[t].count)
            << fmt::format("table at 0x{:08X}", found[t].address);
        EXPECT_TRUE(register_jumps.contains(found[t].jr_address))
            << fmt::format("0x{:08X}", found[t].jr_address);
        for (std::size_t e = 0; e < found[t].entries.size(); ++e)
            EXPECT_EQ(found[t].entries[e], word_at(found[t].address + 4 * static_cast<uint32_t>(e)));
    }

    // The original runs under qemu and the translation on the host; equal output shows that the
    // jumps also land in the right cases when executed.
    const samples::Run qemu = samples::run_qemu(elf, false);
    const samples::Run host = samples::run_host(folder, folder / "codeblob.bin");
    EXPECT_EQ(host.status, 0) << host.output;
    EXPECT_EQ(host.output, qemu.output);
}

INSTANTIATE_TEST_SUITE_P(Levels, JumpTableOracle, ::testing::Values("-O1", "-O2", "-Os"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             // Test names may not contain a dash, so it is skipped: \"-O1\"
                             // becomes \"O1\".
                             return std::string(param.param + 1);
                         });

} // namespace jump_table_oracle_test
