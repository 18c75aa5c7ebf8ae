// Mod packages that are plain folders: regular files read within their limits; folders, FIFOs,
// devices, dangling links and link loops do not, each with its reason; names that would leave the
// folder are refused.
#include "mods/loose_mod_file_handle.h"
#include "tests/zip/zip_tools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

namespace loose_mod_file_handle_test {

using vexil::mods::LooseModFileHandle;
using vexil::mods::ModOpenError;
using Read = vexil::mods::PackageFileRead;
using zip_test::Bytes;

// Each test works below one temporary folder. path() joins a name to it, so the case tables can
// name files and folders relative to it.
class LooseModFileHandleTest : public ::testing::Test {
protected:
    std::filesystem::path path(const std::string& name) const { return folder_.path() / name; }
    zanth_test::TempFolder folder_;
};

TEST_F(LooseModFileHandleTest, OpensFoldersOnly) {
    std::filesystem::create_directories(path("mod"));
    zip_test::write_bytes(path("file"), zip_test::as_bytes("x"));
    std::filesystem::create_directory_symlink(path("mod"), path("linked"));
    // The link is its own target, so following it ends in an error instead of "no such file". The
    // table expects FileError for it, the same as for a name that is missing.
    std::filesystem::create_symlink(path("loop"), path("loop"));
    const struct {
        const char* name;
        ModOpenError expected;
    } cases[] = {
        {"mod", ModOpenError::Good},
        {"linked", ModOpenError::Good},
        {"file", ModOpenError::NotAFileOrFolder},
        {"missing", ModOpenError::FileError},
        {"loop", ModOpenError::FileError},
    };
    for (const auto& c : cases) {
        // No row expects DoesNotExist, so a constructor that left `error` untouched would fail on
        // each of them, the good folders included.
        ModOpenError error = ModOpenError::DoesNotExist;
        LooseModFileHandle handle(path(c.name), error);
        EXPECT_EQ(error, c.expected) << c.name;
    }
}

TEST_F(LooseModFileHandleTest, ReadsAndExistence) {
    const std::filesystem::path mod = path("mod");
    const Bytes manifest = zip_test::as_bytes(R"({"id": "loose"})");
    zip_test::write_bytes(mod / "mod.json", manifest);
    zip_test::write_bytes(mod / "sub" / "mod_syms.bin", zip_test::as_bytes("syms"));
    zip_test::write_bytes(mod / "thumb.png", {});
    zip_test::write_bytes(path("outside.txt"), zip_test::as_bytes("not the mod's"));
    // Sparse files just past the manifest's 1 MiB limit, under the manifest's name and another.
    std::filesystem::create_directories(path("big/mod.json").parent_path());
    zip_test::write_bytes(path("big") / "mod.json", {});
    // resize_file fills the new space with zeros. The size is 1048577 bytes, one more than the
    // limit, so the smallest size that must be refused is the one tested.
    std::filesystem::resize_file(path("big") / "mod.json", (1 << 20) + 1);
    // The copy is made after the resize, so both files have the same size and bytes and differ in
    // name alone. That shows the limit depends on which file is asked for.
    std::filesystem::copy_file(path("big") / "mod.json", path("big") / "patch.bps");
    std::filesystem::create_directories(path("nested/mod.json"));
    // Nothing ever writes to this FIFO. A plain blocking open for reading would wait for a writer
    // and hang the test, so the handle has to look at the file's type first.
    ASSERT_EQ(mkfifo((mod / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(mod / "fifo", mod / "fifo_link");
    // A symbolic link may be made before its target exists, so loop_a can name loop_b one line
    // ahead of it.
    std::filesystem::create_symlink(mod / "loop_b", mod / "loop_a");
    std::filesystem::create_symlink(mod / "loop_a", mod / "loop_b");
    std::filesystem::create_symlink(mod / "gone", mod / "dangling");
    // /dev/zero has no end, so a read that went on to the end of the file would not return.
    std::filesystem::create_symlink("/dev/zero", mod / "device");
    std::filesystem::create_symlink(mod / "mod.json", mod / "manifest_link");

    const struct {
        const char* what;
        std::string folder;
        // A std::string and not a C string, because one row has a NUL inside: its 13 characters
        // are the 8 of mod.json, the NUL and the 4 of .txt. Cut at the NUL it would name a real
        // file.
        std::string name;
        // Kept apart from `contents`: a FIFO, a device or a file past its limit exists but gives
        // no bytes, while a link that leads nowhere does not exist.
        bool exists;
        std::optional<Bytes> contents; // nothing: not found
        Read outcome;
    } cases[] = {
        {"regular file", "mod", "mod.json", true, manifest, Read::Ok},
        {"in a subfolder", "mod", "sub/mod_syms.bin", true, zip_test::as_bytes("syms"), Read::Ok},
        {"zero length", "mod", "thumb.png", true, Bytes{}, Read::Ok},
        {"link to a regular file", "mod", "manifest_link", true, manifest, Read::Ok},
        {"missing", "mod", "mod_binary.bin", false, std::nullopt, Read::Missing},
        {"a folder named mod.json", "nested", "mod.json", false, std::nullopt, Read::Missing},
        {"a FIFO", "mod", "fifo", true, std::nullopt, Read::Unreadable},
        {"a link to a FIFO", "mod", "fifo_link", true, std::nullopt, Read::Unreadable},
        {"a device", "mod", "device", true, std::nullopt, Read::Unreadable},
        {"a link loop", "mod", "loop_a", false, std::nullopt, Read::Missing},
        {"a dangling link", "mod", "dangling", false, std::nullopt, Read::Missing},
        {"mod.json past its 1 MiB limit", "big", "mod.json", true, std::nullopt, Read::TooLarge},
        {"the same size as a ROM patch", "big", "patch.bps", true, Bytes((1 << 20) + 1, 0), Read::Ok},
        {"a parent step", "mod", "../outside.txt", false, std::nullopt, Read::Missing},
        {"a parent step inside", "mod", "sub/../mod.json", false, std::nullopt, Read::Missing},
        {"a backslash parent step", "mod", "..\\outside.txt", false, std::nullopt, Read::Missing},
        {"an absolute name", "mod", (mod / "mod.json").string(), false, std::nullopt, Read::Missing},
        {"a leading backslash", "mod", "\\mod.json", false, std::nullopt, Read::Missing},
        {"an empty name", "mod", "", false, std::nullopt, Read::Missing},
        {"a NUL inside", "mod", std::string("mod.json\0.txt", 13), false, std::nullopt, Read::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModOpenError error = ModOpenError::DoesNotExist;
        const LooseModFileHandle handle(path(c.folder), error);
        ASSERT_EQ(error, ModOpenError::Good);
        // Starts as the opposite of what the row expects, so read_file must set it both ways: to
        // true for mod.json, to false for a missing file.
        bool found = !c.contents.has_value();
        const Bytes contents = handle.read_file(c.name, found);
        EXPECT_EQ(found, c.contents.has_value());
        // A read that fails must return no bytes. The zero length file returns none either, so
        // `found` is what tells the two apart.
        EXPECT_EQ(contents, c.contents.value_or(Bytes{}));
        EXPECT_EQ(handle.file_exists(c.name), c.exists);
        Read outcome = Read::Ok;
        // The overload that reports an outcome must return the same bytes as the one that reports
        // a bool.
        EXPECT_EQ(handle.read_file(c.name, outcome), contents);
        EXPECT_EQ(outcome, c.outcome);
    }
}

} // namespace loose_mod_file_handle_test
