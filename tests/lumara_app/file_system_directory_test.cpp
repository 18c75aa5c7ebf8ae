// The folder file system: its listing against find(1), its reads, and paths that try to leave it.
#include "lumara/app/file_system_directory.h"
#include "tests/lumara_app/file_system_listing.h"
#include "tests/zip/zip_tools.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace file_system_directory_test {

namespace fs = std::filesystem;

class FileSystemDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.png", "one/b.dds", "one/two/c.json", "one/two/three/d e.bin"}) {
            zip_test::write_bytes(pack() / name, zip_test::as_bytes(std::string("bytes of ") + name));
        }
        fs::create_directories(pack() / "empty");
        zip_test::write_bytes(root_.path() / "secret.txt", zip_test::as_bytes("outside"));
    }
    fs::path pack() const { return root_.path() / "pack"; }

    zanth_test::TempFolder root_;
};

using file_system_test::listing;

TEST_F(FileSystemDirectoryTest, ListsTheRegularFilesFindFinds) {
    std::set<std::string> found;
    std::istringstream lines(zip_test::run_ok({"find", ".", "-type", "f", "-printf", "%P\\n"}, pack()).out);
    for (std::string line; std::getline(lines, line);) found.insert(line);
    ASSERT_EQ(found.size(), 4u);
    Lumara::FileSystemDirectory fileSystem(pack());
    EXPECT_EQ(listing(fileSystem), found);
}

TEST_F(FileSystemDirectoryTest, ReadsFilesInsideTheRootOnly) {
    fs::create_symlink(root_.path() / "secret.txt", pack() / "link-out.txt");
    fs::create_symlink(pack() / "a.png", pack() / "one" / "link-in.png");
    Lumara::FileSystemDirectory fileSystem(pack());

    const std::string expected = "bytes of one/two/c.json";
    EXPECT_EQ(fileSystem.getSize("one/two/c.json"), expected.size());
    std::string loaded(expected.size(), '\0');
    EXPECT_TRUE(fileSystem.load("one/two/c.json", reinterpret_cast<uint8_t*>(loaded.data()), loaded.size()));
    EXPECT_EQ(loaded, expected);
    EXPECT_TRUE(fileSystem.exists("one/b.dds"));
    EXPECT_EQ(fileSystem.makeCanonical("one/two/../b.dds"), "one/b.dds");
    EXPECT_EQ(fileSystem.makeCanonical("one/link-in.png"), "a.png");

    for (const std::string& path :
         std::vector<std::string>{"", "missing.png", "../secret.txt", "one/../../secret.txt",
                                  (root_.path() / "secret.txt").string(), "link-out.txt", "empty"}) {
        std::string buffer(16, '\0');
        EXPECT_FALSE(fileSystem.load(path, reinterpret_cast<uint8_t*>(buffer.data()), buffer.size())) << path;
        EXPECT_EQ(fileSystem.getSize(path), 0u) << path;
        if (path != "empty") {
            EXPECT_EQ(fileSystem.makeCanonical(path), "") << path;
            EXPECT_FALSE(fileSystem.exists(path)) << path;
        }
    }
    // The link out is not listed; the link inside is, under its target's name.
    EXPECT_EQ(listing(fileSystem).count("link-out.txt"), 0u);
}

TEST_F(FileSystemDirectoryTest, AMissingRootRaisesOnListing) {
    Lumara::FileSystemDirectory fileSystem(root_.path() / "nowhere");
    EXPECT_THROW(fileSystem.begin(), fs::filesystem_error);
    EXPECT_FALSE(fileSystem.exists("a.png"));
}

} // namespace file_system_directory_test
