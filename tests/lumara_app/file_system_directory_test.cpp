// The folder file system: its listing against find(1) and within its bounds, its reads, links followed
// wherever they lead, and paths whose text tries to leave it.
#include "lumara/app/file_system_directory.h"
#include "tests/lumara_app/file_system_listing.h"
#include "tests/zip/zip_tools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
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

// Links that lead out of the pack are listed under their own names when they lead to a regular file,
// as find's -xtype f has it; links to folders are not entered, so a link to the pack's own parent
// makes the walk go round no more than find's.
TEST_F(FileSystemDirectoryTest, ListsTheRegularFilesFindFinds) {
    fs::create_symlink(root_.path() / "secret.txt", pack() / "one" / "shared.png");
    fs::create_directory_symlink(root_.path(), pack() / "one" / "two" / "up");
    ASSERT_EQ(mkfifo((root_.path() / "pipe").c_str(), 0600), 0);
    fs::create_symlink(root_.path() / "pipe", pack() / "pipe.png");
    fs::create_symlink("/dev/zero", pack() / "zero.png");
    std::set<std::string> found;
    std::istringstream lines(zip_test::run_ok({"find", ".", "-xtype", "f", "-printf", "%P\\n"}, pack()).out);
    for (std::string line; std::getline(lines, line);) found.insert(line);
    ASSERT_EQ(found.size(), 5u);
    Lumara::FileSystemDirectory fileSystem(pack());
    EXPECT_EQ(listing(fileSystem), found);
}

TEST_F(FileSystemDirectoryTest, ReadsFilesBelowTheRootAndWhereverItsLinksLead) {
    fs::create_symlink(root_.path() / "secret.txt", pack() / "link-out.txt");
    fs::create_symlink(pack() / "a.png", pack() / "one" / "link-in.png");
    zip_test::write_bytes(root_.path() / "shared" / "s.png", zip_test::as_bytes("shared bytes"));
    fs::create_directory_symlink(root_.path() / "shared", pack() / "shared");
    fs::create_directory_symlink(root_.path(), pack() / "up");
    ASSERT_EQ(mkfifo((root_.path() / "pipe").c_str(), 0600), 0);
    fs::create_symlink(root_.path() / "pipe", pack() / "pipe.png");
    Lumara::FileSystemDirectory fileSystem(pack());

    const std::string expected = "bytes of one/two/c.json";
    EXPECT_EQ(fileSystem.getSize("one/two/c.json"), expected.size());
    std::string loaded(expected.size(), '\0');
    EXPECT_TRUE(fileSystem.load("one/two/c.json", reinterpret_cast<uint8_t*>(loaded.data()), loaded.size()));
    EXPECT_EQ(loaded, expected);
    EXPECT_TRUE(fileSystem.exists("one/b.dds"));
    EXPECT_EQ(fileSystem.makeCanonical("one/two/../b.dds"), "one/b.dds");
    EXPECT_EQ(fileSystem.makeCanonical("one/link-in.png"), "a.png");

    // Through links out of the pack, files read under the paths that reached them; a link back into
    // the pack gives the name inside it.
    for (const auto& [path, bytes] :
         std::vector<std::pair<std::string, std::string>>{{"link-out.txt", "outside"},
                                                          {"shared/s.png", "shared bytes"},
                                                          {"up/shared/s.png", "shared bytes"}}) {
        EXPECT_TRUE(fileSystem.exists(path)) << path;
        EXPECT_EQ(fileSystem.makeCanonical(path), path);
        EXPECT_EQ(fileSystem.getSize(path), bytes.size()) << path;
        std::string read(bytes.size(), '\0');
        EXPECT_TRUE(fileSystem.load(path, reinterpret_cast<uint8_t*>(read.data()), read.size())) << path;
        EXPECT_EQ(read, bytes);
    }
    EXPECT_EQ(fileSystem.makeCanonical("up/pack/one/b.dds"), "one/b.dds");
    EXPECT_EQ(fileSystem.makeCanonical("shared/../one/b.dds"), "one/b.dds") << "dot segments go first";

    // A path longer than the system takes is simply not there.
    std::string tooLong;
    for (int i = 0; i < 2500; ++i) tooLong += "x/";
    // A path whose text climbs out of the root names nothing, and a FIFO is there but does not read.
    for (const std::string& path : std::vector<std::string>{
             "", "missing.png", "../secret.txt", "one/../../secret.txt", "up/../secret.txt",
             (root_.path() / "secret.txt").string(), "empty", tooLong, "a.png/inside", "pipe.png"}) {
        std::string buffer(16, '\0');
        EXPECT_FALSE(fileSystem.load(path, reinterpret_cast<uint8_t*>(buffer.data()), buffer.size())) << path;
        EXPECT_EQ(fileSystem.getSize(path), 0u) << path;
        if (path != "empty" && path != "pipe.png") {
            EXPECT_EQ(fileSystem.makeCanonical(path), "") << path;
            EXPECT_FALSE(fileSystem.exists(path)) << path;
        }
    }
    // The link out is listed under its own name, the link inside under its target's; the FIFO is not.
    const std::set<std::string> listed = listing(fileSystem);
    EXPECT_EQ(listed.count("link-out.txt"), 1u);
    EXPECT_EQ(listed.count("one/link-in.png"), 0u);
    EXPECT_EQ(listed.count("pipe.png"), 0u);
}

