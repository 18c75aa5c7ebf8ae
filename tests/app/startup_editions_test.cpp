// The line that ends a start without a runnable edition says what the player can do with what exists.
#include "app/startup_editions.h"

#include <gtest/gtest.h>

#include <vector>

namespace startup_editions_test {

// An edition row that is zero apart from its disabled value; zero there means the edition is
// enabled.
zanth::VersionInfo row(std::uint32_t disabled) {
    zanth::VersionInfo version{};
    version.disabled = disabled;
    return version;
}

TEST(StartupEditions, TheNoEditionLineNamesWhatIsMissing) {
    const std::filesystem::path resources = "/opt/zanth/resources";
    // One enabled row among disabled ones is enough for the first wording, which says that the
    // recipes are missing and names the classes folder below the given resources path.
    const std::vector<zanth::VersionInfo> enabled = {row(1), row(0)};
    EXPECT_EQ(
        zanth::startup::no_runnable_edition_line(enabled, resources),
        "[zanth] this build has no runnable ROM version (no recipe in /opt/zanth/resources/classes serves "
        "its editions: start the program where the build placed it, beside its resources folder, or load "
        "a game library with --game-lib FILE or ZANTH_GAME_LIB)\n");
    // With 1 and 2 both rows are disabled, so any value but zero counts. The advice then changes
    // from where to start the program to how to build it.
    const std::vector<zanth::VersionInfo> disabled = {row(1), row(2)};
    EXPECT_EQ(
        zanth::startup::no_runnable_edition_line(disabled, resources),
        "[zanth] this build has no runnable ROM version (its table of editions disables every one: build "
        "the program with an editions file that enables one, -DZANTH_EDITIONS_FILE=FILE)\n");
}

} // namespace startup_editions_test
