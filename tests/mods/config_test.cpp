// A mod's option values: defaults, the stored file and its ".bak" copy, conditions, values awaiting
// confirmation, and files written byte for byte as Python's json module writes the same content.
#include "mods/bool_text.h"
#include "mods/config.h"
#include "mods/mod_manifest.h"
#include "runtime/stored_roms.h"
#include "runtime/version.h"
#include "tests/host/temp_folder.h"
#include "tests/zip/zip_tools.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace config_test {

using vexil::config::Config;
using vexil::config::ConfigChangeReason;
using vexil::config::ConfigUpdate;
using vexil::config::ConfigUpdateKind;
using vexil::config::ConfigValue;
using zip_test::Bytes;

// Drives a mod's Config through its life: built from a manifest, filled from a stored file or its
// backup, changed, and written back. Most tests use ModConfigTest, which points the global config
// folder at a temporary one, so file() and backup() are the paths the code under test reads and
// writes. A test usually places files there, calls open_config() and then compares values,
// messages or bytes. The kind of a ConfigValue matters throughout: an Enum holds a 32-bit
// position, a Number a double, and a value of the wrong kind is not converted when it is loaded.
ConfigValue choice(std::uint32_t position) {
    return ConfigValue(position);
}

// The string is built explicitly so that the value holds text and not something made from a
// pointer.
ConfigValue text(const char* value) {
    return ConfigValue(std::string(value));
}

// The options of the mod "test_mod" as its "mod.json" declares them.
constexpr const char* schema_manifest = R"({
    "game_id": "orlavel", "id": "test_mod", "display_name": "Test", "version": "1.4.0-beta",
    "authors": [], "minimum_vexil_version": "0.2.0",
    "config_schema": {"options": [
        {"id": "quality", "name": "Quality", "type": "Enum", "options": ["Low", "High"]},
        {"id": "scale", "name": "Scale", "type": "Number", "default": 1},
        {"id": "ratio", "name": "Ratio", "type": "Number", "precision": 1, "default": 0.5},
        {"id": "title", "name": "Title", "type": "String", "default": "Ann"},
        {"id": "fast", "name": "Fast", "type": "Bool"},
        {"id": "detail", "name": "Detail", "type": "Bool", "disabled_from": {"id": "fast", "matches": true},
         "hidden_from": {"id": "quality", "matches": ["low"]}}
    ]}
})";

// The config folder and the project version are global state, so SetUp sets both for each test and
// TearDown clears the folder.
class ModConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        vexil::set_config_folder(folder_.path());
        // Tests put files here before any Config is saved, so the folder has to exist from the
        // start.
        std::filesystem::create_directories(folder_.path() / "mod_config");
        // Matches the manifest's minimum of 0.2.0 and is the version expected in the files that
        // are written.
        vexil::get_project_version() = vexil::Version{0, 2, 0, ""};
    }
    void TearDown() override { vexil::set_config_folder({}); }

    // The mod's configuration as opening the mod builds it, loaded from what is stored.
    Config open_config(bool* loaded = nullptr) {
        Config config;
        vexil::mods::ModManifest manifest;
        std::string param;
        const std::string bytes = schema_manifest;
        // Given a Config, the manifest parser also adds the options with their defaults, so this
        // has to come before the stored values are read.
        EXPECT_EQ(vexil::mods::parse_mod_manifest(manifest, zip_test::as_bytes(bytes), param, &config),
                  vexil::mods::ModOpenError::Good)
            << param;
        // The id and version end up in the file that is written, and the id also gives the file
        // its name.
        config.set_id(manifest.mod_id);
        config.set_mod_version(manifest.version.to_string());
        // The result tells whether the storage was accepted, which is not the same as whether a
        // file was found: a mod with no file gets true.
        const bool result = vexil::config::parse_mod_config_storage(manifest.mod_id, config);
        if (loaded != nullptr) *loaded = result;
        return config;
    }

    std::filesystem::path file() const { return folder_.path() / "mod_config" / "test_mod.json"; }
    std::filesystem::path backup() const { return folder_.path() / "mod_config" / "test_mod.json.bak"; }

    // The two versions match neither the manifest nor the project version. Files built here still
    // load, so neither version decides whether a file is accepted. The storage is inserted as raw
    // JSON, which lets a test pass something that is no object.
    static std::string stored(const std::string& storage, const std::string& mod_id = "test_mod") {
        return R"({"mod_id": ")" + mod_id +
               R"(", "mod_version": "0.1.0", "vexil_version": "9.9.9", "storage": )" + storage + "}";
    }

    zanth_test::TempFolder folder_;
};