// Many paths at once, each folder listed once, answer as one path at a time does: links in and out,
// folders that are links, dot segments, missing folders, files taken for folders, folders themselves.
TEST_F(FileSystemDirectoryTest, FindingManyFilesAnswersAsOneAtATime) {
    fs::create_symlink(root_.path() / "secret.txt", pack() / "link-out.txt");
    fs::create_symlink(pack() / "a.png", pack() / "one" / "link-in.png");
    fs::create_directory_symlink(pack() / "one" / "two", pack() / "two-link");
    fs::create_directory_symlink(root_.path(), pack() / "up-link");
    zip_test::write_bytes(pack() / "back\\slash.png", zip_test::as_bytes("bytes"));
    Lumara::FileSystemDirectory fileSystem(pack());
    const std::vector<std::string> paths{"a.png",
                                         "one/b.dds",
                                         "one/two/c.json",
                                         "one/two/three/d e.bin",
                                         "one/link-in.png",
                                         "link-out.txt",
                                         "two-link/c.json",
                                         "two-link/three/d e.bin",
                                         "up-link/secret.txt",
                                         "up-link/pack/a.png",
                                         "one/./b.dds",
                                         "one/two/../b.dds",
                                         "one//b.dds",
                                         "../secret.txt",
                                         (root_.path() / "secret.txt").string(),
                                         "missing.png",
                                         "no/such/folder.png",
                                         "a.png/inside",
                                         "empty",
                                         "one",
                                         "one/two/",
                                         "back\\slash.png",
                                         "",
                                         "one/b.DDS"};
    std::vector<std::string> oneAtATime;
    for (const std::string& path : paths) {
        const std::string canonical = fileSystem.makeCanonical(path);
        oneAtATime.push_back(!canonical.empty() && fileSystem.exists(canonical) ? canonical : "");
    }
    EXPECT_EQ(fileSystem.findFiles(paths), oneAtATime);
    // The answers themselves, for the cases that matter most.
    EXPECT_EQ(oneAtATime[4], "a.png");
    EXPECT_EQ(oneAtATime[5], "link-out.txt");
    EXPECT_EQ(oneAtATime[6], "one/two/c.json");
    EXPECT_EQ(oneAtATime[8], "up-link/secret.txt");
    EXPECT_EQ(oneAtATime[9], "a.png");
    EXPECT_EQ(oneAtATime[11], "one/b.dds");
}

