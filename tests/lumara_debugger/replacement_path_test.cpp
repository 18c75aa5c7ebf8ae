// The path a replacement chosen in the debugger is recorded with: relative to the loaded folder,
// through links and parent steps.
#include "lumara/inspector/texture_replacement_pane.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace replacement_path_test {

namespace fs = std::filesystem;

TEST(ReplacementPathTest, RelativeToTheCanonicalPackFolder) {
    const zanth_test::TempFolder root;
    fs::create_directories(root.path() / "pack" / "ui");
    fs::create_directories(root.path() / "elsewhere");
    fs::create_directory_symlink(root.path() / "pack", root.path() / "link");
    struct Case {
        fs::path file;
        fs::path folder;
        fs::path expected;
    };
    const Case cases[] = {
        {root.path() / "pack" / "ui" / "a.png", root.path() / "pack", "ui/a.png"},
        {root.path() / "link" / "ui" / "b.dds", root.path() / "pack", "ui/b.dds"}, // through the link
        {root.path() / "pack" / "ui" / ".." / "c.png", root.path() / "pack", "c.png"},
        {root.path() / "elsewhere" / "d.png", root.path() / "pack", "../elsewhere/d.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lumara::replacementRelativePath(c.file, c.folder), c.expected) << c.file;
    }
}

} // namespace replacement_path_test