TEST_F(ModConfigTest, LoadsStoredValuesOrDefaults) {
    using Values = std::tuple<ConfigValue, ConfigValue, ConfigValue, ConfigValue, ConfigValue>;
    // "quality" and "fast" declare no default, so they start at the first choice and at false.
    const Values defaults{choice(0), 1.0, 0.5, text("Ann"), false};
    const std::string good =
        stored(R"({"quality": "High", "scale": 7, "ratio": 2.5, "title": "Bo", "fast": true})");
    const Values from_good{choice(1), 7.0, 2.5, text("Bo"), true};
    // Two kinds of failure are kept apart. Text that does not parse leads on to the ".bak", and if
    // that does not parse either the load still counts as good with the defaults. JSON that parses
    // but has a wrong "mod_id" or shape ends the search: the result is false, and even a good
    // ".bak" is not used. Case matters in the "mod_id", though not in the name of a choice.
    const struct {
        const char* what;
        std::optional<std::string> file;
        std::optional<std::string> bak;
        bool loaded;
        Values values;
    } rows[] = {
        {"no file", std::nullopt, std::nullopt, true, defaults},
        {"good file", good, std::nullopt, true, from_good},
        {"only a .bak", std::nullopt, good, true, from_good},
        {"broken file, good .bak", "{\"mod_id\": ", good, true, from_good},
        {"broken file and .bak", "{", "[", true, defaults},
        {"comments are not JSON", "// saved\n" + good, std::nullopt, true, defaults},
        {"text after the value is ignored", good + " trailing {", std::nullopt, true, from_good},
        {"another mod's file, good .bak", stored(R"({"fast": true})", "other_mod"), good, false, defaults},
        {"mod_id differs in case", stored(R"({"fast": true})", "Test_Mod"), std::nullopt, false, defaults},
        {"no mod_id", R"({"storage": {"fast": true}})", good, false, defaults},
        {"storage is no object", R"({"mod_id": "test_mod", "storage": []})", good, false, defaults},
        {"not an object", "[1]", good, false, defaults},
        {"values of the wrong kind", stored(R"({"quality": 1, "scale": "7", "ratio": null, "title": 5,
                                                "fast": "true"})"),
         std::nullopt, true, defaults},
        {"texts fold to the choice",
         stored(R"({"quality": "high", "scale": 3})"),
         std::nullopt,
         true,
         {choice(1), 3.0, 0.5, text("Ann"), false}},
        {"unknown choice and unknown members",
         stored(R"({"quality": "Medium", "gone": 1, "fast": true})"),
         std::nullopt,
         true,
         {choice(0), 1.0, 0.5, text("Ann"), true}},
        {"numbers are not clamped",
         stored(R"({"scale": -12345678901, "ratio": 1e300})"),
         std::nullopt,
         true,
         {choice(0), -12345678901.0, 1e300, text("Ann"), false}},
    };
    for (const auto& row : rows) {
        // Both files go before each row, as the row before may have left either.
        std::filesystem::remove(file());
        std::filesystem::remove(backup());
        if (row.file) zip_test::write_bytes(file(), zip_test::as_bytes(*row.file));
        if (row.bak) zip_test::write_bytes(backup(), zip_test::as_bytes(*row.bak));
        // Starts as the wrong answer, so the check below passes only if open_config sets it.
        bool loaded = !row.loaded;
        const Config config = open_config(&loaded);
        EXPECT_EQ(loaded, row.loaded) << row.what;
        const Values values{config.get_option_value("quality"), config.get_option_value("scale"),
                            config.get_option_value("ratio"), config.get_option_value("title"),
                            config.get_option_value("fast")};
        // A value of the wrong kind or an unknown choice costs only that option its stored value;
        // the others in the same file are still taken.
        EXPECT_EQ(values, row.values) << row.what;
        // Loading never writes a mod's file.
        EXPECT_EQ(std::filesystem::exists(file()), row.file.has_value()) << row.what;
    }
}

