// Relocation streams, overlay relocation to fake bases and the generated section
// entries, checked against Python's TOML reader.
#include "firstrun/be32.h"
#include "firstrun/overlay_relocs.h"
#include "firstrun/overlay_sections.h"
#include "test_rom.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <xxhash.h>

namespace overlay_sections_test {

using namespace zanth::firstrun;

// Packs 32-bit values most significant byte first, so words({0x11}) gives 00 00 00 11.
// std::exchange hands back the old offset to write at and moves `at` on by 4.
std::vector<uint8_t> words(std::initializer_list<uint32_t> list) {
    std::vector<uint8_t> bytes(list.size() * 4);
    size_t at = 0;
    for (uint32_t w : list) store_be32(&bytes[std::exchange(at, at + 4)], w);
    return bytes;
}

// Runs a stream that must be refused and returns its message. The default code size makes 0x100
// the first site outside the blob.
std::string reloc_error(const std::vector<uint8_t>& stream, uint32_t code_size = 0x100) {
    std::vector<Reloc> relocs;
    std::string error;
    EXPECT_FALSE(read_reloc_stream(stream.data(), stream.size(), code_size, relocs, error));
    return error;
}

TEST(OverlayRelocs, StreamsAndTheirErrors) {
    std::vector<Reloc> relocs;
    std::string error;
    std::vector<uint8_t> end_only = words({0xFFFFFFFF});
    ASSERT_TRUE(read_reloc_stream(end_only.data(), 4, 0x10, relocs, error)) << error;
    EXPECT_TRUE(relocs.empty());

    // Each entry packs the site offset with the type in its low two bits. Types 1 and 2 are
    // followed by a target word, types 0 and 3 are not, so these seven words give four entries and
    // the end marker. The site 0x20 is the last word that fits in 0x24 bytes.
    std::vector<uint8_t> stream = words({0x10 | 1, 0x1234, 0x8, 0x20 | 3, 0x4 | 2, 0x40, 0xFFFFFFFF});
    ASSERT_TRUE(read_reloc_stream(stream.data(), stream.size(), 0x24, relocs, error)) << error;
    ASSERT_EQ(relocs.size(), 4u);
    EXPECT_EQ(relocs[0].type, 1u);
    EXPECT_EQ(relocs[0].offset, 0x10u);
    EXPECT_EQ(relocs[0].target, 0x1234u);
    EXPECT_EQ(relocs[2].target, 0u);
    EXPECT_EQ(relocs[3].offset, 0x4u);
    EXPECT_EQ(relocs[3].target, 0x40u);

    EXPECT_EQ(reloc_error(words({0xFFFFFFFF, 0})),
              "relocation stream ends at 0x4, not at its recorded size 0x8");
    // Three ways to run out of data: two whole type 0 entries with no end marker, a type 1 entry
    // without its target word, and two bytes that cannot hold a word.
    EXPECT_EQ(reloc_error(words({0x4, 0x8})), "relocation stream runs past its end");
    EXPECT_EQ(reloc_error(words({0x4 | 1})), "relocation stream runs past its end");
    EXPECT_EQ(reloc_error({0xFF, 0xFF}), "relocation stream runs past its end");
    EXPECT_EQ(reloc_error(words({0x100, 0xFFFFFFFF})), "relocation site 0x100 lies outside the blob");
    // 0xFFFFFFFC + 4 wraps to 0 in 32 bits, so a bounds check on that sum would let this site
    // through.
    EXPECT_EQ(reloc_error(words({0xFFFFFFFC, 0xFFFFFFFF})),
              "relocation site 0xFFFFFFFC lies outside the blob");
}

// Two overlays: t2_title with one relocation of each type, written out of order, and
// menu without relocations.
struct OverlayRom {
    std::vector<uint8_t> rom = std::vector<uint8_t>(0x1000, 0);
    OverlayRecipe recipe;

