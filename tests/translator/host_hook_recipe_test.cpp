// Host entries with signatures of their own in a recipe's [host_functions]: the unpack hook's method
// argument, the checked hooks, the game hooks at a routine's entry and the game's own routine that runs
// when the host refuses or the hook answers 0.
#include "translator/tool/module_sources.h"
#include "translator/tool/recipe.h"

#include "mips_encode.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace host_hook_recipe_test {

using namespace N64Vexil::recipe;

// Six functions that exactly fill the section: start has six instructions (0x18 bytes) and the
// other five have two each, so 0x18 + 5 * 8 = 0x40. The addresses and sizes have to agree with
// what module_blob assembles.
constexpr const char* symbols = "[[section]]\nname = \"boot\"\nrom = 0\nvram = 0x80000400\nsize = 0x40\n"
                                "[[function]]\nname = \"start\"\nvram = 0x80000400\nsize = 0x18\n"
                                "[[function]]\nname = \"copy\"\nvram = 0x80000418\nsize = 0x8\n"
                                "[[function]]\nname = \"unpack1\"\nvram = 0x80000420\nsize = 0x8\n"
                                "[[function]]\nname = \"unpack2\"\nvram = 0x80000428\nsize = 0x8\n"
                                "[[function]]\nname = \"pio\"\nvram = 0x80000430\nsize = 0x8\n"
                                "[[function]]\nname = \"frustum\"\nvram = 0x80000438\nsize = 0x8\n";

// Assembles the image that the symbols above describe. The builder places functions back to back,
// so their order and lengths here decide their addresses.
std::vector<uint8_t> module_blob() {
    using namespace mips;
    ModuleBuilder module(0x80000400);
    // Both calls use absolute addresses from the symbol text, and the nops fill the delay slots of
    // the jumps.
    module.function("start", {jal(0x80000418), nop, jal(0x80000420), nop, jr(31), nop});
    // The addiu sits in the delay slot of the return and copies register 4 to register 2, so the
    // routine returns its first argument.
    module.function("copy", {jr(31), addiu(2, 4, 0)});
    module.function("unpack1", {jr(31), nop});
    module.function("unpack2", {jr(31), nop});
    module.function("pio", {jr(31), nop});
    module.function("frustum", {jr(31), nop});
    // finish hands out a reference into the local builder; returning its rom member by value
    // copies the bytes before the builder is destroyed.
    return module.finish().rom;
}

// The host lines come last so that they fall inside the [host_functions] table.
std::string config_with(const std::string& host_lines) {
    return "[input]\ncode_blob = \"b\"\nsymbols = \"s\"\nentry = \"start\"\n[host_functions]\n" + host_lines;
}

