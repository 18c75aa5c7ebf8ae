/*
 * Checks the general settings from a single line up to the whole file: how a line changes a set of
 * values, what text is written, and how load and save treat general.cfg in a temporary folder. The
 * stored values and the overrides are shared by the whole program, so the tests that touch them
 * use a fixture that resets them. A load fills the stored values from the file, the getters prefer
 * an override to the stored value, and a save writes only stored values. Since save takes no path,
 * a load has to come first to set the folder.
 */
#include "host/general_settings_file.h"
#include "host/settings.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace general_settings_test {

namespace fs = std::filesystem;
using zanth::settings::GeneralValues;
using zanth::settings::LineKind;

// Compared byte for byte with both the formatter's output and the file that load creates, so a
// change to the wording or order in the writer needs the same change here.
const char* const kDefaultFile =
    "# ZANTH1 vexil host settings (command line: --skip-intro, --show-fps, --volume N override for one run)\n"
    "# skip_intro: 1 = boot straight to the title (no Expansion Pak notice, legal screen or logos)\n"
    "skip_intro = 0\n"
    "# show_fps: 1 = frames per second in the window title (presented frames | game frames)\n"
    "show_fps = 0\n"
    "# volume: master volume, 0..100\n"
    "volume = 100\n";

// Binary mode keeps the bytes as they are, so altered line endings would show in a comparison. A
// file that cannot be opened reads as an empty string.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// a following load reads it.
void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// -1 means no override. 0 is a real override that forces a flag off, so it cannot be used for
// clearing.
void clear_overrides() {
    zanth::settings::override_skip_intro(-1);
    zanth::settings::override_show_fps(-1);
    zanth::settings::override_volume(-1);
}

// Every test here leaves the stored values and the overrides as the program starts with them.
class GeneralSettings : public testing::Test {
protected:
    void SetUp() override { clear_overrides(); }
    // The setters change the stored values, which outlive a single test. The values put back are
    // those of kDefaultFile, which the tests that expect a volume of 1.0 rely on.
    void TearDown() override {
        clear_overrides();
        zanth::settings::set_skip_intro(false);
        zanth::settings::set_show_fps(false);
        zanth::settings::set_volume(100);
    }
};

