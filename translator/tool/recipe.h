// The class recipe the translator tool reads: the configuration file (where the code blob and the
// symbols are, where the C goes, which functions the host replaces) and the symbol file (sections and
// functions). The format is described in RECIPES.md beside this file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace N64Vexil::recipe {

struct RecipeSection {
    std::string name;
    uint32_t rom = 0; // offset in the code blob
    uint32_t vram = 0;
    uint32_t size = 0;
};

struct RecipeFunction {
    std::string name;
    uint32_t vram = 0;
    uint32_t size = 0;
};

struct HostReplacement {
    std::string function;   // the console-library function's name in the symbol file
    std::string host_entry; // the host function table entry that stands in for it
    // The extra host argument of an entry that takes one (the packing method of zanth_erz_unpack).
    std::optional<int64_t> argument;
};

struct Recipe {
    std::filesystem::path code_blob;
    std::filesystem::path symbols;
    std::filesystem::path output_folder;
    std::string entry; // the function the game library's boot entry is
    uint32_t functions_per_file = 100;
    std::vector<HostReplacement> host_functions;
    std::vector<RecipeSection> sections;
    std::vector<RecipeFunction> functions;
};

// Reads the configuration file and the symbol file it names. Relative paths are taken from the
// configuration file's folder. False with a one-line reason in `error`.
bool load_recipe(const std::filesystem::path& config, Recipe& recipe, std::string& error);

// Parses both files' texts; `folder` resolves relative paths.
bool parse_recipe(std::string_view config_text, std::string_view symbols_text,
                  const std::filesystem::path& folder, Recipe& recipe, std::string& error);

// Parses the configuration alone (the symbols path is then known).
bool parse_config(std::string_view text, const std::filesystem::path& folder, Recipe& recipe,
                  std::string& error);
bool parse_symbols(std::string_view text, Recipe& recipe, std::string& error);

} // namespace N64Vexil::recipe
