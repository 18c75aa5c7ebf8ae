// The manifest and the reuse decision: every input that changes forces a rebuild with its
// reason, an unchanged set is reused, and the resources digest sees what it should.
#include "firstrun/manifest.h"
#include "firstrun/resources_digest.h"
#include "firstrun/reuse.h"

#include "temp_folder.h"

#include <functional>
#include <sys/stat.h>
#include <xxhash.h>

namespace manifest_test {

namespace fs = std::filesystem;
using namespace zanth::firstrun;
using zanth::test::read_file;
using zanth::test::write_file;

// Public: the table's cases change the fixture's state.
class ManifestTest : public ::testing::Test {
public:
    // Lays out resources, a library and a matching manifest, a state that load_if_current accepts
    // as it stands. The table test calls this again for each case to get back to that state.
    void SetUp() override {
        edition_.code_class = "main";
        edition_.rom_xxh3 = 0x0123456789abcdefULL;
        write_file(resources() / "classes" / "main" / "blob.txt", "xxh3.demo 1234\n");
        write_file(resources() / "sdk" / "include" / "game.h", "#pragma once\n");
        write_file(resources() / "tools" / "N64Vexil", "tool");
        // The literal is split because "\x7fE" would be read as one longer hex escape. The length
        // is 1 + 17 = 18 bytes, the size that the format test expects in the manifest.
        write_file(library(), std::string("\x7f"
                                          "ELF library bytes",
                                          18));
        // Has to come after the files above, since the manifest holds digests of their contents.
        build_manifest();
        request_ = {folder_ / "settings", resources(), {}, false};
        // Reads recipe_class_ at call time, so a case can still change it after SetUp.
        services_.recipe_exists = [this](std::string_view code_class) { return code_class == recipe_class_; };
        // Stands in for the real loader and notes the path. An empty loaded_ afterwards means that
        // the loader was not called.
        services_.load_library = [this](const fs::path& path, std::string_view, std::string&) {
            loaded_ = path;
            return true;
        };
    }

    fs::path resources() const { return folder_ / "resources"; }
    fs::path library() const { return folder_ / "settings" / "game" / "zanth1_game_main.so"; }

    // What the build writes once the library is in place.
    void build_manifest() {
        std::string line1, line2, error;
        ASSERT_TRUE(expected_inputs(edition_, resources(), line1, error)) << error;
        ASSERT_TRUE(library_line(library(), line2));
        // Both lines bring their own line break, so they are simply joined.
        write_file(stamp_path(library()), line1 + line2);
    }

    // Changes the first match only. A missing match fails the test, so a new manifest format
    // cannot quietly turn a case into one that changes nothing.
    void replace_in_manifest(const std::string& from, const std::string& to) {
        std::string text = read_file(stamp_path(library()));
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << text;
        write_file(stamp_path(library()), text.replace(at, from.size(), to));
    }