    OverlayRom() {
        // Each word suits the type that patches it: a plain address 0x10, a lui and an addiu with
        // empty immediates, and a jal whose word index 8 means byte 0x20.
        std::vector<uint8_t> code = words({0x00000010, 0x3C040000, 0x24840000, 0x0C000008});
        std::copy(code.begin(), code.end(), rom.begin() + 0x100);
        // The sites come in the order 12, 4, 0, 8, while expected_toml lists them by address. Two
        // entries carry a target word, which makes 7 words, the 0x1C bytes given in the recipe.
        std::vector<uint8_t> relocs = words({12 | 3, 4 | 1, 0x8010, 0, 8 | 2, 0x8010, 0xFFFFFFFF});
        std::copy(relocs.begin(), relocs.end(), rom.begin() + 0x200);
        for (size_t i = 0x300; i < 0x500; ++i) rom[i] = static_cast<uint8_t>(i);
        store_be32(&rom[0x500], 0xFFFFFFFF);
        std::string error;
        // An `o` line gives name, code offset and size, then stream offset and size; the `f` lines
        // after it give offset and size of its functions. A function without a name is called
        // after its overlay and offset, as in ovl_title_00010.
        EXPECT_TRUE(parse_overlay_recipe("# front-end screens\n"
                                         "o t2_title 0x100 0x40 0x200 0x1C\n"
                                         "f 0 0x10 title_init\n"
                                         "f 0x10 0x30\n"
                                         "o menu 0x300 0x200 0x500 4\n"
                                         "f 0 0x100 main\n"
                                         "f 0x100 0x100\n",
                                         recipe, error))
            << error;
    }
};

// The type 0 relocation is applied to the blob but not listed here, which leaves three of the
// four. The raw string opens with a line break, so the sections start with a blank line. Addresses
// of the two overlays lie 0x80000 apart, while `rom` counts from the start of the blob.
const char* const expected_toml = R"(
[[section]]
name = ".ovl_title"
rom = 0x10
vram = 0x80C00000
size = 0x40
relocs = [
    { type = "R_MIPS_HI16", vram = 0x80C00004, target_vram = 0x80C08010 },
    { type = "R_MIPS_LO16", vram = 0x80C00008, target_vram = 0x80C08010 },
    { type = "R_MIPS_26", vram = 0x80C0000C, target_vram = 0x80C00020 },
]
functions = [
    { name = "title_init", vram = 0x80C00000, size = 0x10 },
    { name = "ovl_title_00010", vram = 0x80C00010, size = 0x30 },
]

[[section]]
name = ".ovl_menu"
rom = 0x50
vram = 0x80C80000
size = 0x200
relocs = [
]
functions = [
    { name = "main", vram = 0x80C80000, size = 0x100 },
    { name = "ovl_menu_00100", vram = 0x80C80100, size = 0x100 },
]
)";