TEST(GeneralSettingsFile, LineTable) {
    struct Row {
        const char* line;
        LineKind kind;
        GeneralValues after; // starting from skip_intro and show_fps off, volume 50
    };
    // Volume is held to 0..100, so 150 gives 100 and -3 gives 0, and a flag is on for a number
    // such as 2 as well as 1. A bad value changes nothing: "volume = loud" leaves 50. Spaces
    // between the key and the equals sign are dropped, but a space before the key makes it an
    // unknown one.
    const Row rows[] = {
        {"volume = 150", LineKind::applied, {false, false, 100}},
        {"volume = -3", LineKind::applied, {false, false, 0}},
        {"volume = loud", LineKind::bad_value, {false, false, 50}},
        {"volume = 5x", LineKind::applied, {false, false, 5}},
        {"volume = 80%", LineKind::applied, {false, false, 80}},
        {"volume = 1.9", LineKind::applied, {false, false, 1}},
        {"show_fps = 1 (on)", LineKind::applied, {false, true, 50}},
        {"volume = x5", LineKind::bad_value, {false, false, 50}},
        {"volume =", LineKind::bad_value, {false, false, 50}},
        {"show_fps = maybe", LineKind::bad_value, {false, false, 50}},
        {"skip_intro = yes", LineKind::bad_value, {false, false, 50}},
        {"volume=7", LineKind::applied, {false, false, 7}},
        {"volume   = 8 # eight", LineKind::applied, {false, false, 8}},
        {"volume\t= 9", LineKind::unknown_key, {false, false, 50}}, // only spaces are dropped
        {" volume = 9", LineKind::unknown_key, {false, false, 50}},
        {"skip_intro = 1", LineKind::applied, {true, false, 50}},
        {"show_fps = 2", LineKind::applied, {false, true, 50}},
        {"show_fps = 0\r", LineKind::applied, {false, false, 50}},
        {"= 1", LineKind::unknown_key, {false, false, 50}},
        {"colour = red", LineKind::unknown_key, {false, false, 50}},
        {"volume 20", LineKind::no_equals, {false, false, 50}},
        {"", LineKind::comment, {false, false, 50}},
        {"# volume = 20", LineKind::comment, {false, false, 50}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // Each row starts afresh, and from 50 rather than the default 100, so an untouched volume
        // differs from the default and from both ends of the range.
        GeneralValues values{false, false, 50};
        EXPECT_EQ(zanth::settings::apply_general_line(row.line, values), row.kind);
        EXPECT_EQ(values.skip_intro, row.after.skip_intro);
        EXPECT_EQ(values.show_fps, row.after.show_fps);
        EXPECT_EQ(values.volume, row.after.volume);
    }
}

TEST(GeneralSettingsFile, WrittenShape) {
    EXPECT_EQ(zanth::settings::format_general_file(GeneralValues{}), kDefaultFile);
    const std::string text = zanth::settings::format_general_file(GeneralValues{true, true, 7});
    // The line breaks on both sides make each search match a whole line; without the last one,
    // "volume = 7" would also be found in "volume = 70".
    EXPECT_NE(text.find("\nskip_intro = 1\n"), std::string::npos);
    EXPECT_NE(text.find("\nshow_fps = 1\n"), std::string::npos);
    EXPECT_NE(text.find("\nvolume = 7\n"), std::string::npos);
}

TEST_F(GeneralSettings, MissingFileGetsTheDefaultFile) {
    zanth_test::TempFolder temp;
    zanth::settings::load(temp.path());
    EXPECT_EQ(read(temp.path() / "general.cfg"), kDefaultFile);
    // The default file is written by way of this temporary name, which must be gone afterwards.
    EXPECT_FALSE(fs::exists(temp.path() / "general.cfg.tmp"));
    EXPECT_FALSE(zanth::settings::skip_intro());
    EXPECT_FALSE(zanth::settings::show_fps());
    // The getter gives a fraction of full volume: the stored 100 reads as 1.0.
    EXPECT_FLOAT_EQ(zanth::settings::volume(), 1.0f);
}

TEST_F(GeneralSettings, FileValuesLastOneWinsAndUnknownKeysAndNonNumbersAreReported) {
    zanth_test::TempFolder temp;
    const fs::path file = temp.path() / "general.cfg";
    // The later volume, 30, replaces 40, and the bad value after it leaves 30 standing. The last
    // line has no line break and must still be read.
    const std::string text =
        "# mine\nshow_fps = 2\nvolume = 40\n colour = red\nno equals here\nvolume = 30\nvolume = loud";
    write(file, text);
    testing::internal::CaptureStderr();
    zanth::settings::load(temp.path());
    // The exact match also shows that the line without an equals sign is skipped in silence. The
    // double space before colour is the line's own leading space, which the message keeps.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[zanth] " + file.string() +
                                                          ": ignoring  colour = red\n[zanth] " +
                                                          file.string() + ": ignoring volume = loud\n");
    EXPECT_TRUE(zanth::settings::show_fps());
    EXPECT_FALSE(zanth::settings::skip_intro());
    EXPECT_FLOAT_EQ(zanth::settings::volume(), 0.3f);
    EXPECT_EQ(read(file), text); // reading never rewrites

    // A save writes the stored values in the program's own shape; show_fps 2 becomes 1.
    ASSERT_TRUE(zanth::settings::save());
    EXPECT_EQ(read(file), zanth::settings::format_general_file(GeneralValues{false, true, 30}));
}

// A line is read as it stands, whatever its bytes: the number ends at the first other character, be it a
// word of another editor's code page or a NUL.
TEST_F(GeneralSettings, LinesAreReadWhateverTheirBytes) {
    // The length 16 counts the 15 characters of the text and the literal's closing NUL. It keeps
    // the NUL in the middle from cutting the string short, and leaves a last line holding only a
    // NUL, which has no equals sign and is passed over without a message.
    const std::pair<std::string, float> rows[] = {
        {"volume = 80 # r\xe9gl\xe9\n", 0.8f},
        {std::string("volume = 70\0 \xff\n", 16), 0.7f},
        {"volume = 60 \xe2\x80\n", 0.6f},
    };
    for (const auto& [text, volume] : rows) {
        SCOPED_TRACE(text);
        zanth_test::TempFolder temp;
        write(temp.path() / "general.cfg", text);
        testing::internal::CaptureStderr();
        zanth::settings::load(temp.path());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FLOAT_EQ(zanth::settings::volume(), volume);
        EXPECT_EQ(read(temp.path() / "general.cfg"), text);
    }
}