    zanth::test::TempFolder folder_;
    zanth::VersionInfo edition_{};
    ReuseRequest request_;
    ReuseServices services_;
    // The one code class for which the fake services report a recipe.
    std::string recipe_class_ = "main";
    fs::path loaded_;
};

TEST_F(ManifestTest, FormatOfTheTwoLines) {
    uint64_t res = 0;
    std::string error;
    ASSERT_TRUE(resources_digest(resources(), res, error));
    const std::string bytes = read_file(library());
    EXPECT_EQ(read_file(stamp_path(library())),
              "abi=7 class=main res=" + hex64(res) + " rom=0123456789abcdef\nlib=" +
                  hex64(XXH3_64bits(bytes.data(), bytes.size())) + " size=18\n");
    // The ending is added after ".so" and does not replace it.
    EXPECT_EQ(stamp_path(library()).filename(), "zanth1_game_main.so.stamp");
    EXPECT_EQ(hex64(0xab), "00000000000000ab");
}

// Each case makes one change to an accepted state and names the reason it must give. An empty
// reason means that the library is still reused, as for dot files, links and folders outside the
// digest.
TEST_F(ManifestTest, EachChangedInputForcesARebuildWithItsReason) {
    const struct {
        const char* what;
        std::function<void(ManifestTest&)> change;
        std::string reason;
    } cases[] = {
        {"nothing", [](ManifestTest&) {}, ""},
        {"a dot file under sdk", [](ManifestTest& t) { write_file(t.resources() / "sdk" / ".hidden", "x"); },
         ""},
        {"a link under tools",
         [](ManifestTest& t) { fs::create_symlink("/etc/hostname", t.resources() / "tools" / "link"); }, ""},
        {"a folder that is not walked",
         [](ManifestTest& t) { write_file(t.resources() / "toolchain" / "bin" / "clang", "cc"); }, ""},
        {"ROM digest", [](ManifestTest& t) { t.edition_.rom_xxh3 ^= 1; }, reason_other_inputs},
        {"a new sdk file", [](ManifestTest& t) { write_file(t.resources() / "sdk" / "extra.c", ""); },
         reason_other_inputs},
        {"a changed tool", [](ManifestTest& t) { write_file(t.resources() / "tools" / "N64Vexil", "tool2"); },
         reason_other_inputs},
        {"a renamed recipe file",
         [](ManifestTest& t) {
             // The bytes stay the same and only the name changes, so this shows that file names
             // count in the digest too.
             fs::rename(t.resources() / "classes" / "main" / "blob.txt",
                        t.resources() / "classes" / "main" / "b.txt");
         },
         reason_other_inputs},
        {"code class", [](ManifestTest& t) { t.replace_in_manifest("class=main", "class=other"); },
         reason_other_inputs},
        {"interface version", [](ManifestTest& t) { t.replace_in_manifest("abi=7", "abi=6"); },
         reason_other_inputs},
        {"library bytes", [](ManifestTest& t) { write_file(t.library(), "other library bytes"); },
         reason_damaged},
        {"library grown",
         [](ManifestTest& t) { write_file(t.library(), read_file(t.library()) + std::string(1, '\0')); },
         reason_damaged},
        {"manifest with line 1 only",
         [](ManifestTest& t) {
             std::string text = read_file(stamp_path(t.library()));
             write_file(stamp_path(t.library()), text.substr(0, text.find('\n') + 1));
         },
         reason_damaged},
        {"manifest with a third line",
         [](ManifestTest& t) {
             write_file(stamp_path(t.library()), read_file(stamp_path(t.library())) + "x\n");
         },
         reason_damaged},
        {"manifest without its last line break",
         [](ManifestTest& t) {
             // Drops a single byte. Both lines can still be read in full, yet the manifest counts
             // as damaged because its end is missing.
             std::string text = read_file(stamp_path(t.library()));
             write_file(stamp_path(t.library()), text.substr(0, text.size() - 1));
         },
         reason_damaged},
        {"library deleted", [](ManifestTest& t) { fs::remove(t.library()); }, reason_no_library},
        {"manifest deleted", [](ManifestTest& t) { fs::remove(stamp_path(t.library())); },
         reason_no_manifest},
        {"manifest empty", [](ManifestTest& t) { write_file(stamp_path(t.library()), ""); },
         reason_no_manifest},
        {"library unreadable",
         [](ManifestTest& t) {
             // A folder in the library's place exists but cannot be read as a file, which must
             // give a different reason from a missing library.
             fs::remove(t.library());
             fs::create_directories(t.library());
         },
         reason_unreadable},
        {"rebuild asked", [](ManifestTest& t) { t.request_.rebuild = true; }, reason_rebuild_asked},
        {"no recipe", [](ManifestTest& t) { t.recipe_class_ = "other"; },
         "this app has no recipe for code class main"},
    };
    for (const auto& c : cases) {
        // Wipes whatever the previous case left, links and odd folders included. The folder is
        // then made again under the same path, because folder_ keeps pointing there.
        fs::remove_all(folder_.path());
        fs::create_directories(folder_.path());
        // SetUp resets the edition, the request and the services, but not loaded_ and
        // recipe_class_, so these two are reset by hand.
        loaded_.clear();
        recipe_class_ = "main";
        SetUp();
        c.change(*this);
        std::string reason;
        bool loaded = load_if_current(edition_, request_, services_, reason);
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(loaded, c.reason.empty()) << c.what;
        // Also checks that the loader is left alone whenever a rebuild is due.
        EXPECT_EQ(loaded_, c.reason.empty() ? library() : fs::path()) << c.what;
    }
}

TEST_F(ManifestTest, ExplicitLibraryIsLoadedWithoutAnyTest) {
    // Without game_lib this flag alone would refuse the library. The named file does not exist
    // either, so success shows that the path goes straight to the loader.
    request_.rebuild = true;
    request_.game_lib = folder_ / "elsewhere.so";
    std::string reason;
    EXPECT_TRUE(load_if_current(edition_, request_, services_, reason));
    EXPECT_EQ(loaded_, folder_ / "elsewhere.so");
}

TEST_F(ManifestTest, LoaderRefusalBecomesTheReason) {
    // Everything on disk is current here, so the decision gets as far as the loader, and its error
    // text comes back unchanged.
    services_.load_library = [](const fs::path&, std::string_view, std::string& error) {
        error = "not a game library";
        return false;
    };
    std::string reason;
    EXPECT_FALSE(load_if_current(edition_, request_, services_, reason));
    EXPECT_EQ(reason, "not a game library");
}

TEST(ResourcesDigest, ListingOfRelativePathsInPathOrder) {
    zanth::test::TempFolder folder;
    uint64_t digest = 0;
    std::string error;
    // No folders at all: the digest of the empty text.
    ASSERT_TRUE(resources_digest(folder.path(), digest, error));
    // Missing folders are therefore not an error.
    EXPECT_EQ(digest, XXH3_64bits(nullptr, 0));

    // Written in the reverse of the expected order, so that the order of creation cannot produce
    // the right listing by chance.
    write_file(folder / "tools" / "t", "3");
    write_file(folder / "sdk" / "b" / "x", "2");
    write_file(folder / "sdk" / "a.h", "1");
    write_file(folder / "classes" / "main" / "blob.txt", "0");
    // One listing line is the path, a colon, the 16-digit digest of the file's bytes and a line
    // break. The resources digest is the hash of all these lines joined.
    auto line = [](const std::string& path, const std::string& bytes) {
        return path + ":" + hex64(XXH3_64bits(bytes.data(), bytes.size())) + "\n";
    };
    // Paths are relative to the resources folder, so where that folder lies does not affect the
    // digest.
    const std::string listing = line("classes/main/blob.txt", "0") + line("sdk/a.h", "1") +
                                line("sdk/b/x", "2") + line("tools/t", "3");
    ASSERT_TRUE(resources_digest(folder.path(), digest, error));
    EXPECT_EQ(digest, XXH3_64bits(listing.data(), listing.size()));

    // The same folder reached through a path with ".." gives the same digest.
    uint64_t again = 0;
    ASSERT_TRUE(resources_digest(folder / "sdk" / "..", again, error));
    EXPECT_EQ(again, digest);
}

TEST(ResourcesDigest, SpecialFilesAreSkippedNotRead) {
    zanth::test::TempFolder folder;
    write_file(folder / "sdk" / "a.h", "1");
    uint64_t before = 0, after = 0;
    std::string error;
    ASSERT_TRUE(resources_digest(folder.path(), before, error));
    // Reading a FIFO would wait for a writer forever.
    ASSERT_EQ(::mkfifo((folder / "sdk" / "pipe").c_str(), 0644), 0);
    ASSERT_TRUE(resources_digest(folder.path(), after, error));
    // Equal digests show that the pipe adds neither its contents nor its name to the listing.
    EXPECT_EQ(after, before);
}

} // namespace manifest_test
