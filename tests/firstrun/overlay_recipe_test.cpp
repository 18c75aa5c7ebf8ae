// Overlay recipe texts: what they set and how each kind of mistake is reported.
#include "firstrun/overlay_recipe.h"

#include <gtest/gtest.h>

namespace overlay_recipe_test {

using zanth::firstrun::OverlayRecipe;

// Returns the message for a text that must be refused. A text that is wrongly accepted is reported
// with EXPECT, so the remaining cases still run.
std::string parse_error(const std::string& text) {
    OverlayRecipe recipe;
    std::string error;
    EXPECT_FALSE(zanth::firstrun::parse_overlay_recipe(text, recipe, error)) << text;
    return error;
}

TEST(OverlayRecipe, ParsesDirectivesNumbersAndComments) {
    // Covers a comment, an empty line, leading spaces, a Windows line ending and numbers in three
    // bases, with both 0x and 0X as the hex prefix.
    const std::string text = "# front end\n"
                             "\n"
                             "vbase 0x80000000\n"
                             "  stride 01000 \r\n"
                             "rom_xxh3 0xFFFFFFFFFFFFFFFF\n"
                             "o menu 0x300 0X200 1280 4\n"
                             "f 0 0x100 main\n"
                             "f 0x100 0x100\n"
                             "vbase 0x80C00000\n";
    OverlayRecipe recipe;
    std::string error;
    ASSERT_TRUE(zanth::firstrun::parse_overlay_recipe(text, recipe, error)) << error;
    EXPECT_EQ(recipe.vbase, 0x80C00000u) << "later lines override earlier ones";
    // A leading zero means octal, in the recipe as in this literal: 01000 is 512.
    EXPECT_EQ(recipe.stride, 01000u);
    EXPECT_EQ(recipe.rom_xxh3, 0xFFFFFFFFFFFFFFFFull);
    ASSERT_EQ(recipe.overlays.size(), 1u);
    const auto& o = recipe.overlays[0];
    EXPECT_EQ(o.name, "menu");
    EXPECT_EQ(o.code_rom, 0x300u);
    EXPECT_EQ(o.size, 0x200u);
    // Without a prefix the number is decimal.
    EXPECT_EQ(o.reloc_rom, 1280u);
    EXPECT_EQ(o.reloc_size, 4u);
    ASSERT_EQ(o.functions.size(), 2u);
    EXPECT_EQ(o.functions[0].name, "main");
    // This function covers 0x100 to 0x200 and so ends exactly at the overlay's size, which is
    // still allowed.
    EXPECT_EQ(o.functions[1].offset, 0x100u);
    // The name of a function is optional and stays empty when left out.
    EXPECT_EQ(o.functions[1].name, "");

    // Directives that are absent leave the defaults in place, and an overlay needs no function
    // list.
    OverlayRecipe defaults;
    ASSERT_TRUE(zanth::firstrun::parse_overlay_recipe("o a 0 4 4 4\n", defaults, error)) << error;
    EXPECT_EQ(defaults.vbase, 0x80C00000u);
    EXPECT_EQ(defaults.stride, 0x80000u);
    EXPECT_EQ(defaults.rom_xxh3, 0u);
}

// Mistakes within a line are reported with its number, counting empty lines too. A bad function
// list is reported by overlay name without a line number.
TEST(OverlayRecipe, LineErrors) {
    // One name at the length limit and one just past it.
    const std::string name255(255, 'n'), name256(256, 'n');
    struct Case {
        std::string text;
        std::string error;
    };
    // A '#' after a value is not a comment, and 08 fails because 8 is no octal digit. For vbase,
    // 2^32 is a number out of range, while 2^64 for rom_xxh3 is not accepted as a number. In the
    // function lists, offsets 4 then 0 are unsorted, offset 2 is misaligned, and 4 + 8 = 12 passes
    // the blob's 8 bytes. An "f" line belongs to the latest overlay, so the last case blames b,
    // not a.
    const Case cases[] = {
        {"# only\n\n   \n# comments\n", "overlay recipe has no overlays"},
        {"o a 0 4 4 4\nx 1\n", "overlay recipe line 2: unknown directive"},
        {"vbase\n", "overlay recipe line 1: expected one number"},
        {"vbase 1 2\n", "overlay recipe line 1: expected one number"},
        {"vbase 0x80000000 # base\n", "overlay recipe line 1: expected one number"},
        {"stride 12z\n", "overlay recipe line 1: expected one number"},
        {"stride -1\n", "overlay recipe line 1: expected one number"},
        {"stride 0x\n", "overlay recipe line 1: expected one number"},
        {"vbase 08\n", "overlay recipe line 1: expected one number"},
        {"rom_xxh3 0x10000000000000000\n", "overlay recipe line 1: expected one number"},
        {"vbase 0x100000000\n", "overlay recipe line 1: number out of range"},
        {"\n\no a 0 4 4\n",
         "overlay recipe line 3: expected: o <name> <code_rom> <size> <reloc_rom> <reloc_size>"},
        {"o a-b 0 4 4 4\n",
         "overlay recipe line 1: expected: o <name> <code_rom> <size> <reloc_rom> <reloc_size>"},
        {"o a 0 4 4 0x100000000\n", "overlay recipe line 1: bad number"},
        {"o a 0 4 x 4\n", "overlay recipe line 1: bad number"},
        {"f 0 4\n", "overlay recipe line 1: function before any overlay"},
        {"o a 0 8 4 4\nf 0\n", "overlay recipe line 2: expected: f <offset> <size> [<name>]"},
        {"o a 0 8 4 4\nf 0 4 n x\n", "overlay recipe line 2: expected: f <offset> <size> [<name>]"},
        {"o a 0 8 4 4\nf 0 0x100000000\n", "overlay recipe line 2: expected: f <offset> <size> [<name>]"},
        {"o a 0 8 4 4\nf 0 4 bad.name\n", "overlay recipe line 2: bad function name"},
        {"o a 0 8 4 4\nf 0 x bad.name\n", "overlay recipe line 2: expected: f <offset> <size> [<name>]"},
        {"o " + name256 + " 0 8 4 4\n", "overlay recipe line 1: name longer than 255 characters"},
        {"o a 0 8 4 4\nf 0 4 " + name256 + "\n", "overlay recipe line 2: name longer than 255 characters"},
        {"o a 0 8 4 4\nf 4 4\nf 0 4\n",
         "overlay recipe: function list of a is not sorted, aligned and inside the blob"},
        {"o a 0 8 4 4\nf 2 4\n",
         "overlay recipe: function list of a is not sorted, aligned and inside the blob"},
        {"o a 0 8 4 4\nf 4 8\n",
         "overlay recipe: function list of a is not sorted, aligned and inside the blob"},
        {"o a 0 8 4 4\nf 0 0\n",
         "overlay recipe: function list of a is not sorted, aligned and inside the blob"},
        {"o a 0 8 4 4\no b 0 8 4 4\nf 0 4\nf 2 4\n",
         "overlay recipe: function list of b is not sorted, aligned and inside the blob"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;

    OverlayRecipe recipe;
    std::string error;
    // The limit itself is accepted, for overlay and function names alike.
    EXPECT_TRUE(zanth::firstrun::parse_overlay_recipe("o " + name255 + " 0 8 4 4\nf 0 4 " + name255 + "\n",
                                                      recipe, error))
        << error;
}

TEST(OverlayRecipe, RomSpanAndFingerprint) {
    OverlayRecipe recipe;
    uint32_t start = 0, end = 0;
    // Without overlays there is no region to report.
    EXPECT_FALSE(recipe.rom_span(start, end));
    recipe.overlays.push_back({"a", 0x100, 0x40, 0x80, 0x10, {}});
    recipe.overlays.push_back({"b", 0x200, 0x10, 0x300, 0x8, {}});
    // The span runs from the lowest start to the highest end over code and relocation blocks
    // together. Here both ends come from relocations: 0x80 from a, and 0x300 + 0x8 = 0x308 from b.
    ASSERT_TRUE(recipe.rom_span(start, end));
    EXPECT_EQ(start, 0x80u);
    EXPECT_EQ(end, 0x308u);

    // Exactly as long as the span's end, so removing one byte below is enough to make the ROM too
    // short.
    std::vector<uint8_t> rom(0x308, 0xAB);
    uint64_t digest = 0;
    std::string error;
    EXPECT_TRUE(recipe.fingerprint(rom, digest, error)) << error;
    rom.pop_back();
    EXPECT_FALSE(recipe.fingerprint(rom, digest, error));
    EXPECT_EQ(error, "the ROM file is too short for the front-end screens");

    // 0xFFFFFFF0 + 0x10 is 2^32, which would wrap to 0 in the 32-bit end, so the span is refused.
    recipe.overlays.push_back({"c", 0xFFFFFFF0, 0x10, 0, 4, {}});
    EXPECT_FALSE(recipe.rom_span(start, end)) << "the region ends at 2^32";
}

} // namespace overlay_recipe_test