TEST(HostHookRecipe, WrappersCallEachEntryAsItsSignatureNeeds) {
    Recipe recipe;
    std::string error;
    // The lines mix double quotes, single quotes and a trailing comma in an array, and the parser
    // has to take them all.
    ASSERT_TRUE(parse_recipe(config_with("copy = \"zanth_memcpy\"\nunpack1 = [\"zanth_erz_unpack\", 1]\n"
                                         "unpack2 = ['zanth_erz_unpack', 2,]\npio = \"zanth_boot_pio_copy\"\n"
                                         "frustum = \"zanth_view_set_frustum\"\n"),
                             symbols, "/", recipe, error))
        << error;
    ASSERT_EQ(recipe.host_functions.size(), 5u);
    // Entries keep the order of the recipe lines, so index 1 is unpack1. A plain string leaves the
    // argument unset, which differs from an argument of 0.
    EXPECT_EQ(recipe.host_functions[1].host_entry, "zanth_erz_unpack");
    EXPECT_EQ(recipe.host_functions[1].argument, 1);
    EXPECT_FALSE(recipe.host_functions[0].argument);

    const std::vector<uint8_t> blob = module_blob();
    ModuleSources sources;
    ASSERT_TRUE(generate_module_sources(recipe, blob, sources, error)) << error;
    EXPECT_EQ(sources.host_functions, 5u);
    // Of the five replaced routines, copy and frustum keep a translated body as well; together
    // with start that makes 3.
    EXPECT_EQ(sources.translated, 3u) << "start, and the game's own copy and frustum for the hooks' refusals";
    std::map<std::string, std::string> files;
    for (const auto& f : sources.files) files[f.name] = f.text;
    const std::string& host = files["funcs_host.c"];
    // A checked entry that answers 0 falls through to the translated routine, which carries the
    // _guest suffix so that the wrapper can own the plain name.
    EXPECT_NE(host.find("if (!vexil_host->zanth_memcpy(rdram, ctx)) vx_copy_guest(rdram, ctx);"),
              std::string::npos)
        << host;
    EXPECT_NE(host.find("vexil_host->zanth_erz_unpack(rdram, ctx, 1);"), std::string::npos);
    EXPECT_NE(host.find("vexil_host->zanth_erz_unpack(rdram, ctx, 2);"), std::string::npos);
    // This hook also returns a value, but the wrapper discards it and has no guest routine to fall
    // back on.
    EXPECT_NE(host.find("(void)vexil_host->zanth_boot_pio_copy(rdram, ctx);"), std::string::npos);
    EXPECT_NE(host.find("if (!vexil_host->zanth_view_set_frustum(rdram, ctx)) vx_frustum_guest(rdram, ctx);"),
              std::string::npos)
        << host;
    // The wrapper and the guest body land in different source files, funcs_host.c and funcs_0.c,
    // so the header has to declare the guest function.
    EXPECT_NE(files["funcs.h"].find("void vx_frustum_guest(uint8_t* rdram, vexil_context* ctx);"),
              std::string::npos);
    EXPECT_NE(files["funcs_0.c"].find("void vx_copy_guest("), std::string::npos);
    EXPECT_NE(files["funcs.h"].find("void vx_copy_guest(uint8_t* rdram, vexil_context* ctx);"),
              std::string::npos);
    // The section table lists the wrapper at the routine's address, never the guest copy.
    const std::string& tables = files["funcs_sections.c"];
    // 0x18 is the offset of copy in its section, 0x80000418 - 0x80000400, and 0x8 is its size.
    // Calls looked up by address therefore reach the host hook first.
    EXPECT_NE(tables.find("{vx_copy, 0x18u, 0x8u}"), std::string::npos) << tables;
    EXPECT_EQ(tables.find("_guest"), std::string::npos);
}

TEST(HostHookRecipe, RefusesEntriesCalledTheWrongWay) {
    // Each pair is one recipe line and the exact error expected for it. An extra argument of 0
    // counts as an argument, so the osSendMesg_vexil line is refused just like the one that passes
    // 1.
    const std::pair<std::string, std::string> cases[] = {
        {"unpack1 = \"zanth_erz_unpack\"\n",
         "'zanth_erz_unpack' replaces unpack1 only as [\"zanth_erz_unpack\", method] with method 1 or 2"},
        {"unpack1 = [\"zanth_erz_unpack\", 3]\n",
         "'zanth_erz_unpack' replaces unpack1 only as [\"zanth_erz_unpack\", method] with method 1 or 2"},
        {"copy = [\"zanth_memcpy\", 1]\n", "'zanth_memcpy' takes no extra argument (replacing copy)"},
        {"copy = [\"osSendMesg_vexil\", 0]\n", "'osSendMesg_vexil' takes no extra argument (replacing copy)"},
        {"copy = \"pause_self\"\n", "'pause_self' is not a host entry that can replace the function copy"},
    };
    const std::vector<uint8_t> blob = module_blob();
    for (const auto& [line, message] : cases) {
        Recipe recipe;
        std::string error;
        // These lines are well formed, so parsing has to succeed; the mismatch with the signature
        // of the host entry is reported by generate_module_sources.
        ASSERT_TRUE(parse_recipe(config_with(line), symbols, "/", recipe, error)) << error;
        ModuleSources sources;
        EXPECT_FALSE(generate_module_sources(recipe, blob, sources, error)) << line;
        EXPECT_EQ(error, message) << line;
    }
    // Wrong shapes already fail in the parser: a bare integer, an array without its second
    // element, a quoted number where an integer belongs, and an integer in place of the entry
    // name.
    for (const char* line : {"copy = 5\n", "copy = [\"zanth_memcpy\"]\n",
                             "copy = [\"zanth_erz_unpack\", \"1\"]\n", "copy = [1, 2]\n"}) {
        Recipe recipe;
        std::string error;
        EXPECT_FALSE(parse_recipe(config_with(line), symbols, "/", recipe, error)) << line;
        EXPECT_NE(error.find("must be a non-empty string or [\"entry\", integer]"), std::string::npos)
            << error;
    }
}

} // namespace host_hook_recipe_test