TEST_F(ModConfigTest, UnreadableFilesFallBackToTheBak) {
    const std::string good = stored(R"({"fast": true})");
    // Only the backup turns "fast" on and its default is off, so reading true proves that the
    // backup was used.
    zip_test::write_bytes(backup(), zip_test::as_bytes(good));
    // A folder at the file's name, then a file past the 1 MiB limit (valid JSON padded with blanks).
    std::filesystem::create_directory(file());
    EXPECT_EQ(open_config().get_option_value("fast"), ConfigValue(true));
    std::filesystem::remove(file());
    // The blanks alone fill 1 MiB, so the JSON before them takes the file over the limit. Had it
    // been read, its empty storage would have left "fast" off.
    zip_test::write_bytes(file(), zip_test::as_bytes(stored("{}") + std::string(1 << 20, ' ')));
    EXPECT_EQ(open_config().get_option_value("fast"), ConfigValue(true));
}

// An option file that is there but gives no values is named once, with why, and stays on disk as it
// was; its ".bak" likewise.
TEST_F(ModConfigTest, AnOptionFileThatGivesNoValuesIsNamedAndKept) {
    const std::string good = stored(R"({"fast": true})");
    // Ends at the open bracket: each row adds the reason, the closing bracket and what is used
    // instead.
    const std::string name = "[zanth] mods: option file " + file().string() + " cannot be read (";
    const std::string bak_name = "[zanth] mods: option file " + backup().string() + " cannot be read (";
    const std::string defaults = "every option starts at its default\n";
    const std::string from_bak = "using its backup " + backup().string() + "\n";
    // The parse errors give the column after the last character: the broken file has 11
    // characters, hence column 12. When the backup is broken as well, the file's own line already
    // says defaults; when the backup parses but is refused, the file's line still names the backup
    // and a second line rejects it. The other mod's id contains an escaped control character, and
    // the message leaves that id out.
    const struct {
        const char* what;
        std::optional<std::string> file;
        std::optional<std::string> bak;
        std::string said;
    } rows[] = {
        {"no file", std::nullopt, std::nullopt, ""},
        {"good file", good, std::nullopt, ""},
        {"broken file", "{\"mod_id\": ", std::nullopt,
         name +
             "parse error at line 1, column 12: syntax error while parsing value - unexpected end of "
             "input; expected '[', '{', or a literal); " +
             defaults},
        {"broken file, good .bak", "{\"mod_id\": ", good,
         name +
             "parse error at line 1, column 12: syntax error while parsing value - unexpected end of "
             "input; expected '[', '{', or a literal); " +
             from_bak},
        {"broken file and .bak", "{", "[",
         name +
             "parse error at line 1, column 2: syntax error while parsing object key - unexpected end of "
             "input; expected string literal); " +
             defaults + bak_name +
             "parse error at line 1, column 2: syntax error while parsing value - unexpected end of input; "
             "expected '[', '{', or a literal); " +
             defaults},
        {"past the limit", stored("{}") + std::string(1 << 20, ' '), std::nullopt,
         name + "larger than 1 MiB); " + defaults},
        {"another mod's file", stored(R"({"fast": true})", "other\\u001b_mod"), good,
         name + "its \"mod_id\" is not \"test_mod\"); " + defaults},
        {"not an object", "[1]", std::nullopt, name + "no JSON object); " + defaults},
        {"storage is no object", R"({"mod_id": "test_mod", "storage": []})", std::nullopt,
         name + "its \"storage\" is no object); " + defaults},
        {"broken file, refused .bak", "{\"mod_id\": ", "7",
         name +
             "parse error at line 1, column 12: syntax error while parsing value - unexpected end of "
             "input; expected '[', '{', or a literal); using its backup " +
             backup().string() + "\n" + bak_name + "no JSON object); " + defaults},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove(file());
        std::filesystem::remove(backup());
        if (row.file) zip_test::write_bytes(file(), zip_test::as_bytes(*row.file));
        if (row.bak) zip_test::write_bytes(backup(), zip_test::as_bytes(*row.bak));
        // Capturing starts after the files are prepared, so the text compared comes from opening
        // the configuration alone.
        testing::internal::CaptureStderr();
        open_config();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.said);
        if (row.file) {
            // Compared byte for byte, since a file that could not be used may still hold something
            // its owner wants to repair.
            EXPECT_EQ(zip_test::read_bytes(file()), zip_test::as_bytes(*row.file));
        }
        if (row.bak) {
            EXPECT_EQ(zip_test::read_bytes(backup()), zip_test::as_bytes(*row.bak));
        }
    }
    // A folder at the file's name.
    std::filesystem::remove(backup());
    std::filesystem::remove(file());
    std::filesystem::create_directory(file());
    testing::internal::CaptureStderr();
    open_config();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), name + "not a regular file); " + defaults);
    // Neither reading nor reporting may replace the folder with a file.
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    std::filesystem::remove(file());
}