TEST(OverlaySections, RelocatesAppendsAndDescribesEveryOverlay) {
    OverlayRom fixture;
    // Ten bytes are no multiple of 16, so the first overlay starts at 0x10 after six zero bytes,
    // and the blob ends at 0x10 + 0x40 + 0x200 = 0x250.
    std::vector<uint8_t> base(10, 0xEE);
    OverlaySections out;
    std::string error;
    ASSERT_TRUE(build_overlay_sections(fixture.recipe, fixture.rom, base, out, error)) << error;

    EXPECT_EQ(out.toml, expected_toml);
    EXPECT_EQ(out.table, "{ \"t2_title\", 0x100, 0x40, 0x10, 0x80C00000 },\n"
                         "{ \"menu\", 0x300, 0x200, 0x50, 0x80C80000 },\n");
    EXPECT_EQ(out.function_count, 4u);
    EXPECT_EQ(out.reloc_count, 3u);

    ASSERT_EQ(out.blob.size(), 0x250u);
    EXPECT_TRUE(std::equal(base.begin(), base.end(), out.blob.begin()));
    EXPECT_TRUE(std::all_of(out.blob.begin() + 10, out.blob.begin() + 16, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(load_be32(&out.blob[0x10]), 0x80C00010u);
    // The addiu sign-extends 0x8010 to -0x7FF0, so the lui must hold 0x80C1, not 0x80C0:
    // 0x80C10000 - 0x7FF0 = 0x80C08010.
    EXPECT_EQ(load_be32(&out.blob[0x14]), 0x3C0480C1u);
    EXPECT_EQ(load_be32(&out.blob[0x18]), 0x24848010u);
    // The jump field holds the address without its top four bits, divided by 4: 0x00C00020 / 4 =
    // 0x300008.
    EXPECT_EQ(load_be32(&out.blob[0x1C]), 0x0C300008u);
    EXPECT_TRUE(std::equal(out.blob.begin() + 0x50, out.blob.end(), fixture.rom.begin() + 0x300));
}

TEST(OverlaySections, Failures) {
    OverlayRom fixture;
    OverlaySections out;
    std::string error;
    auto fails = [&](const OverlayRecipe& recipe, std::span<const uint8_t> rom) {
        EXPECT_FALSE(build_overlay_sections(recipe, rom, {}, out, error));
        return error;
    };

    OverlayRecipe wrong_print = fixture.recipe;
    wrong_print.rom_xxh3 = 0x1234;
    char expected[256];
    // The fingerprint covers everything from the first code byte at 0x100 to the end of the last
    // stream at 0x504, gaps included, hence 0x404 bytes.
    std::snprintf(
        expected, sizeof expected,
        "the front-end screens in this ROM are not the ones this release was prepared for (fingerprint "
        "%016llx, expected 0000000000001234). The ROM is probably a modified dump.",
        static_cast<unsigned long long>(XXH3_64bits(&fixture.rom[0x100], 0x404)));
    EXPECT_EQ(fails(wrong_print, fixture.rom), expected);
    OverlayRecipe right_print = fixture.recipe;
    right_print.rom_xxh3 = XXH3_64bits(&fixture.rom[0x100], 0x404);
    EXPECT_TRUE(build_overlay_sections(right_print, fixture.rom, {}, out, error)) << error;

    // One byte less than the 0x504 that the last stream needs.
    std::vector<uint8_t> short_rom(fixture.rom.begin(), fixture.rom.begin() + 0x503);
    EXPECT_EQ(fails(fixture.recipe, short_rom), "the ROM file is too short for the front-end screens");

    // In `low` the base itself is below the range. In `high` the first overlay still fits at
    // 0x8FF80000, but the second, 0x80000 further on, lands on 0x90000000.
    OverlayRecipe low = fixture.recipe, high = fixture.recipe;
    low.vbase = 0x7FFFFFF0;
    high.vbase = 0x8FF80000;
    EXPECT_EQ(fails(low, fixture.rom), "overlay t2_title: fake base is not a 0x8xxxxxxx address");
    EXPECT_EQ(fails(high, fixture.rom), "overlay menu: fake base is not a 0x8xxxxxxx address");

    OverlayRecipe bad_stream = fixture.recipe;
    bad_stream.overlays[1].reloc_size = 8;
    EXPECT_EQ(fails(bad_stream, fixture.rom),
              "overlay menu: relocation stream ends at 0x4, not at its recorded size 0x8");

    OverlayRecipe long_name = fixture.recipe;
    long_name.overlays[1].functions[0].name = std::string(300, 'x');
    EXPECT_EQ(fails(long_name, fixture.rom),
              "overlay recipe: a name of overlay 1 is longer than 255 characters");
}

// The first overlay ends at 0x20, exactly the size of the ROM, and must build. After the resize to
// 0x30 the second one, moved to 0x28, would end at 0x38. Both use the stream at 0, which is just
// the end marker.
TEST(OverlaySections, AnOverlayPastTheRomEndFailsTheFingerprint) {
    OverlayRecipe recipe;
    recipe.overlays.push_back({"far", 0x10, 0x10, 0, 4, {}});
    std::vector<uint8_t> rom = words({0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0});
    OverlaySections out;
    std::string error;
    ASSERT_TRUE(build_overlay_sections(recipe, rom, {}, out, error)) << error;
    EXPECT_EQ(out.blob.size(), 0x10u);
    recipe.overlays.push_back({"beyond", 0x20, 0x10, 0, 4, {}});
    rom.resize(0x30);
    recipe.overlays[1].code_rom = 0x28;
    EXPECT_FALSE(build_overlay_sections(recipe, rom, {}, out, error));
    EXPECT_EQ(error, "the ROM file is too short for the front-end screens");
}

// Trailing line breaks are cut to one, and the break that opens the sections adds the blank line.
// Empty text gets a line break too, so its result starts with two.
TEST(OverlaySections, AppendKeepsOneLineBreakBeforeTheSections) {
    OverlaySections s;
    s.toml = "\n[[section]]\n";
    EXPECT_EQ(append_sections("[input]\nx = 1\n\n\n", s), "[input]\nx = 1\n\n[[section]]\n");
    EXPECT_EQ(append_sections("", s), "\n\n[[section]]\n");
}

TEST(OverlaySections, GeneratedConfigurationParsesAsToml) {
    if (std::system("python3 -c 'import tomllib' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 with tomllib missing";
    OverlayRom fixture;
    OverlaySections out;
    std::string error;
    ASSERT_TRUE(build_overlay_sections(fixture.recipe, fixture.rom, {}, out, error)) << error;
    zanth::test::TempFolder dir;
    std::string text = append_sections("[input]\nentrypoint = 0x80000400\n\n", out);
    std::filesystem::path file = dir.path() / "zanth1.host.toml";
    zanth::test::write_file(file, text);
    // The script stands in single quotes for the shell, so its own strings use double quotes.
    // Standard error joins the pipe, which puts a Python traceback into the failure message.
    // Integers print in decimal: 2147484672 is 0x80000400 and 2160066592 is 0x80C00020.
    std::string command = "python3 -c 'import sys, tomllib; d = tomllib.load(open(sys.argv[1], \"rb\")); "
                          "print(d[\"input\"][\"entrypoint\"], *[(s[\"name\"], hex(s[\"rom\"]), "
                          "hex(s[\"vram\"]), len(s[\"relocs\"]), "
                          "s[\"relocs\"][-1][\"target_vram\"] if s[\"relocs\"] else 0, [f[\"name\"] for f in "
                          "s[\"functions\"]]) "
                          "for s in d[\"section\"]])' '" +
                          file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string result;
    char buffer[1024];
    while (fgets(buffer, sizeof buffer, pipe)) result += buffer;
    EXPECT_EQ(pclose(pipe), 0) << result;
    EXPECT_EQ(result,
              "2147484672 ('.ovl_title', '0x0', '0x80c00000', 3, 2160066592, ['title_init', "
              "'ovl_title_00010']) ('.ovl_menu', '0x40', '0x80c80000', 0, 0, ['main', 'ovl_menu_00100'])\n");
}

} // namespace overlay_sections_test
