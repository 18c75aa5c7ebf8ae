/*
 * Looks for the compiler in the resources folder and fills either the toolchain record or the
 * error text, leaving the other untouched.
 */
#include "firstrun/toolchain.h"

#include <cstdlib>
#include <system_error>

namespace zanth::firstrun {

namespace fs = std::filesystem;

bool find_toolchain(const fs::path& resources, Toolchain& toolchain, std::string& error) {
    bool fake_missing = std::getenv("ZANTH_FAKE_NO_COMPILER") != nullptr;
    fs::path bin = resources / "toolchain" / "bin";
    std::error_code ec;
    // The error_code overload reports failure without throwing, so a path that cannot be checked
    // counts as a missing compiler.
    if (!fake_missing && fs::exists(bin / "clang", ec)) {
        // Debian's clang targets this machine already: no target flags are needed.
        toolchain = {
            (bin / "clang").string(), (bin / "clang++").string(), {}, "clang (resources/toolchain/bin)"};
        return true;
    }
    error = missing_compiler_text;
    return false;
}

} // namespace zanth::firstrun