TEST_F(ModConfigTest, WritesTheFileAsPythonWouldAndKeepsTheOldOneAsBak) {
    Config config = open_config();
    // Opening a mod's configuration writes nothing, so the write below is the first and finds no
    // older file to keep.
    EXPECT_FALSE(std::filesystem::exists(file()));
    config.set_option_value("quality", choice(1));
    // "scale" declares no precision and is stored as a whole number: 2.9 becomes 2 and is not
    // rounded to 3.
    config.set_option_value("scale", 2.9);
    // Covers characters of two, three and four UTF-8 bytes, a quote, a backslash, a tab, and the
    // control characters 0x01 and 0x7F.
    config.set_option_value("title", text("Zo\xC3\xAB \xE2\x9C\x93 \"q\" \\ \t\x01\x7F \xF0\x9F\x98\x80"));
    ASSERT_TRUE(config.write_file(config.to_json()));
    const std::string first = R"({
    "mod_id": "test_mod",
    "mod_version": "1.4.0-beta",
    "storage": {
        "detail": false,
        "fast": false,
        "quality": "High",
        "ratio": 0.5,
        "scale": 2,
        "title": "Zo\u00eb \u2713 \"q\" \\ \t\u0001\u007f \ud83d\ude00"
    },
    "vexil_version": "0.2.0"
})";
    // Comparing parsed JSON ignores key order and the way characters are escaped; the exact bytes
    // are left to the comparison with Python.
    EXPECT_EQ(nlohmann::json::parse(zip_test::read_bytes(file())), nlohmann::json::parse(first));
    EXPECT_FALSE(std::filesystem::exists(backup()));

    // Numbers as Python prints them; precision 0 truncates toward zero and saturates.
    const std::vector<std::tuple<double, double>> numbers{
        {-2.9, 0.1},          {3.0, 1e-7}, {1e10, 1e21}, {-1e10, 123456.789},
        {std::nan(""), -0.0}, {0.0, 1e16}, {7, 5e-324}};
    // The script reads each file named on its command line, writes the content again with four
    // blanks of indent, sorted keys and unescaped non-ASCII characters, and prints 1 if the bytes
    // are the same.
    std::vector<std::string> args{"python3", "-c", R"(
import json, sys
for name in sys.argv[1:]:
    data = open(name, 'rb').read()
    again = json.dumps(json.loads(data.decode('utf-8')), indent=4, sort_keys=True, ensure_ascii=False)
    print(1 if again.encode('utf-8') == data else 0)
)"};
    // Entry 0 is the file from the first write, so the file for numbers[i] is entry i + 1.
    std::vector<Bytes> written{zip_test::read_bytes(file())};
    args.push_back(file().string());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // The first of each pair goes to "scale", which is cut to a whole number, the second to
        // "ratio", which keeps its fraction.
        config.set_option_value("scale", std::get<0>(numbers[i]));
        config.set_option_value("ratio", std::get<1>(numbers[i]));
        ASSERT_TRUE(config.write_file(config.to_json()));
        written.push_back(zip_test::read_bytes(file()));
        // The next write replaces the file, so each version is copied under a name of its own for
        // Python to read later.
        const std::filesystem::path copy = folder_.path() / ("written" + std::to_string(i));
        zip_test::write_bytes(copy, written.back());
        args.push_back(copy.string());
    }
    // One line of output answers each argument, in the same order.
    std::istringstream python(zip_test::run_ok(args).out);
    for (const Bytes& bytes : written) {
        int same = -1;
        // Stops the test if Python printed fewer answers than there are files, as later
        // comparisons would mean nothing.
        ASSERT_TRUE(python >> same);
        EXPECT_EQ(same, 1) << std::string(bytes.begin(), bytes.end());
    }
    // The previous file is the ".bak".
    EXPECT_EQ(zip_test::read_bytes(backup()), written[written.size() - 2]);

    // In the order of the pairs above: -2.9 is cut to -2, 1e10 and -1e10 stop at the limits of a
    // signed 32-bit integer, and NaN becomes 0.
    const std::int64_t expected_scales[] = {
        -2, 3, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(), 0, 0, 7};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const nlohmann::json file_json = nlohmann::json::parse(written[i + 1]);
        // The number has to be written without a decimal point, which reading it as an integer
        // alone would not show.
        EXPECT_TRUE(file_json["storage"]["scale"].is_number_integer()) << i;
        EXPECT_EQ(file_json["storage"]["scale"].get<std::int64_t>(), expected_scales[i]) << i;
    }
}

