// The recipe format: the TOML subset, the configuration and symbol files, and what the tool makes of a
// recipe (host replacements, static functions, written files).
#include "translator/tool/module_sources.h"
#include "translator/tool/recipe.h"
#include "translator/tool/toml_reader.h"

#include "mips_encode.h"
#include "mips_samples.h"

#include <gtest/gtest.h>

namespace recipe_test {

using namespace N64Vexil::recipe;

// One document packs in the whole accepted subset, so each check below depends on the parser
// getting past everything before it: full-line and trailing comments, escaped quotes, a
// hexadecimal number with an underscore, a negative number, a mixed array and a repeated [[f]]
// header.
TEST(TomlReader, ReadsTheSubset) {
    std::string error;
    auto doc =
        parse_toml("# comment\n[input]\nname = \"a \\\"b\\\"\" # trailing\nhex = 0x8000_0400\nneg = -5\n"
                   "flag = true\nlist = [1, 'two', [3],]\n\n[[f]]\nx = 1\n[[f]]\nx = 2\r\n",
                   error);
    // The fatal form is needed because the lines after it dereference the result; a parse failure
    // then stops here and prints the parser's message.
    ASSERT_TRUE(doc) << error;
    const TomlTable* input = doc->table("input");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(*input->find("name")->string(), "a \"b\"");
    // The underscore is dropped and the value stays positive: 0x8000_0400 reads as 2147484672, not
    // as a negative 32-bit number.
    EXPECT_EQ(*input->find("hex")->integer(), 0x80000400);
    EXPECT_EQ(*input->find("neg")->integer(), -5);
    EXPECT_TRUE(*input->find("flag")->boolean());
    // The nested [3] counts as one element and the comma before the closing bracket adds none, so
    // 1, 'two' and [3] make three.
    EXPECT_EQ(input->find("list")->array()->size(), 3u);
    ASSERT_EQ(doc->elements("f").size(), 2u);
    // Elements keep their order in the text, and the carriage return that ends this last line must
    // not become part of the value 2.
    EXPECT_EQ(*doc->elements("f")[1]->find("x")->integer(), 2);
}

TEST(TomlReader, RejectsWhatItDoesNotRead) {
    const std::pair<const char*, const char*> cases[] = {
        {"a = 1\na = 2\n", "line 2: key 'a' appears twice"},
        {"[t]\n[t]\n", "line 2: table [t] appears twice"},
        {"a = \"open\n", "line 1: unterminated string"},
        {"a = 1.5\n", "line 1: '1.5' is not a string, integer, boolean or array"},
        {"a = 0x1_\n", "line 1: '0x1_' is not a string, integer, boolean or array"},
        {"a = 99999999999999999999\n",
         "line 1: '99999999999999999999' is not a string, integer, boolean or array"},
        {"[t\n", "line 1: a table header ends with ']' (']]' for an array element)"},
        {"a = 1 b\n", "line 1: text after the value"},
        {"a.b = 1\n", "line 1: expected '=' after the key"},
        {"a = \"\\q\"\n", "line 1: unknown escape in a string (\\\\, \\\", \\n and \\t are known)"},
    };
    for (auto [text, message] : cases) {
        // A new string for each case keeps a message from an earlier case from passing for this
        // one.
        std::string error;
        EXPECT_FALSE(parse_toml(text, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

// Shared by the recipe tests and small_module. The value functions_per_file = 1 puts each
// translated function in a file of its own, and the numbered file names expected further down rely
// on that.
constexpr const char* config =
    "[input]\ncode_blob = \"blob.bin\"\nsymbols = \"syms.toml\"\nentry = \"start\"\n"
    "[output]\nfolder = \"out\"\nfunctions_per_file = 1\n"
    "[host_functions]\nosSendMesg = \"osSendMesg_vexil\"\n";

TEST(Recipe, ConfigurationAndSymbols) {
    Recipe recipe;
    std::string error;
    // The symbol text goes in directly as the second argument, and the third is the folder against
    // which the relative paths of the configuration are resolved.
    ASSERT_TRUE(parse_recipe(config,
                             "[[section]]\nname = \"main\"\nrom = 0\nvram = 0x80000400\nsize = 0x20\n"
                             "[[function]]\nname = \"start\"\nvram = 0x80000400\nsize = 0x10\n",
                             "/recipes", recipe, error))
        << error;
    // The relative blob.bin joined to /recipes; the output folder below is resolved in the same
    // way.
    EXPECT_EQ(recipe.code_blob, "/recipes/blob.bin");
    EXPECT_EQ(recipe.output_folder, "/recipes/out");
    EXPECT_EQ(recipe.functions_per_file, 1u);
    ASSERT_EQ(recipe.host_functions.size(), 1u);
    EXPECT_EQ(recipe.host_functions[0].host_entry, "osSendMesg_vexil");
    ASSERT_EQ(recipe.functions.size(), 1u);
    EXPECT_EQ(recipe.functions[0].vram, 0x80000400u);

    const std::pair<const char*, const char*> bad_symbols[] = {
        {"[[function]]\nname = \"f\"\nvram = 0x80000400\n",
         "symbols: [[function]] at line 1 needs the key 'size'"},
        {"[[function]]\nname = \"f\"\nvram = 0x180000000\nsize = 4\n",
         "symbols: line 3: 'vram' must be an integer from 0 to 0xFFFFFFFF"},
        {"[[section]]\nname = \"s\"\nrom = 0\nvram = 0\nsize = 4\nalign = 4\n",
         "symbols: line 6: unknown key 'align' in [[section]] at line 1"},
        {"[section]\n",
         "symbols: only [[section]] and [[function]] entries belong here, not [section] at line 1"},
    };
    for (auto [text, message] : bad_symbols) {
        Recipe r;
        // The error string is reused without being cleared, so the exact comparison also shows
        // that each failure replaces the previous message instead of adding to it.
        EXPECT_FALSE(parse_recipe(config, text, "/", r, error));
        EXPECT_EQ(error, message);
    }
    Recipe r;
    // The symbol text is empty here, yet the message has to carry the configuration prefix and
    // name the missing entry key.
    EXPECT_FALSE(parse_recipe("[input]\ncode_blob = \"b\"\nsymbols = \"s\"\n", "", "/", r, error));
    EXPECT_EQ(error, "configuration: [input] at line 1 needs the key 'entry'");
}

// A small module: start calls the middle of g (a static function) and osSendMesg, which the host replaces.
Recipe small_module(std::vector<uint8_t>& blob) {
    using namespace mips;
    // The functions lie back to back: start takes 8 words from 0x80000400, g 5 words from
    // 0x80000420 and osSendMesg 2 words from 0x80000434, 15 words or 0x3C bytes in all. The jump
    // targets and the symbol text below repeat these numbers by hand, so adding or removing an
    // instruction means changing them too.
    ModuleBuilder module(0x80000400);
    // The first call goes to 0x80000428, the third word of g, where no symbol starts; that is what
    // makes the tool create a static function. The nop after each jump fills its delay slot, and
    // the last two pad start to 0x20 bytes.
    module.function("start", {jal(0x80000420 + 8), nop, jal(0x80000434), nop, jr(31), nop, nop, nop});
    module.function("g", {addiu(2, 0, 1), nop, addiu(2, 2, 1), jr(31), nop});
    module.function("osSendMesg", {jr(31), nop});
    blob = module.finish().rom;
    Recipe recipe;
    std::string error;
    // A non-fatal check, because the ASSERT macros return without a value and cannot be used in a
    // function that returns a Recipe.
    EXPECT_TRUE(parse_recipe(config,
                             "[[section]]\nname = \"main\"\nrom = 0\nvram = 0x80000400\nsize = 0x3C\n"
                             "[[function]]\nname = \"start\"\nvram = 0x80000400\nsize = 0x20\n"
                             "[[function]]\nname = \"g\"\nvram = 0x80000420\nsize = 0x14\n"
                             "[[function]]\nname = \"osSendMesg\"\nvram = 0x80000434\nsize = 0x8\n",
                             "/", recipe, error))
        << error;
    return recipe;
}

TEST(ModuleSources, HostReplacementsStaticFunctionsAndTables) {
    std::vector<uint8_t> blob;
    Recipe recipe = small_module(blob);
    ModuleSources sources;
    std::string error;
    ASSERT_TRUE(generate_module_sources(recipe, blob, sources, error)) << error;
    // The two are start and g; osSendMesg is counted as a host function instead, and the static
    // function has its own count.
    EXPECT_EQ(sources.translated, 2u);
    EXPECT_EQ(sources.static_functions, 1u);
    EXPECT_EQ(sources.host_functions, 1u);
    std::map<std::string, std::string> files;
    // Indexing by name makes the checks independent of the order of the files. A file that was not
    // generated reads as empty text, so its search fails instead of crashing.
    for (const auto& f : sources.files) files[f.name] = f.text;
    ASSERT_TRUE(files.contains("funcs_0.c") && files.contains("funcs_1.c") && files.contains("funcs_2.c"));
    EXPECT_NE(files["funcs_0.c"].find("static_0_80000428(rdram, ctx);"), std::string::npos);
    EXPECT_NE(files["funcs_0.c"].find("vx_osSendMesg(rdram, ctx);"), std::string::npos);
    // The static function is written after the functions of the symbol file, so with one function
    // per file it lands in the third.
    EXPECT_NE(files["funcs_2.c"].find("void static_0_80000428("), std::string::npos);
    EXPECT_NE(files["funcs_host.c"].find("vexil_host->osSendMesg_vexil(rdram, ctx);"), std::string::npos);
    // The entry holds the offset in the section, 0x80000428 - 0x80000400 = 0x28, and the size up
    // to the end of g, 0x80000434 - 0x80000428 = 0xC.
    EXPECT_NE(files["funcs_sections.c"].find("{static_0_80000428, 0x28u, 0xCu}"), std::string::npos);
    EXPECT_NE(files["funcs_sections.c"].find("vexil_boot_entry = vx_start;"), std::string::npos);
    EXPECT_NE(files["funcs.h"].find("void vx_g(uint8_t* rdram, vexil_context* ctx);"), std::string::npos);
}

TEST(ModuleSources, RecipeErrors) {
    std::vector<uint8_t> blob;
    std::string error;
    ModuleSources sources;
    {
        // Each block starts from a valid recipe and spoils a single field, so the expected message
        // can only come from that change.
        Recipe recipe = small_module(blob);
        recipe.host_functions[0].host_entry = "switch_error";
        EXPECT_FALSE(generate_module_sources(recipe, blob, sources, error));
        EXPECT_EQ(error, "'switch_error' is not a host entry that can replace the function osSendMesg");
    }
    {
        Recipe recipe = small_module(blob);
        recipe.sections[0].size = 0x1000;
        EXPECT_FALSE(generate_module_sources(recipe, blob, sources, error));
        EXPECT_EQ(error, "section main (0x1000 bytes at 0x0) lies outside the code blob of 0x3C bytes");
    }
    {
        Recipe recipe = small_module(blob);
        // Index 1 is g, as functions keep the order of the symbol text. Instructions are 4 bytes
        // long, so 6 would end in the middle of one.
        recipe.functions[1].size = 6;
        EXPECT_FALSE(generate_module_sources(recipe, blob, sources, error));
        EXPECT_EQ(error, "function g at 0x80000420 has size 0x6, not a positive multiple of 4");
    }
    {
        Recipe recipe = small_module(blob);
        recipe.entry = "missing";
        EXPECT_FALSE(generate_module_sources(recipe, blob, sources, error));
        EXPECT_EQ(error, "the entry function missing is not in the symbol file");
    }
}

TEST(ModuleSources, WritingNeverLeavesAHalfWrittenFile) {
    const auto folder = samples::fresh_folder("write_sources");
    std::filesystem::create_directories(folder / "funcs_1.c"); // a folder where a file must go
    samples::write_text(folder / "funcs_7.c", "stale");
    ModuleSources sources;
    // The files are listed so that the first can be written and the second meets the obstacle.
    sources.files = {{"funcs_0.c", "zero"}, {"funcs_1.c", "one"}};
    std::string error;
    EXPECT_FALSE(write_module_sources(folder, sources, error));
    // The message names the final file, not the temporary one, and the temporary file must be gone
    // after the failure.
    EXPECT_EQ(error, "cannot write " + (folder / "funcs_1.c").string());
    EXPECT_FALSE(std::filesystem::exists(folder / "funcs_1.c.tmp"));
    std::filesystem::remove_all(folder / "funcs_1.c");
    ASSERT_TRUE(write_module_sources(folder, sources, error)) << error;
    // A successful write also removes a generated file of an earlier run that the new set no
    // longer contains.
    EXPECT_FALSE(std::filesystem::exists(folder / "funcs_7.c"));
    EXPECT_TRUE(std::filesystem::exists(folder / "funcs_1.c"));
}

TEST(N64VexilTool, ReportsBadInputWithAnExitCode) {
    const auto folder = samples::fresh_folder("tool_errors");
    samples::Run usage = samples::run({ZANTH_N64VEXIL});
    // Status 2 stands for wrong usage, while the runs below that get a path but cannot use it end
    // with 1.
    EXPECT_EQ(usage.status, 2);
    samples::Run missing = samples::run({ZANTH_N64VEXIL, (folder / "zanth1.host.toml").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("[N64Vexil] error: cannot read"), std::string::npos);
    // The file now exists but gives an integer where a string is needed, so the run gets past
    // reading and fails in the configuration check.
    samples::write_text(folder / "zanth1.host.toml", "[input]\ncode_blob = 5\n");
    samples::Run broken = samples::run({ZANTH_N64VEXIL, (folder / "zanth1.host.toml").string()});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(
        broken.output.find("zanth1.host.toml: configuration: line 2: 'code_blob' must be a non-empty string"),
        std::string::npos)
        << broken.output;
    // Neither failed run may leave an output folder beside the configuration.
    EXPECT_FALSE(std::filesystem::exists(folder / "VexililedFuncs"));
}

} // namespace recipe_test