TEST_F(FileSystemDirectoryTest, AWholeReadSaysWhyAFileCannotBeRead) {
    fs::create_symlink(root_.path() / "secret.txt", pack() / "link-out.txt");
    fs::create_symlink("/dev/zero", pack() / "zero");
    fs::create_symlink(pack() / "nowhere", pack() / "dangling");
    fs::create_symlink(pack() / "a.png", pack() / "one" / "link-in");
    fs::create_directory_symlink(root_.path(), pack() / "up");
    ASSERT_EQ(mkfifo((root_.path() / "pipe").c_str(), 0600), 0);
    fs::create_symlink(root_.path() / "pipe", pack() / "pipe-out");
    Lumara::FileSystemDirectory fileSystem(pack());
    using Lumara::FileRead;
    struct Case {
        std::string path;
        uint64_t maxSize;
        FileRead read;
        std::string bytes;
    };
    const Case cases[] = {
        {"one/two/c.json", 23, FileRead::Ok, "bytes of one/two/c.json"},
        {"one/link-in", 100, FileRead::Ok, "bytes of a.png"},
        {"one/./two/../b.dds", 100, FileRead::Ok, "bytes of one/b.dds"},
        {"one/two/c.json", 22, FileRead::TooLarge, ""},
        {"missing", 100, FileRead::Missing, ""},
        {"dangling", 100, FileRead::Missing, ""},
        {"a.png/inside", 100, FileRead::Missing, ""},
        {"", 100, FileRead::Missing, ""},
        {"link-out.txt", 100, FileRead::Ok, "outside"},
        {"up/secret.txt", 100, FileRead::Ok, "outside"},
        {"up/../secret.txt", 100, FileRead::Missing, ""}, // dot segments go before links
        {"pipe-out", 100, FileRead::NotRegularFile, ""},
        {"../secret.txt", 100, FileRead::OutsideRoot, ""},
        {(root_.path() / "secret.txt").string(), 100, FileRead::OutsideRoot, ""},
        {"zero", 100, FileRead::NotRegularFile, ""},
        {"empty", 100, FileRead::NotRegularFile, ""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(fileSystem.readWhole(c.path, c.maxSize, bytes), c.read) << c.path;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.path;
        // A read of the start finds what a whole read finds, whatever the file's size.
        const bool large = c.read == FileRead::TooLarge;
        bytes = {1, 2, 3};
        EXPECT_EQ(fileSystem.readStart(c.path, 4, bytes), large ? FileRead::Ok : c.read) << c.path;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), large ? "byte" : c.bytes.substr(0, 4)) << c.path;
    }
}

// Each bound on the fixture's tree: what lies past it is left out, and each listing says so in one
// line naming the folder.
TEST_F(FileSystemDirectoryTest, EachBoundOfTheListingLeavesOutWhatLiesPastItInOneLine) {
    const std::set<std::string> all{"a.png", "one/b.dds", "one/two/c.json", "one/two/three/d e.bin"};
    const std::set<std::string> upper{"a.png", "one/b.dds", "one/two/c.json"};
    struct Case {
        const char* name;
        Lumara::FolderListingLimits limits;
        std::set<std::string> listed; // empty: any two of all
        std::string message;
    };
    const Case cases[] = {
        {"none", {}, all, ""},
        {"depth", {2, 100, 100}, upper, ": files more than 2 folders deep are not read.\n"},
        {"depth 0", {0, 100, 100}, {"a.png"}, ": files more than 0 folders deep are not read.\n"},
        {"path length", {32, 100, 14}, upper, ": files whose path is longer than 14 bytes are not read.\n"},
        {"entries", {32, 2, 100}, {}, ": only the first 2 files and folders are read.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lumara::FileSystemDirectory fileSystem(pack(), c.limits);
        for (int walk = 0; walk < 2; ++walk) {
            testing::internal::CaptureStderr();
            const std::set<std::string> listed = listing(fileSystem);
            const std::string messages = testing::internal::GetCapturedStderr();
            EXPECT_EQ(messages, c.message.empty() ? "" : pack().string() + c.message);
            if (!c.listed.empty()) {
                EXPECT_EQ(listed, c.listed);
                continue;
            }
            EXPECT_LE(listed.size(), 2u);
            EXPECT_TRUE(std::includes(all.begin(), all.end(), listed.begin(), listed.end()));
        }
    }
    // Files past the bounds can still be read by their path, within the path length.
    Lumara::FileSystemDirectory shallow(pack(), {0, 100, 100});
    EXPECT_EQ(shallow.makeCanonical("one/two/three/d e.bin"), "one/two/three/d e.bin");
}

TEST_F(FileSystemDirectoryTest, AMissingRootRaisesOnListing) {
    Lumara::FileSystemDirectory fileSystem(root_.path() / "nowhere");
    EXPECT_THROW(fileSystem.begin(), fs::filesystem_error);
    EXPECT_FALSE(fileSystem.exists("a.png"));
}

} // namespace file_system_directory_test