TEST_F(ModConfigTest, ValuesThatTheFileCannotHoldAreLeftOut) {
    Config config = open_config();
    // There are only two choices, so position 7 has no name to store. The setter takes the value
    // all the same; it is the conversion to JSON that drops it.
    config.set_option_value("quality", choice(7));
    // Text in a Bool option is left out and not interpreted, even though "yes" is a word
    // parse_bool_text accepts.
    config.set_option_value("fast", text("yes"));
    const nlohmann::json storage = config.storage_to_json();
    EXPECT_FALSE(storage.contains("quality"));
    EXPECT_FALSE(storage.contains("fast"));
    ASSERT_TRUE(config.write_file(config.to_json()));
    const Config again = open_config();
    // An option that is absent from the file comes back with its default, so leaving a bad value
    // out amounts to resetting it.
    EXPECT_EQ(again.get_option_value("quality"), choice(0));
    EXPECT_EQ(again.get_option_value("fast"), ConfigValue(false));
}

TEST_F(ModConfigTest, AFailedWriteLeavesTheFileAndItsBakAlone) {
    const Bytes old_file = zip_test::as_bytes(stored(R"({"fast": true})"));
    const Bytes old_bak = zip_test::as_bytes(stored(R"({"scale": 4})"));
    // File and backup differ, so that a failed save which moved one over the other would be
    // noticed.
    zip_test::write_bytes(file(), old_file);
    zip_test::write_bytes(backup(), old_bak);
    Config config = open_config();
    config.set_option_value("title", text("new"));
    // Saving first writes a complete copy under this name beside the file, which gives the test a
    // place to make it fail.
    const std::filesystem::path temp = folder_.path() / "mod_config" / "test_mod.json.temp";

    // The copy cannot be opened: a folder stands where it goes.
    std::filesystem::create_directory(temp);
    EXPECT_FALSE(config.save());
    // The failed save leaves alone what it did not create.
    EXPECT_TRUE(std::filesystem::is_directory(temp));
    std::filesystem::remove(temp);

    // The copy opens but cannot be written whole: it never takes the file's place, and is removed.
    std::filesystem::create_symlink("/dev/full", temp);
    // On Linux /dev/full can be opened, but writing to it fails as if the disk were full, which
    // makes the failure come after the open.
    EXPECT_FALSE(config.save());
    // Asks about the link itself and does not follow it to the device.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp)));

    EXPECT_EQ(zip_test::read_bytes(file()), old_file);
    // The backup still has its old content, so the previous file does not become the ".bak" until
    // the new copy has been written whole.
    EXPECT_EQ(zip_test::read_bytes(backup()), old_bak);

    // An id that names no plain file is neither read nor written.
    Config stray;
    stray.add_bool_option("fast", "Fast", "", false, false);
    // Inside "mod_config" this id would lead one folder up, to "test_mod.json" directly in the
    // config folder, which is the place checked at the end.
    stray.set_id("../test_mod");
    EXPECT_FALSE(stray.load({}));
    EXPECT_FALSE(stray.save());
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "test_mod.json"));
}

