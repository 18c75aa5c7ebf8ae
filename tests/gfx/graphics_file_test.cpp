/*
 * Saves and loads the graphics settings file in a temporary folder and compares the bytes on disk,
 * the printed lines and the resulting options. A load applies the pairs it accepts to the
 * process-wide options, and it rewrites a file that is missing, has an older revision or uses an
 * older word. The tests follow that decision through its cases: values moved to new defaults, a
 * backup before lines would be lost, and files that can't be read or replaced. The fixture
 * restores the options around each test, and the tables do so again for each row.
 */
#include "graphics_defaults.h"

#include "tests/host/program_runner.h"
#include "tests/host/temp_folder.h"
#include "tests/support/utf16_text.h"

#include <gtest/gtest.h>

#include <fstream>

namespace graphics_file_test {

namespace fs = std::filesystem;
namespace gfxopts = zanth::gfxopts;
using zanth_test::read_whole;

// The saved files are compared byte for byte, so this text must match the writer's exactly. A file
// that starts with it is also taken as the sign that a load rewrote it.
const std::string kHeader = "# ZANTH1 vexil host graphics settings (zanth1_vexil "
                            "--aspect/--window/--res-scale/--msaa/--fullscreen/--refresh/--hud/--split)\n";

// The preset is written as a comment and is not read back: a preset=custom pair in a file is
// ignored with a message. The name follows from the values of the six options listed here.
std::string preset_line(const char* name) {
    return std::string("# preset: ") + name +
           " (Original or Enhanced set aspect, hud, split, border, refresh and draw_distance; other values "
           "read "
           "as custom)\n";
}

// The file of the built-in defaults.
const std::string kDefaultFile = kHeader + preset_line("enhanced") +
                                 "cfg_rev=3\n"
                                 "aspect=16:9\n"
                                 "window=auto\n"
                                 "res_scale=0\n"
                                 "msaa=4\n"
                                 "fullscreen=0\n"
                                 "hud=expand\n"
                                 "split=wide\n"
                                 "border=fill\n"
                                 "draw_distance=full\n"
                                 "fog=original\n"
                                 "refresh=60\n";

// What one load returned and printed. A false writable means that the file could not be read and
// must not be saved over.
struct Output {
    bool writable;
    std::string out;
    std::string err;
};

class GraphicsFile : public zanth_test::GraphicsOptionsTest {
protected:
    // Binary mode keeps CR LF and NUL bytes as given. The stream is a temporary, so the file is
    // closed and complete when the statement ends.
    void write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }

    // Loads the fixture's file with both streams captured, so a caller must not have a capture
    // open. The accepted values stay in the process-wide options after it returns.
    Output load() {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Output output;
        output.writable = gfxopts::load(file_);
        output.out = testing::internal::GetCapturedStdout();
        output.err = testing::internal::GetCapturedStderr();
        return output;
    }

    // This must stay above file_, whose initializer uses its path; members are initialized in the
    // order of their declaration.
    zanth_test::TempFolder temp_;
    fs::path file_ = temp_.path() / "graphics.cfg";
};

TEST_F(GraphicsFile, SavedTexts) {
    ASSERT_TRUE(gfxopts::save(file_));
    EXPECT_EQ(read_whole(file_), kDefaultFile);
    // The save goes through this temporary name, and none of it may remain after a success.
    EXPECT_FALSE(fs::exists(temp_.path() / "graphics.cfg.tmp"));

    // Changing refresh is what makes the preset custom, since window, dd_buffers and fullscreen
    // are outside the preset. The dd_buffers line appears in the file only now: the default file
    // leaves it out while the value is bigger.
    ASSERT_TRUE(gfxopts::apply_option("refresh", "original"));
    ASSERT_TRUE(gfxopts::apply_option("window", "1920x1080"));
    ASSERT_TRUE(gfxopts::apply_option("dd_buffers", "original"));
    ASSERT_TRUE(gfxopts::apply_option("fullscreen", "1"));
    ASSERT_TRUE(gfxopts::save(file_));
    EXPECT_EQ(read_whole(file_), kHeader + preset_line("custom") +
                                     "cfg_rev=3\n"
                                     "aspect=16:9\n"
                                     "window=1920x1080\n"
                                     "res_scale=0\n"
                                     "msaa=4\n"
                                     "fullscreen=1\n"
                                     "hud=expand\n"
                                     "split=wide\n"
                                     "border=fill\n"
                                     "draw_distance=full\n"
                                     "dd_buffers=original\n"
                                     "fog=original\n"
                                     "refresh=original\n");
}

