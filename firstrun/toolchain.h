// The C/C++ compiler the game library is built with. The project's set-up places Debian's
// clang and clang++ (or links to them) in resources/toolchain/bin.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zanth::firstrun {

struct Toolchain {
    std::string cc;                 // C compiler
    std::string cxx;                // C++ compiler, also the linker
    std::vector<std::string> flags; // put right after the program in every compile and link command
    std::string description;        // shown after "[first-run]   using "
};

inline constexpr const char* missing_compiler_text =
    "The bundled compiler (resources/toolchain/bin/clang) is missing: reinstall the app.";

// Fills the record from resources/toolchain/bin. False with missing_compiler_text when clang
// is not there, or whenever ZANTH_FAKE_NO_COMPILER is set (to any value, empty included).
bool find_toolchain(const std::filesystem::path& resources, Toolchain& toolchain, std::string& error);

} // namespace zanth::firstrun