TEST_F(ModConfigTest, ConditionsFollowTheValues) {
    zip_test::write_bytes(file(), zip_test::as_bytes(stored(R"({"fast": true, "quality": "High"})")));
    Config config = open_config();
    // The position of "detail" among the options in the manifest, counted from 0.
    const std::size_t detail = 5;
    // "detail" is disabled while "fast" is true and hidden while "quality" is Low. The stored
    // values meet the first condition and not the second.
    EXPECT_TRUE(config.is_option_disabled(detail));
    EXPECT_FALSE(config.is_option_hidden(detail));
    EXPECT_TRUE(config.take_pending_updates().empty()) << "loading starts with no updates";

    config.set_option_value("fast", false);
    EXPECT_FALSE(config.is_option_disabled(detail));
    config.set_option_value("quality", choice(0));
    // The manifest writes the matching choice as "low" while the option calls it "Low", so
    // conditions ignore case as well.
    EXPECT_TRUE(config.is_option_hidden(detail));
    // Setting both values again changes nothing: "detail" still ends up with one Disabled and one
    // Hidden.
    config.set_option_value("quality", choice(0));
    config.set_option_value("fast", false);
    config.set_option_extra_text("quality", "note");
    config.set_option_description("detail", "More");
    config.set_enum_choice_disabled("quality", 1, true);
    // Unlike set_option_value, this reports a Value update. The sets of "fast" and "quality"
    // report only what they did to "detail".
    config.update_option_value("title", text("Cy"));
    // An unknown id is ignored and gives no update.
    config.set_option_disabled("no_such_option", true);
    const std::vector<ConfigUpdate> updates = config.take_pending_updates();
    // Updates are gathered per option in the order in which the options were first affected:
    // "detail" through its conditions, then "quality", then "title". Within an option the kinds
    // keep their order too.
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0].option, detail);
    EXPECT_EQ(updates[0].kinds, (std::vector{ConfigUpdateKind::Disabled, ConfigUpdateKind::Hidden,
                                             ConfigUpdateKind::Description}));
    EXPECT_EQ(updates[1].option, 0u);
    EXPECT_EQ(updates[1].kinds, (std::vector{ConfigUpdateKind::ExtraText, ConfigUpdateKind::EnumChoices}));
    EXPECT_EQ(updates[2].kinds, std::vector{ConfigUpdateKind::Value});
    EXPECT_EQ(config.get_option_extra_text(0), "note");
    EXPECT_EQ(config.get_option("detail").description, "More");
    EXPECT_TRUE(config.is_enum_choice_disabled(0, 1));
    EXPECT_FALSE(config.is_enum_choice_disabled(0, 0));

    // An option hidden by its own flag never changes.
    Config flags("Flags", "flags", false);
    flags.add_bool_option("switch", "Switch", "", false, false);
    // The last argument is the option's own hidden flag, which applies whatever its conditions
    // say.
    flags.add_bool_option("secret", "Secret", "", false, true);
    flags.add_hidden_dependency("secret", "switch", {false});
    // Ends the condition that hides "secret" while "switch" is false, yet its own flag keeps it
    // hidden, so there is no change to report.
    flags.set_option_value("switch", true);
    EXPECT_TRUE(flags.is_option_hidden(1));
    EXPECT_TRUE(flags.take_pending_updates().empty());
}