TEST_F(GeneralSettings, FileWithoutSettingsKeepsDefaultsAndIsNotRewritten) {
    zanth_test::TempFolder temp;
    const fs::path file = temp.path() / "general.cfg";
    write(file, "# nothing to see\n\n");
    zanth::settings::load(temp.path());
    // The default text is written only when the file is missing; one that exists but sets nothing
    // stays as it is.
    EXPECT_EQ(read(file), "# nothing to see\n\n");
    EXPECT_FLOAT_EQ(zanth::settings::volume(), 1.0f);
}

TEST_F(GeneralSettings, UnreadableFileIsLeftAlone) {
    // Things standing where the file should be that exist but cannot be read as settings.
    const std::pair<std::function<void(const fs::path&)>, std::string> plants[] = {
        {[](const fs::path& file) { fs::create_directories(file / "keep"); }, "it is a folder"},
        {[](const fs::path& file) { fs::create_symlink("/dev/zero", file); }, "it is not a regular file"},
        {[](const fs::path& file) { fs::create_symlink("nowhere", file); },
         "it is a symbolic link to nothing"},
        {[](const fs::path& file) { write(file, std::string((1 << 20) + 1, '#')); },
         "it holds more than 1048576 bytes"},
    };
    // /dev/zero never ends, so a load that tried to read it to its end would not return. The last
    // plant is 1048577 bytes long, one more than the limit.
    for (const auto& [plant, reason] : plants) {
        zanth_test::TempFolder temp;
        const fs::path file = temp.path() / "general.cfg";
        plant(file);
        // symlink_status looks at the link itself. Plain status would follow it and could not show
        // that the link had been replaced by a file.
        const auto before = fs::symlink_status(file).type();
        testing::internal::CaptureStderr();
        zanth::settings::load(temp.path());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "[zanth] " + file.string() + ": cannot be read (" + reason +
                           "); using the default settings and leaving the file as it is\n");
        EXPECT_EQ(fs::symlink_status(file).type(), before);
        // Writing a default file through the dangling link would create its target, so the target
        // must still be absent.
        EXPECT_FALSE(fs::exists(temp.path() / "nowhere"));
        EXPECT_FLOAT_EQ(zanth::settings::volume(), 1.0f);
    }
}

TEST_F(GeneralSettings, OverridesWinButAreNeverSaved) {
    zanth_test::TempFolder temp;
    zanth::settings::load(temp.path());
    zanth::settings::override_volume(30);
    zanth::settings::override_skip_intro(1);
    zanth::settings::override_show_fps(0);
    // The setters run while the overrides are in force: the stored volume becomes 80, yet the
    // getter goes on giving 0.3.
    zanth::settings::set_volume(80);
    zanth::settings::set_show_fps(true);
    EXPECT_FLOAT_EQ(zanth::settings::volume(), 0.3f);
    EXPECT_TRUE(zanth::settings::skip_intro());
    EXPECT_FALSE(zanth::settings::show_fps());
    ASSERT_TRUE(zanth::settings::save());
    EXPECT_EQ(read(temp.path() / "general.cfg"),
              zanth::settings::format_general_file(GeneralValues{false, true, 80}));
    // The range check on the stored volume shows only once the overrides are cleared, as the
    // override of 30 would hide it. 500 reads back as 1.0 and -4 as 0.
    zanth::settings::set_volume(500);
    clear_overrides();
    EXPECT_FLOAT_EQ(zanth::settings::volume(), 1.0f);
    zanth::settings::set_volume(-4);
    EXPECT_FLOAT_EQ(zanth::settings::volume(), 0.0f);
}

TEST_F(GeneralSettings, FailedSaveKeepsThePreviousFile) {
    zanth_test::TempFolder temp;
    zanth::settings::load(temp.path());
    // A folder standing where the temporary file goes makes the write fail.
    fs::create_directory(temp.path() / "general.cfg.tmp");
    // The volume has to differ from the default here; otherwise a save that went through would
    // leave the same text and the comparison below would prove nothing.
    zanth::settings::set_volume(10);
    EXPECT_FALSE(zanth::settings::save());
    EXPECT_EQ(read(temp.path() / "general.cfg"), kDefaultFile);
}

TEST_F(GeneralSettings, RefreshRequestIsTakenOnce) {
    // Taking a request also clears it. This first check relies on no earlier test having left a
    // request pending.
    EXPECT_FALSE(zanth::settings::take_refresh_request());
    zanth::settings::request_refresh();
    EXPECT_TRUE(zanth::settings::take_refresh_request());
    EXPECT_FALSE(zanth::settings::take_refresh_request());
    EXPECT_STREQ(zanth::settings::expand_text(), "expand");
}

} // namespace general_settings_test
