// Turns a recipe and its code blob into the C sources of a game library: the translated functions in
// "funcs_N.c" files, "funcs_host.c" with the functions the host replaces, "funcs_sections.c" with the
// section and function tables, and "funcs.h" declaring all of it.
#pragma once

#include "translator/tool/recipe.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace N64Vexil::recipe {

struct SourceFile {
    std::string name; // file name inside the output folder
    std::string text;
};

struct ModuleSources {
    std::vector<SourceFile> files;
    std::size_t translated = 0;       // functions translated from the recipe
    std::size_t static_functions = 0; // further functions that calls into their middle needed
    std::size_t host_functions = 0;   // functions the host replaces
};

// Translates every function of the recipe. False with a reason in `error`; the translator prints its
// own messages for a function it cannot translate.
bool generate_module_sources(const Recipe& recipe, std::span<const uint8_t> code_blob, ModuleSources& sources,
                             std::string& error);

// Writes the files into `folder` (created when missing), each through a temporary name, and removes
// "funcs_*.c" files an earlier run left there.
bool write_module_sources(const std::filesystem::path& folder, const ModuleSources& sources,
                          std::string& error);

} // namespace N64Vexil::recipe