TEST_F(ModConfigTest, ChangesWaitForConfirmationWhenAsked) {
    // The last argument makes set_option_value change a pending value, which becomes the current
    // one only when it is confirmed or saved.
    Config config("Graphics", "graphics", true);
    config.add_bool_option("vsync", "V-sync", "", true, false);
    config.add_enum_option("mode", "Mode", "", {{0, "Window", "Window"}, {1, "Full", "Full screen"}}, 0,
                           false);
    config.add_percent_option("volume", "Volume", "", 80, false);
    std::vector<std::tuple<ConfigValue, ConfigValue, ConfigChangeReason>> calls;
    // Only "vsync" is watched, so changes to the other two options leave no entry in the list.
    config.set_option_change_callback(
        "vsync", [&](const ConfigValue& now, const ConfigValue& before, ConfigChangeReason reason) {
            calls.emplace_back(now, before, reason);
        });

    // No file: the defaults are written at once for a configuration that is not a mod's.
    EXPECT_TRUE(config.load({}));
    // A configuration that is not a mod's lies directly in the config folder, named after its id.
    const std::filesystem::path general = folder_.path() / "graphics.json";
    EXPECT_EQ(nlohmann::json::parse(zip_test::read_bytes(general)),
              nlohmann::json::parse(R"({"mode": "Window", "volume": 80, "vsync": true})"));
    EXPECT_TRUE(calls.empty()) << "reverting or saving a value that stays the same calls nobody";

    config.set_option_value("vsync", false);
    config.set_option_value("volume", 55.0);
    // The current and the pending value now differ, and this difference is what marks the option
    // as modified.
    EXPECT_EQ(config.get_option_value("vsync"), ConfigValue(true));
    EXPECT_EQ(config.get_pending_option_value("vsync"), ConfigValue(false));
    EXPECT_TRUE(config.is_option_modified(0));
    EXPECT_TRUE(config.is_option_modified(2));
    config.set_option_value("volume", 80.0);
    EXPECT_FALSE(config.is_option_modified(2)) << "back to the saved value";

    config.revert_pending_values();
    EXPECT_EQ(config.get_pending_option_value("vsync"), ConfigValue(true));
    EXPECT_FALSE(config.is_option_modified(0));
    std::vector<ConfigUpdate> updates = config.take_pending_updates();
    // Each option appears once however often it changed, and "mode" is listed although it was not
    // set here, as the calls so far include a load and a revert of the whole configuration.
    ASSERT_EQ(updates.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(updates[i].option, i);
        EXPECT_EQ(updates[i].kinds, std::vector{ConfigUpdateKind::Value});
    }

    config.set_option_value("vsync", false);
    // Applies the pending value of this one option, while save() below applies the pending values
    // of all options and writes the file.
    config.confirm_option_value("vsync");
    EXPECT_EQ(config.get_option_value("vsync"), ConfigValue(false));
    EXPECT_FALSE(config.is_option_modified(0));
    config.set_option_value("vsync", true);
    config.set_option_value("mode", choice(1));
    ASSERT_TRUE(config.save());
    EXPECT_EQ(config.get_option_value("mode"), choice(1));
    EXPECT_EQ(config.get_option_value("vsync"), ConfigValue(true));
    EXPECT_FALSE(config.is_option_modified(1));
    // The file holds a choice's key, "Full", and not the text shown for it, "Full screen".
    EXPECT_EQ(nlohmann::json::parse(zip_test::read_bytes(general)),
              nlohmann::json::parse(R"({"mode": "Full", "volume": 80, "vsync": true})"));

    // Each entry is the new value, the one it replaces and the reason. A Pending call compares
    // pending values and a Saved call compares current ones, so setting and then confirming false
    // reports the step from true to false twice, once for each.
    const std::vector<std::tuple<ConfigValue, ConfigValue, ConfigChangeReason>> expected{
        {false, true, ConfigChangeReason::Pending}, // set
        {true, false, ConfigChangeReason::Pending}, // revert
        {false, true, ConfigChangeReason::Pending}, // set
        {false, true, ConfigChangeReason::Saved},   // confirm
        {true, false, ConfigChangeReason::Pending}, // set
        {true, false, ConfigChangeReason::Saved},   // save
    };
    EXPECT_EQ(calls, expected);

    // Reading the file back calls with the loaded value even when nothing changed.
    calls.clear();
    EXPECT_TRUE(config.load({}));
    // The file holds the value that is already current, so both sides of the call are true.
    EXPECT_EQ(calls, (std::vector<std::tuple<ConfigValue, ConfigValue, ConfigChangeReason>>{
                         {true, true, ConfigChangeReason::Loaded}}));
}

