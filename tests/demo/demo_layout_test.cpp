// The linked demo game: every routine and variable of the game-address table, and the
// routines placed outside it, sit at their addresses in both code layouts, as the disassembler and the symbol table see
// it, and the boot segment and main image have the layout's sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace demo_layout_test {

// Checks a linked program against a text table of expected addresses and sizes. The fixture parses
// the table before each test, and the tests compare it with an nm listing, an objdump listing and
// the sizes of two binary files, read from the build directory. The test parameter names the
// layout class, which picks both the files to read and the address column to expect. Nothing is
// linked here, so the listings must have been produced first.
const std::string kOut = std::string(ZANTH_BINARY_DIR) + "/demo/";

// One address row. Both columns are kept, and DemoLayout::address picks the one for the class
// under test.
struct Fixed {
    int word; // -1: a routine outside the game-address table
    std::string symbol;
    uint32_t us11;
    uint32_t us10;
};

struct Layout {
    uint32_t main_vram, main_size, main_rom, chunk_table;
};

// A path that can't be opened gives an empty string, so a lost listing shows up later as an empty
// map or a missing symbol, not as an error here.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void read_layout(std::vector<Fixed>& fixed, std::map<std::string, Layout>& layouts) {
    std::istringstream in(read_text(std::string(ZANTH_SOURCE_DIR) + "/resources/demo/layout.txt"));
    std::string line;
    while (std::getline(in, line)) {
        // Without a '#', find gives npos and substr keeps the whole line; a line that is all
        // comment becomes empty and is skipped below.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        if (first == "layout") {
            std::string cls, a, b, c, d;
            words >> cls >> a >> b >> c >> d;
            layouts[cls] = {static_cast<uint32_t>(std::stoul(a, nullptr, 16)),
                            static_cast<uint32_t>(std::stoul(b, nullptr, 16)),
                            static_cast<uint32_t>(std::stoul(c, nullptr, 16)),
                            static_cast<uint32_t>(std::stoul(d, nullptr, 16))};
            continue;
        }
        Fixed f;
        std::string name, a11, a10;
        // The word number is decimal, while the addresses below are hexadecimal.
        f.word = first == "-" ? -1 : std::stoi(first);
        // The name column is read only to step past it; lookups go by the symbol.
        words >> name >> f.symbol >> a11 >> a10;
        f.us11 = static_cast<uint32_t>(std::stoul(a11, nullptr, 16));
        f.us10 = static_cast<uint32_t>(std::stoul(a10, nullptr, 16));
        fixed.push_back(f);
    }
}

// Symbol -> low 32 bits of its address, from an nm listing.
std::map<std::string, uint32_t> nm_symbols(const std::string& cls) {
    std::map<std::string, uint32_t> out;
    std::istringstream in(read_text(kOut + "demo-" + cls + ".nm.txt"));
    std::string addr, type, name;
    while (in >> addr >> type >> name) out[name] = static_cast<uint32_t>(std::stoull(addr, nullptr, 16));
    return out;
}

// Function labels of the disassembly: "80000400 <Boot_Entry>:".
std::map<std::string, uint32_t> objdump_labels(const std::string& cls) {
    std::map<std::string, uint32_t> out;
    const std::string text = read_text(kOut + "demo-" + cls + ".objdump.txt");
    // Up to 16 digits are accepted because a listing may show sign-extended 64-bit addresses: the
    // cast below cuts ffffffff80000400 to 0x80000400.
    static const std::regex label(R"(^([0-9a-f]{8,16}) <([A-Za-z0-9_]+)>:$)", std::regex::multiline);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), label); it != std::sregex_iterator(); ++it)
        out[(*it)[2]] = static_cast<uint32_t>(std::stoull((*it)[1], nullptr, 16));
    return out;
}

class DemoLayout : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        read_layout(fixed, layouts);
        std::size_t words = 0;
        for (const Fixed& f : fixed) words += f.word >= 0 ? 1 : 0;
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // parsed table and on their class being in the map.
        ASSERT_EQ(words, 60u) << "game-address words 0 to 59";
        ASSERT_EQ(layouts.count(GetParam()), 1u);
    }
    uint32_t address(const Fixed& f) const { return GetParam() == "us11" ? f.us11 : f.us10; }
    std::vector<Fixed> fixed;
    std::map<std::string, Layout> layouts;
};

TEST_P(DemoLayout, RoutinesOfTheAddressTableDisassembleAtTheirAddresses) {
    const auto labels = objdump_labels(GetParam());
    ASSERT_FALSE(labels.empty()) << "no disassembly for " << GetParam();
    for (const Fixed& f : fixed) {
        // Word -1 gets past this check, so the routines outside the table are compared along with
        // words 0 to 28.
        if (f.word > 28) continue; // words 29 on are variables
        auto it = labels.find(f.symbol);
        ASSERT_NE(it, labels.end()) << f.symbol << " is not in the disassembly";
        EXPECT_EQ(it->second, address(f)) << f.symbol;
    }
}

TEST_P(DemoLayout, VariablesOfTheAddressTableSitAtTheirAddresses) {
    const auto symbols = nm_symbols(GetParam());
    // There is no filter on the word here, so the routines are looked up in the symbol table too,
    // not the variables alone.
    for (const Fixed& f : fixed) {
        auto it = symbols.find(f.symbol);
        ASSERT_NE(it, symbols.end()) << f.symbol;
        EXPECT_EQ(it->second, address(f)) << f.symbol;
    }
}

TEST_P(DemoLayout, ConsoleLibraryRoutinesKeepTheirNames) {
    const auto labels = objdump_labels(GetParam());
    for (const char* name : {"osCreateThread",     "osStartThread",
                             "osSetThreadPri",     "osCreateMesgQueue",
                             "osSendMesg",         "osRecvMesg",
                             "osJamMesg",          "osSetTimer",
                             "osGetTime",          "osPiStartDma",
                             "osPiRawStartDma",    "osSetEventMesg",
                             "osContInit",         "osContStartReadData",
                             "osContGetReadData",  "osPfsInitPak",
                             "osPfsReadWriteFile", "osAiSetNextBuffer",
                             "osAiGetStatus",      "osSpTaskStartGo",
                             "osViSetEvent",       "osViSwapBuffer",
                             "__ll_div",           "__ull_div",
                             "__ull_rem",          "__ll_mul"}) {
        EXPECT_TRUE(labels.count(name)) << name;
    }
}

TEST_P(DemoLayout, SegmentsHaveTheLayoutsSizes) {
    const Layout& l = layouts.at(GetParam());
    const std::string stem = kOut + "demo-" + GetParam();
    // The boot segment starts at ROM offset 0x1000 and has to fill the space up to main_rom: with
    // main_rom at 0x13B10 the file would be 0x12B10 bytes.
    EXPECT_EQ(std::filesystem::file_size(stem + ".boot.bin"), l.main_rom - 0x1000u);
    EXPECT_EQ(std::filesystem::file_size(stem + ".main.bin"), l.main_size);
    const auto symbols = nm_symbols(GetParam());
    // at() throws when the symbol is absent, which googletest reports as a failure of this test.
    EXPECT_EQ(symbols.at("_main_vram"), l.main_vram);
    EXPECT_EQ(symbols.at("_chunk_table_rom"), l.chunk_table);
    // The main image's zero-initialised data ends below the boot's staging area.
    EXPECT_LE(symbols.at("_main_bss_end"), 0x80200000u);
}

INSTANTIATE_TEST_SUITE_P(Classes, DemoLayout, ::testing::Values("us11", "us10"));

} // namespace demo_layout_test
