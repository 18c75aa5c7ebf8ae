/*
 * Checks the platform layer on a POSIX system: UTF-8 text and paths, text escaped for a terminal,
 * file names, file writing, private folders, shared libraries and the console. Rules about text
 * are laid out as tables. The file tests plant links, FIFOs or folders in a temporary folder, then
 * check both the reported result and what is left on disk. The tests also fix how each call fails:
 * the path conversions throw, while the file and library calls return false or null, some with an
 * error beside it.
 */
#include "platform/console.h"
#include "platform/file_name.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/platform.h"
#include "platform/utf8.h"

#include "program_runner.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace platform_test {

namespace fs = std::filesystem;

TEST(Utf8, ValidityTable) {
    // Bit patterns alone are not enough to judge validity: C0 AF has the form of a two-byte
    // character but decodes to 0x2F, the slash, and ED A0 80 decodes to the surrogate D800.
    const std::pair<std::string, bool> rows[] = {
        {"", true},
        {"plain/path.z64", true},
        {"\xC3\xA9t\xC3\xA9", true}, // é
        {"\xE2\x82\xAC", true},      // €
        {"\xF0\x9F\x8E\xAE", true},  // U+1F3AE
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\xFF", false},             // never a UTF-8 byte
        {"\xC0\xAF", false},         // overlong '/'
        {"\xE0\x80\xAF", false},     // overlong '/'
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xC3", false},             // cut short
        {"\xE2\x82", false},         // cut short
        {"a\x80", false},            // stray continuation byte
    };
    for (const auto& [text, valid] : rows) EXPECT_EQ(zanth::platform::is_valid_utf8(text), valid) << text;
}

TEST(Utf8, PathConversions) {
    EXPECT_EQ(zanth::platform::path_from_utf8("dir/\xC3\xA9.z64"), fs::path("dir/\xC3\xA9.z64"));
    // Bad bytes raise an error in both directions rather than being replaced, so a path cannot
    // silently turn into a different one.
    EXPECT_THROW(zanth::platform::path_from_utf8("bad\xFF"), std::system_error);
    EXPECT_EQ(zanth::platform::path_to_utf8(fs::path("a/\xE2\x82\xAC")), "a/\xE2\x82\xAC");
    EXPECT_THROW(zanth::platform::path_to_utf8(fs::path("bad\xC0\xAF")), std::system_error);
    const char* argv[] = {"zanth", "--rom", "caf\xC3\xA9 1.z64"};
    EXPECT_EQ(zanth::platform::utf8_arguments(3, argv),
              (std::vector<std::string>{"zanth", "--rom", "caf\xC3\xA9 1.z64"}));
}