TEST_F(ModConfigTest, LookupsThrowTheirMessagesAndLaterIdsWin) {
    Config config;
    // Both options share an id. The id leads to the later one, while the first can still be
    // reached by its index.
    config.add_bool_option("a", "First", "", true, false);
    config.add_string_option("a", "Second", "", "text", false);
    EXPECT_EQ(config.get_option("a").name, "Second");
    EXPECT_EQ(config.get_option(std::size_t{0}).name, "First");
    EXPECT_EQ(config.get_option_value("a"), text("text"));
    // The shared id gives a single member, with the value of the later option.
    EXPECT_EQ(config.storage_to_json(), nlohmann::json::parse(R"({"a": "text"})"));
    // Asking for the value of an unknown id gives an empty ConfigValue, whereas get_option throws
    // for it.
    EXPECT_EQ(config.get_option_value("missing"), ConfigValue{});
    EXPECT_EQ(config.get_option_default_value("missing"), ConfigValue{});

    // Returns the text of the expected exception. Another type of exception passes through and
    // fails the test.
    const auto message = [&](auto lookup) {
        try {
            lookup();
        } catch (const std::out_of_range& error) {
            return std::string(error.what());
        }
        return std::string("no exception");
    };
    // Two options were added, so 2 is the first index out of range.
    EXPECT_EQ(message([&] { config.get_option(std::size_t{2}); }), "Option index out of range: 2");
    EXPECT_EQ(message([&] { config.get_option("missing"); }), "Option ID not found: missing");
}

TEST(ParseBoolText, OnlyTrueOnAndYes) {
    // The words are matched whole and without regard to case: "ye" is too short and "true " has a
    // blank too many. The last word starts with a two-byte letter that must not pass for a plain
    // "y". Its literal is split because the "e" after \xBD would otherwise be read as another
    // hexadecimal digit of the escape.
    const std::pair<const char*, bool> cases[] = {
        {"true", true},
        {"TRUE", true},
        {"On", true},
        {"YES", true},
        {"yEs", true},
        {"1", false},
        {"off", false},
        {"", false},
        {"no", false},
        {"true ", false},
        {"ye", false},
        {"\xC3\xBD"
         "es",
         false},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(vexil::config::parse_bool_text(value), expected) << value;
}

} // namespace config_test
