// The demo's game library as the build made it once (demo_library.cmake): a test whose subject is not
// the first build starts from a copy instead of building the library again.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace demo_test {

// Leaves in `settings` what "--build-game --rom <the demo ROM>" leaves there: the game library and its
// manifest, the stored ROM and the default settings files.
inline testing::AssertionResult copy_built_game(const std::filesystem::path& settings) {
    const std::filesystem::path built = ZANTH_DEMO_LIBRARY_SETTINGS;
    std::error_code error;
    std::filesystem::create_directories(settings, error);
    if (!error) {
        std::filesystem::copy(built, settings,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              error);
    }
    if (error) return testing::AssertionFailure() << "copying " << built << ": " << error.message();
    return testing::AssertionSuccess();
}

} // namespace demo_test