TEST(Utf8, EscapedTextKeepsControlCharactersFromTheTerminal) {
    const std::pair<std::string, std::string> rows[] = {
        {"volume = 5", "volume = 5"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"}, // printable UTF-8 stays
        {"a\x1B[2Jb\x13"
         "c",
         "a\\x1b[2Jb\\x13c"}, // ESC, ^S
        {std::string("nul\0!", 5), "nul\\x00!"},
        {"\t\r\n\x7F", "\\t\\r\\n\\x7f"},
        {"\xC2\x9B"
         "31m",
         "\\u009b31m"},             // C1 CSI
        {"\xC2\xA0", "\xC2\xA0"},   // U+00A0 is no control
        {"\xFF\xC3", "\\xff\\xc3"}, // not UTF-8
        {"overlong \xC0\xAF surrogate \xED\xA0\x80 cut \xE2\x82",
         "overlong \\xc0\\xaf surrogate \\xed\\xa0\\x80 cut \\xe2\\x82"},
        {"\xF0\x9F\x8E\xAE \xC2\x85", "\xF0\x9F\x8E\xAE \\u0085"}, // four-byte UTF-8 stays; C1 NEL
        {"C:\\x1b", "C:\\\\x1b"},                                  // a backslash in the file is told apart
        // The bidirectional controls, which would show "evil\u202etxt.exe" as "evilexe.txt", and their
        // neighbours, which stay.
        {"evil\xE2\x80\xAEtxt.exe", "evil\\u202etxt.exe"},
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\\u202a\\u202b\\u202c\\u202d"},
        {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "\\u2066\\u2067\\u2068\\u2069"},
        {"\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
         "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
    };
    for (const auto& [text, escaped] : rows) EXPECT_EQ(zanth::platform::escaped_text(text), escaped) << text;
    EXPECT_EQ(zanth::platform::escaped_path(fs::path("/packs/a\x1B pack")), "/packs/a\\x1b pack");
}

// What may name one file inside a folder of ours: anything but what leaves the folder, cuts the name
// short, puts a control character in it, is no UTF-8, or is too long with the caller's ending.
TEST(FileName, SingleFileNameTable) {
    // The ending is the length the caller will add to the name, and both together may reach 255:
    // 246 + 9 passes, 247 + 9 does not. A backslash is refused although POSIX allows it in a file
    // name, while a colon is accepted.
    const struct {
        std::string name;
        std::size_t ending;
        bool single;
    } rows[] = {
        {"my-mod", 0, true},
        {"9lives", 0, true},
        {"a..b", 0, true},
        {"...", 0, true},
        {".hidden", 0, true},
        {"c:", 0, true},
        {"caf\xC3\xA9 \xC2\xA0\xE2\x82\xAC", 0, true}, // é, no-break space, €
        {std::string(255, 'n'), 0, true},
        {std::string(246, 'n'), 9, true},
        {std::string(256, 'n'), 0, false},
        {std::string(247, 'n'), 9, false},
        {"n", 300, false},
        {"", 0, false},
        {".", 0, false},
        {"..", 0, false},
        {"a/b", 0, false},
        {"/", 0, false},
        {"a\\b", 0, false},
        {std::string("a\0b", 3), 0, false},
        {"a\nb", 0, false},
        {"\x1b[2J", 0, false},
        {"a\x7F", 0, false},
        {"a\xC2\x85", 0, false}, // C1 NEL
        {"a\xFF", 0, false},     // not UTF-8
        {"\xC0\xAF", 0, false},  // overlong '/'
    };
    for (const auto& row : rows) {
        // The name is escaped in the message because some rows hold control characters that would
        // otherwise reach the terminal.
        EXPECT_EQ(zanth::platform::is_single_file_name(row.name, row.ending), row.single)
            << zanth::platform::escaped_text(row.name) << " + " << row.ending;
    }
}

TEST(Files, ReplaceFileGoesThroughATemporaryCopy) {
    zanth_test::TempFolder temp;
    const fs::path file = temp.path() / "x.cfg";
    ASSERT_TRUE(zanth::platform::replace_file(file, "one\n"));
    // The second call shows that an existing file is replaced as a whole; appending would leave
    // both lines.
    ASSERT_TRUE(zanth::platform::replace_file(file, "two\n"));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "two\n");
    EXPECT_FALSE(fs::exists(temp.path() / "x.cfg.tmp"));

    // A folder standing where the file goes: the rename fails, the temporary copy goes away.
    fs::create_directories(temp.path() / "dir.cfg" / "inner");
    EXPECT_FALSE(zanth::platform::replace_file(temp.path() / "dir.cfg", "three\n"));
    EXPECT_FALSE(fs::exists(temp.path() / "dir.cfg.tmp"));
    EXPECT_TRUE(fs::is_directory(temp.path() / "dir.cfg" / "inner"));

    // A link standing at the temporary name is not followed.
    std::ofstream(temp.path() / "victim") << "keep";
    fs::create_symlink(temp.path() / "victim", temp.path() / "y.cfg.tmp");
    // The call fails outright instead of clearing the link away, so neither the link's target nor
    // y.cfg is written.
    EXPECT_FALSE(zanth::platform::replace_file(temp.path() / "y.cfg", "evil"));
    std::ifstream victim(temp.path() / "victim");
    std::stringstream kept;
    kept << victim.rdbuf();
    EXPECT_EQ(kept.str(), "keep");
    EXPECT_FALSE(fs::exists(temp.path() / "y.cfg"));
}

// The first-run log's open: never through a link, never blocked by a FIFO, appending to a file.
TEST(Files, AppendOpensOnlyARegularFileAndNeverFollowsALink) {
    zanth_test::TempFolder temp;
    std::ofstream(temp.path() / "outside") << "keep";
    fs::create_symlink(temp.path() / "outside", temp.path() / "link.log");
    ASSERT_EQ(mkfifo((temp.path() / "fifo.log").c_str(), 0600), 0);
    fs::create_directory(temp.path() / "folder.log");
    const struct {
        const char* name;
        std::errc error;
    } refused[] = {
        {"link.log", std::errc::too_many_symbolic_link_levels},
        {"fifo.log", std::errc::no_such_device_or_address}, // nobody reads it: refused, not waited on
        {"folder.log", std::errc::is_a_directory},
    };
    // The error code is checked along with the null result, so a refusal for some other reason,
    // such as a wrong path, does not pass.
    for (const auto& row : refused) {
        std::error_code error;
        EXPECT_EQ(zanth::platform::open_append_no_follow(temp.path() / row.name, error), nullptr) << row.name;
        EXPECT_EQ(error, row.error) << row.name;
    }
    EXPECT_EQ(zanth_test::read_whole(temp.path() / "outside"), "keep");

    std::error_code error;
    // The file is opened anew for each line: the first open creates it, and the second must
    // neither fail nor cut it to nothing.
    for (const char* line : {"one\n", "two\n"}) {
        std::FILE* file = zanth::platform::open_append_no_follow(temp.path() / "new.log", error);
        ASSERT_NE(file, nullptr) << error.message();
        std::fputs(line, file);
        std::fclose(file);
    }
    EXPECT_EQ(zanth_test::read_whole(temp.path() / "new.log"), "one\ntwo\n");
}

TEST(Files, OpenFileByUtf8Path) {
    zanth_test::TempFolder temp;
    const std::string name = (temp.path() / "caf\xC3\xA9.txt").string();
    // An x in the mode asks for exclusive creation, which fails if the file exists; it succeeds
    // here because the temporary folder is new.
    std::FILE* file = zanth::platform::open_file_utf8(name, "wbxxxxxxxxxxxxxxxxxxxxxxxx");
    ASSERT_NE(file, nullptr) << "the mode is cut at 15 characters";
    std::fclose(file);
    EXPECT_TRUE(fs::exists(temp.path() / "caf\xC3\xA9.txt"));
    // Bad UTF-8 gives null here, whereas path_from_utf8 throws for it.
    EXPECT_EQ(zanth::platform::open_file_utf8(name + "\xFF", "wb"), nullptr);
}

TEST(Files, PrivateFolderIsCreatedWithOwnerOnlyMode) {
    zanth_test::TempFolder temp;
    const fs::path folder = temp.path() / "a" / "b" / "ZANTH1-64Vexil";
    std::error_code error;
    // The trailing slash leaves the path with an empty last part, and the folder named before it
    // must still be created, along with its missing parents.
    ASSERT_TRUE(zanth::platform::create_private_folder(fs::path(folder.string() + "/"), error))
        << error.message();
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // The mask keeps only the permission bits, as st_mode holds the file type too.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(zanth::platform::create_private_folder(folder, error)); // already there

    std::ofstream(temp.path() / "file") << "x";
    // Something that already exists counts as success only if it is a folder. A plain file there,
    // or in place of a parent, fails and sets the error.
    EXPECT_FALSE(zanth::platform::create_private_folder(temp.path() / "file", error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(zanth::platform::create_private_folder(temp.path() / "file" / "below", error));
    EXPECT_TRUE(error);
}

TEST(Library, LoadsAndFindsSymbols) {
    std::string error;
    zanth::platform::LibraryHandle library = zanth::platform::load_library(ZANTH_TEST_LIBRARY, error);
    ASSERT_NE(library, nullptr) << error;
    // The symbol comes back untyped, so the cast must match the function's real signature, or
    // calling it is undefined.
    auto answer = reinterpret_cast<int (*)()>(zanth::platform::find_symbol(library, "zanth_test_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(zanth::platform::find_symbol(library, "no_such_symbol"), nullptr);
}

TEST(Library, LoadsOnlyByPath) {
    std::string error;
    EXPECT_EQ(zanth::platform::load_library("/nonexistent/game.so", error), nullptr);
    // A search with rfind from position 0 can match only at the start, which makes this a prefix
    // check. The rest of the message comes from the dynamic loader and is not fixed.
    EXPECT_EQ(error.rfind("dlopen failed: ", 0), 0u) << error;
    // A bare name is looked for in the current folder, never in the system's library folders.
    error.clear();
    // Given a bare name, dlopen would search the system's folders, where glibc's libm.so.6 is
    // normally found, so this fails only if the name is turned into a path first.
    EXPECT_EQ(zanth::platform::load_library("libm.so.6", error), nullptr);
    EXPECT_FALSE(error.empty());
    // In glibc a null handle given to dlsym means a search through the whole program, so null has
    // to be turned away before it gets there.
    EXPECT_EQ(zanth::platform::find_symbol(nullptr, "main"), nullptr);
    EXPECT_STREQ(zanth::platform::library_extension(), "so");
}

TEST(Platform, ConsoleAndThreads) {
    zanth::platform::setup_console();
    EXPECT_TRUE(zanth::platform::std_handle_usable(2));
    EXPECT_FALSE(zanth::platform::std_handle_usable(987));
    // The standard library may report 0 threads when it cannot tell; this call must give at least
    // 1.
    EXPECT_GE(zanth::platform::hardware_threads(), 1u);
}

} // namespace platform_test