// A missing file is no error: the load creates it without printing anything and reports it as
// writable.
TEST_F(GraphicsFile, MissingFileIsWrittenWithTheDefaults) {
    const Output output = load();
    EXPECT_TRUE(output.writable);
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err, "");
    EXPECT_EQ(read_whole(file_), kDefaultFile);
}

TEST_F(GraphicsFile, LoadTable) {
    struct Row {
        const char* name;
        std::string file;
        // True when the load replaces the file. When false, the bytes must stay exactly as they
        // were, comments and line ends included.
        bool rewritten;
        std::string out;
        std::string err;
        // Most parts end in a space, so that a value can't match as the beginning of a longer one:
        // "res_scale=1" would also be found in "res_scale=16".
        const char* summary_part;
    };
    const std::string path = file_.string();
    // Expected only for a file of an older revision. At revision 3 the value 30 is refused on
    // stderr instead, and the default 60 stays.
    const std::string refresh_moved =
        "[zanth] gfx: " + path +
        " has refresh=30; Frame Rate is now Original (30) or 60: moved to 60 (120 Hz "
        "paced badly on a ProMotion display)\n";
    // Expected for files without a revision or at revision 1. From revision 2 on, hud=original
    // counts as a choice and is kept.
    const std::string hud_moved =
        "[zanth] gfx: " + path +
        " has hud=original from before HUD Placement defaulted to expand; moved to the "
        "new default (choose Original again to keep it)\n";
    // The row with the NUL passes its length because a string built from the literal alone would
    // end at the NUL. The 23 bytes are 10 for the first line, 11 for "res_scale=2", the NUL and
    // the x, so that file has no final line end. In the other rows a repeated key takes its last
    // value, a space before the equals sign makes the key unknown, and a line without a pair
    // passes without a message.
    const Row rows[] = {
        {"current revision only", "cfg_rev=3\n", false, "", "", "preset=enhanced"},
        {"no revision", "aspect=original\n", true, "", "", "aspect=original "},
        {"refresh 30 at revision 3", "cfg_rev=3\nrefresh=30\n", false, "",
         "[zanth] " + path + ": ignoring refresh=30\n", "refresh=60 "},
        {"refresh 30 without revision", "refresh=30\n", true, refresh_moved, "", "refresh=60 "},
        {"refresh original without revision", "refresh=original\n", true, "", "", "refresh=0 "},
        // A number ends at the first other character, whatever its bytes.
        {"a Latin-1 comment after a number, without revision", "msaa=8 # r\xe9gl\xe9\n", true, "", "",
         "msaa=8 "},
        {"a NUL after a number", std::string("cfg_rev=3\nres_scale=2\0x\n", 23), false, "", "",
         "res_scale=2 "},
        {"hud original at revision 1", "cfg_rev=1\nhud=original\n", true, hud_moved, "", "hud=expand "},
        {"hud original without revision", "hud=original\n", true, hud_moved, "", "hud=expand "},
        {"hud original at revision 2", "cfg_rev=2\nhud=original\n", true, "", "", "hud=original "},
        {"hud original at revision 3", "cfg_rev=3\nhud=original\n", false, "", "", "hud=original "},
        {"an older draw-distance word", "cfg_rev=3\ndraw_distance=max\n", true,
         "[zanth] draw distance: 4x (far plane x4.0)\n", "", "draw_distance=4x "},
        {"space before the equals sign", "cfg_rev=3\nmsaa =2\n", false, "",
         "[zanth] " + path + ": ignoring msaa =2\n", "msaa=4 "},
        {"trailing spaces and CR LF", "cfg_rev=3\r\nmsaa=2  \r\n# msaa=8\r\n\r\nno pair\r\n", false, "", "",
         "msaa=2 "},
        {"repeated key", "cfg_rev=3\nmsaa=2\nmsaa=8\n", false, "", "", "msaa=8 "},
        {"unknown keys", "cfg_rev=3\nvolume=5\npreset=custom\n", false, "",
         "[zanth] " + path + ": ignoring volume=5\n[zanth] " + path + ": ignoring preset=custom\n",
         "preset=enhanced"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, a value loaded by one row would still be set in the next and could satisfy
        // its summary check.
        zanth_test::restore_graphics_defaults();
        write(row.file);
        const Output output = load();
        EXPECT_EQ(output.out, row.out);
        EXPECT_EQ(output.err, row.err);
        const std::string summary = gfxopts::summary();
        EXPECT_NE(summary.find(row.summary_part), std::string::npos) << summary;
        const std::string text = read_whole(file_);
        // A rewritten file carries the current header and revision, which keeps the next load from
        // moving the same values again.
        if (row.rewritten) {
            EXPECT_TRUE(text.starts_with(kHeader)) << text;
            EXPECT_NE(text.find("\ncfg_rev=3\n"), std::string::npos);
        } else {
            EXPECT_EQ(text, row.file);
        }
    }
}

// A rewrite at start-up that the player did not ask for (an older file brought up to date) keeps a file
// that held lines the reader did not take under a backup name first, so that none of its bytes are lost.
TEST_F(GraphicsFile, AStartUpRewriteKeepsAFileHoldingLinesThatWereNotRead) {
    struct Row {
        const char* name;
        std::string file;
        // Whether the original bytes must be found under the backup name after the rewrite.
        bool kept;
        const char* summary_part;
    };
    // Blank lines and comments don't count as unread, so those files are replaced without a
    // backup. In the UTF-16 file no setting is recognized, and msaa stays at the default 4. A
    // stray line without a pair does not stop the old defaults from being recognized: the aspect
    // ends as 16:9, not original, but the note is still backed up.
    const Row rows[] = {
        {"saved as UTF-16", zanth::test::utf16_text("cfg_rev=3\nmsaa=8\n"), true, "msaa=4 "},
        {"an unknown key", "colour=red\nmsaa=2\n", true, "msaa=2 "},
        {"a value refused", "msaa=3\nres_scale=2\n", true, "res_scale=2 "},
        {"a line without a pair", "msaa=2\nmy own note\n", true, "msaa=2 "},
        {"the old defaults and a note",
         "aspect=original\nwindow=960x720\nres_scale=0\nmsaa=0\nfullscreen=0\nnote\n", true, "aspect=16:9 "},
        {"blank lines only", "msaa=2\n  \r\n\t\n", false, "msaa=2 "},
        {"an older draw-distance word and a comment", "cfg_rev=3\n# mine\ndraw_distance=far\n", false,
         "draw_distance=2x "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zanth_test::restore_graphics_defaults();
        // Each row gets its own folder, or a backup made by an earlier row would still exist when
        // a later row expects none.
        zanth_test::TempFolder temp;
        const fs::path file = temp.path() / "graphics.cfg";
        const fs::path kept = temp.path() / "graphics.cfg.damaged.bak";
        std::ofstream(file, std::ios::binary) << row.file;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(gfxopts::load(file));
        const std::string out = testing::internal::GetCapturedStdout();
        // Refused values are reported on stderr; that text is dropped here because only the backup
        // line on stdout matters.
        testing::internal::GetCapturedStderr();
        // The lines that could be read take effect even when others in the same file could not.
        EXPECT_NE(gfxopts::summary().find(row.summary_part), std::string::npos) << gfxopts::summary();
        EXPECT_TRUE(read_whole(file).starts_with(kHeader));
        const std::string kept_line = "[zanth] " + file.string() +
                                      " holds lines that were not read; kept it as " + kept.string() +
                                      " before replacing it\n";
        if (row.kept) {
            EXPECT_EQ(read_whole(kept), row.file);
            EXPECT_NE(out.find(kept_line), std::string::npos) << out;
        } else {
            EXPECT_FALSE(fs::exists(kept));
            EXPECT_EQ(out.find("kept it as"), std::string::npos) << out;
        }
    }
}

// The comment and the blank line don't matter: the five pairs are exactly the old defaults, so
// they are taken as never chosen. None of them is applied, and the file becomes the one of the new
// defaults.
TEST_F(GraphicsFile, OldDefaultsAreReplacedNotApplied) {
    write("# written by an earlier "
          "version\naspect=original\nwindow=960x720\n\nres_scale=0\nmsaa=0\nfullscreen=0\n");
    const Output output = load();
    EXPECT_EQ(output.out, "[zanth] gfx: " + file_.string() +
                              " had the old defaults (4:3, 960x720, no MSAA); updated to the Q18 defaults\n");
    EXPECT_EQ(read_whole(file_), kDefaultFile);
    EXPECT_EQ(gfxopts::aspect, "16:9");
    EXPECT_TRUE(gfxopts::window_auto);
}

// One more pair marks the file as someone's choice, so all its values are applied, even the five
// that equal the old defaults. The file is still rewritten because it has no revision, now with
// those values.
TEST_F(GraphicsFile, OldDefaultsWithASixthPairAreApplied) {
    write("aspect=original\nwindow=960x720\nres_scale=0\nmsaa=0\nfullscreen=0\nborder=original\n");
    const Output output = load();
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(gfxopts::aspect, "original");
    EXPECT_EQ(gfxopts::window_width, 960);
    EXPECT_FALSE(gfxopts::window_auto);
    EXPECT_EQ(gfxopts::msaa, 0);
    EXPECT_EQ(gfxopts::border, "original");
    const std::string text = read_whole(file_);
    EXPECT_NE(text.find("\naspect=original\nwindow=960x720\nres_scale=0\nmsaa=0\n"), std::string::npos)
        << text;
    // The border gives crop=0 and the original aspect gives hud=0 and 0.000, so the loaded values
    // have also reached the graphics code.
    EXPECT_EQ(gfxopts::live_summary(), "live: crop=0 fog=original hud=0 aspect=0.000"); // published
}

// A file that is there but cannot be read may hold the player's choices: it stays as it is.
TEST_F(GraphicsFile, UnreadableFileIsLeftAlone) {
    // A folder under the file's name makes reading fail whatever rights the user running the test
    // has.
    fs::create_directory(file_);
    fs::path inside = file_ / "keep";
    std::ofstream(inside) << "x";
    const Output output = load();
    EXPECT_FALSE(output.writable);
    EXPECT_EQ(output.err, "[zanth] " + file_.string() +
                              ": cannot be read (it is a folder); using the default graphics settings and "
                              "leaving the file as it "
                              "is\n");
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_EQ(gfxopts::summary().find("preset=enhanced") != std::string::npos, true);
}

TEST_F(GraphicsFile, FailedSaveKeepsTheOldFile) {
    write("cfg_rev=3\nmsaa=2\n");
    fs::create_directory(temp_.path() / "graphics.cfg.tmp"); // the temporary copy cannot be made
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gfxopts::save(file_));
    // The reason is taken from the standard library's own text for the error, since its wording
    // differs between platforms. The load below fails at the same step and must print the same
    // line.
    const std::string not_written = "[zanth] " + file_.string() + ": cannot write " + file_.string() +
                                    ".tmp (" + std::make_error_code(std::errc::is_a_directory).message() +
                                    "); the file stays as it was\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), not_written);
    EXPECT_EQ(read_whole(file_), "cfg_rev=3\nmsaa=2\n");

    // A file of the old defaults that cannot be rewritten is not said to be updated.
    write("aspect=original\nwindow=960x720\nres_scale=0\nmsaa=0\nfullscreen=0\n");
    // The folder still blocks the temporary copy, so the load's rewrite fails. The line about
    // updated defaults may be printed only after a successful save, so stdout stays empty.
    const Output output = load();
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err, not_written);
    EXPECT_EQ(read_whole(file_), "aspect=original\nwindow=960x720\nres_scale=0\nmsaa=0\nfullscreen=0\n");
}

} // namespace graphics_file_test
