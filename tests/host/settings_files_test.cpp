// The four text settings files of the settings folder under one rule: every line is read as it stands,
// and what a reader does not take is named in a few lines cut short; a file that cannot be read as text at
// all is named in one line, the defaults are used and the file stays as it is until a player's change
// replaces it, which first keeps it under a backup name; a write that fails is named once and leaves no
// temporary file; lines echoed from a file reach the terminal escaped.
#include "host/settings.h"
#include "host/settings_file.h"
#include "input/cheat_state.h"
#include "input/controls_file.h"
#include "platform/utf8.h"
#include "tests/gfx/graphics_defaults.h"
#include "tests/support/captured_output.h"

#include "program_runner.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace settings_files_test {

namespace fs = std::filesystem;
using zanth_test::read_whole;
using zanth_test::TempFolder;

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What stands at the path, in enough detail to tell whether anything changed it.
std::string describe(const fs::path& path) {
    const fs::file_status status = fs::symlink_status(path);
    switch (status.type()) {
    case fs::file_type::regular:
        return "file " + read_whole(path);
    case fs::file_type::symlink:
        return "link to " + fs::read_symlink(path).string();
    case fs::file_type::directory:
        return "folder holding " + std::to_string(entries(path).size());
    case fs::file_type::fifo:
        return "fifo";
    default:
        return "nothing";
    }
}

using Output = zanth::test::CapturedOutput;
using zanth::test::captured_output;

// One settings file, as its owner reads and writes it.
struct Kind {
    std::string name;
    std::string instead; // what its unreadable line says is used in its place
    std::string telling; // lines that change what is in force, when they are read
    std::string changed; // a line the file holds after `change`
    std::string kept;    // a line of `telling` that `change` leaves as it is
    std::function<void(const fs::path& folder)> load;
    std::function<bool()> defaults_in_force;
    std::function<bool()> telling_in_force;             // what `telling` says, and nothing else of the file
    std::function<void(const fs::path& folder)> change; // a player's change, which writes the file
    // The line for a file line the owner does not know, given as it is echoed.
    std::function<std::string(const fs::path& file, const std::string& echoed)> ignored;
    // The line for a write whose rename over the file failed with `error`.
    std::function<std::string(const fs::path& file, const std::string& error)> not_replaced;
    bool has_plain_temporary = true; // written through "<name>.tmp"
    bool reports_by_name = false;    // its lines begin with its name rather than its path
};

std::string shared_not_replaced(const fs::path& file, const std::string& error) {
    return "[zanth] " + file.string() + ": cannot be replaced (" + error + "); the file stays as it was\n";
}

std::string plain_ignored(const fs::path& file, const std::string& echoed) {
    return "[zanth] " + file.string() + ": ignoring " + echoed + "\n";
}

void restore_controls() {
    zanth::input::BindingsLock lock;
    *lock = zanth::input::BindingState{};
    zanth::input::fill_preset_xbox(lock->table);
    zanth::input::bindings_changed(lock);
}

// The cheats are read into a fresh state each time, as a new run reads them.
std::vector<Kind> kinds(std::unique_ptr<zanth::cheats::CheatState>& cheats) {
    namespace settings = zanth::settings;
    namespace gfxopts = zanth::gfxopts;
    return {
        {"general.cfg", "the default settings", "show_fps = 1\nvolume = 30\n", "volume = 40\n",
         "show_fps = 1\n", [](const fs::path& folder) { settings::load(folder); },
         [] { return settings::volume() == 1.0f && !settings::show_fps() && !settings::skip_intro(); },
         [] { return settings::volume() == 0.3f && settings::show_fps() && !settings::skip_intro(); },
         [](const fs::path&) {
             settings::set_volume(40);
             settings::save();
         },
         plain_ignored, shared_not_replaced},
        {"graphics.cfg", "the default graphics settings", "cfg_rev=3\nhud=16:9\nmsaa=2\n", "msaa=8\n",
         "hud=16:9\n", [](const fs::path& folder) { gfxopts::load(folder / "graphics.cfg"); },
         [] { return gfxopts::msaa == 4; }, [] { return gfxopts::msaa == 2 && gfxopts::hud == "16:9"; },
         [](const fs::path& folder) {
             gfxopts::apply_option("msaa", "8");
             gfxopts::save(folder / "graphics.cfg");
         },
         plain_ignored, shared_not_replaced},
        {"controls.cfg", "the default bindings", "preset = n64\n", "preset = n64\n", "preset = n64\n",
         [](const fs::path& folder) { zanth::input::load_controls(folder); },
         [] {
             const zanth::input::BindingState state = zanth::input::bindings_snapshot().state;
             return state.layout == "zanth-xbox" && state.base_preset == 0;
         },
         [] { return zanth::input::bindings_snapshot().state.base_preset == 1; },
         [](const fs::path&) {
             {
                 zanth::input::BindingsLock lock;
                 zanth::input::fill_preset_n64(lock->table);
                 lock->layout = "n64";
                 lock->base_preset = 1;
                 zanth::input::bindings_changed(lock);
             }
             zanth::input::save_controls();
         },
         [](const fs::path&, const std::string& echoed) {
             return "[zanth] controls.cfg: ignoring '" + echoed + "'\n";
         },
         shared_not_replaced, true, true},
        {"cheats.cfg", "no cheats from it", "unlock_levels = 1\n", "perfect_balance = 1\n",
         "unlock_levels = 1\n",
         [&cheats](const fs::path& folder) {
             cheats = std::make_unique<zanth::cheats::CheatState>();
             cheats->load_config(folder);
         },
         [&cheats] { return cheats->on_list().empty(); },
         [&cheats] { return cheats->on_list() == "unlock_levels"; },
         [&cheats](const fs::path&) { cheats->set_cheat(1, true); }, plain_ignored,
         [](const fs::path& file, const std::string& error) {
             return "[zanth] cheats: can't replace " + file.string() + " (" + error +
                    "); the change holds for this run only\n";
         },
         false},
    };
}

// Every test here leaves the process-wide settings as the program starts with them.
class SettingsFiles : public zanth_test::GraphicsOptionsTest {
protected:
    void TearDown() override {
        zanth::settings::set_volume(100);
        zanth::settings::set_show_fps(false);
        restore_controls();
        zanth_test::GraphicsOptionsTest::TearDown();
    }
    std::unique_ptr<zanth::cheats::CheatState> cheats_;
    const std::vector<Kind> kinds_ = kinds(cheats_);
};

// Lines of junk, none of them text: each begins with a byte that UTF-8 never holds and ends in a value,
// so that every reader takes it for a setting of a key it does not know.
std::string junk_lines(int count) {
    std::mt19937 engine(112);
    std::string bytes;
    for (int line = 0; line < count; ++line) {
        bytes += "\xFE";
        for (int i = 0; i < 20; ++i) {
            const char byte = static_cast<char>(engine() & 0xFF);
            bytes += byte == '\n' || byte == '\r' || byte == '=' ? 'n' : byte;
        }
        bytes += "=x\n";
    }
    return bytes;
}

struct Damage {
    const char* what;
    std::function<void(const fs::path& file, const std::string& telling)> plant;
    std::string reason; // why the file is not read
};

TEST_F(SettingsFiles, AFileThatCannotBeReadIsNamedLeftAsItIsAndKeptBeforeAChangeReplacesIt) {
    const Damage damages[] = {
        {"over the size limit",
         [](const fs::path& file, const std::string& telling) {
             write(file, telling + std::string(zanth::settings_file_max_size, '#'));
         },
         "it holds more than 1048576 bytes"},
        {"a folder", [](const fs::path& file, const std::string&) { fs::create_directories(file / "mine"); },
         "it is a folder"},
        {"a link to a device",
         [](const fs::path& file, const std::string&) { fs::create_symlink("/dev/zero", file); },
         "it is not a regular file"},
        {"a link to nothing",
         [](const fs::path& file, const std::string&) {
             fs::create_symlink(file.parent_path() / "nowhere", file);
         },
         "it is a symbolic link to nothing"},
        {"a FIFO", [](const fs::path& file, const std::string&) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
         "it is not a regular file"},
    };
    for (const Kind& kind : kinds_) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(kind.name + ": " + damage.what);
            zanth_test::restore_graphics_defaults(); // the state a run starts with
            TempFolder folder;
            const fs::path file = folder.path() / kind.name;
            damage.plant(file, kind.telling);
            const std::string before = describe(file);

            const Output loaded = captured_output([&] { kind.load(folder.path()); });
            EXPECT_EQ(loaded.err, "[zanth] " + file.string() + ": cannot be read (" + damage.reason +
                                      "); using " + kind.instead + " and leaving the file as it is\n");
            EXPECT_EQ(loaded.out, "");
            EXPECT_TRUE(kind.defaults_in_force());
            EXPECT_EQ(describe(file), before);
            EXPECT_EQ(entries(folder.path()), std::vector<std::string>{kind.name});

            const Output changed = captured_output([&] { kind.change(folder.path()); });
            fs::path kept = file;
            kept += ".damaged.bak";
            if (fs::is_directory(fs::symlink_status(file))) {
                // No rename replaces a folder: the change stays in memory, and the write names the file.
                EXPECT_EQ(changed.err,
                          kind.not_replaced(file, std::make_error_code(std::errc::is_a_directory).message()));
                EXPECT_EQ(describe(file), before);
                EXPECT_EQ(entries(folder.path()), std::vector<std::string>{kind.name});
                continue;
            }
            EXPECT_EQ(changed.err, "");
            EXPECT_NE(changed.out.find("[zanth] " + file.string() + " could not be read; kept it as " +
                                       kept.string() + " before replacing it\n"),
                      std::string::npos)
                << changed.out;
            EXPECT_EQ(describe(kept), before);
            EXPECT_NE(describe(file).find("\n" + kind.changed), std::string::npos) << describe(file);
            EXPECT_EQ(entries(folder.path()),
                      (std::vector<std::string>{kind.name, kept.filename().string()}));
        }
    }
}

// Every line reaches its reader as it stands, whatever its bytes: comments hold anything, and lines a
// reader does not take are its own "ignoring" lines, a few named and then one count, so that a file of
// junk gives a few lines. The file is left as it is until a change replaces it with the values in force,
// which drops those lines as it drops comments.
TEST_F(SettingsFiles, EveryLineIsReadAsItStandsAndJunkGivesAFewLinesAndACount) {
    struct LineDamage {
        const char* what;
        std::string lines; // put after the telling ones
        // What standard error gets, given the file and the kind.
        std::function<std::string(const fs::path& file, const Kind& kind)> named;
    };
    const LineDamage damages[] = {
        {"Latin-1 and a NUL in comments", std::string("# r\xE9glages\n# a\0b\n", 17),
         [](const fs::path&, const Kind&) { return std::string(); }},
        {"junk", junk_lines(40),
         [](const fs::path& file, const Kind& kind) {
             const std::string junk = junk_lines(3);
             std::string named;
             for (const std::string_view shown : zanth::settings_lines(junk))
                 named += kind.ignored(file, zanth::platform::escaped_text(shown));
             return named + "[zanth] " + (kind.reports_by_name ? kind.name : file.string()) +
                    ": ignoring 37 more like these\n";
         }},
    };
    for (const Kind& kind : kinds_) {
        for (const LineDamage& damage : damages) {
            SCOPED_TRACE(kind.name + ": " + damage.what);
            zanth_test::restore_graphics_defaults(); // the state a run starts with
            TempFolder folder;
            const fs::path file = folder.path() / kind.name;
            const std::string text = kind.telling + damage.lines;
            write(file, text);

            const Output loaded = captured_output([&] { kind.load(folder.path()); });
            EXPECT_EQ(loaded.err, damage.named(file, kind));
            EXPECT_TRUE(kind.telling_in_force());
            EXPECT_EQ(read_whole(file), text);
            EXPECT_EQ(entries(folder.path()), std::vector<std::string>{kind.name});

            const Output changed = captured_output([&] { kind.change(folder.path()); });
            EXPECT_EQ(changed.err, "");
            EXPECT_EQ(changed.out.find("kept it as"), std::string::npos) << changed.out;
            const std::string written = read_whole(file);
            EXPECT_NE(written.find("\n" + kind.changed), std::string::npos) << written;
            EXPECT_NE(written.find("\n" + kind.kept), std::string::npos) << written;
            EXPECT_EQ(entries(folder.path()), std::vector<std::string>{kind.name});
        }
    }
}

// A full settings folder, played by a folder standing where the temporary copy or the file goes: each
// write that fails is named once, leaves the old file and no temporary file, and nothing claims it.
TEST_F(SettingsFiles, AWriteThatFailsIsNamedOnceAndLeavesNoTemporaryFile) {
    const std::string is_a_directory = std::make_error_code(std::errc::is_a_directory).message();
    for (const Kind& kind : kinds_) {
        SCOPED_TRACE(kind.name);
        TempFolder folder;
        const fs::path file = folder.path() / kind.name;
        fs::path temporary = file;
        temporary += ".tmp";
        const std::string not_written = "[zanth] " + file.string() + ": cannot write " + temporary.string() +
                                        " (" + is_a_directory + "); the file stays as it was\n";
        if (kind.has_plain_temporary) {
            // A first start that cannot write the file it would make.
            fs::create_directory(temporary);
            const Output first = captured_output([&] { kind.load(folder.path()); });
            EXPECT_EQ(first.err, not_written);
            EXPECT_EQ(first.out, "");
            EXPECT_EQ(entries(folder.path()), std::vector<std::string>{temporary.filename().string()});
            fs::remove(temporary);
        }

        write(file, kind.telling);
        captured_output([&] { kind.load(folder.path()); });
        if (kind.has_plain_temporary) {
            fs::create_directory(temporary);
            const Output blocked = captured_output([&] { kind.change(folder.path()); });
            EXPECT_EQ(blocked.err, not_written);
            EXPECT_EQ(read_whole(file), kind.telling);
            EXPECT_EQ(entries(folder.path()),
                      (std::vector<std::string>{kind.name, temporary.filename().string()}));
            fs::remove(temporary);
        }

        // The file's name taken by a folder since it was read: the rename fails.
        fs::remove(file);
        fs::create_directories(file / "mine");
        const Output replaced = captured_output([&] { kind.change(folder.path()); });
        EXPECT_EQ(replaced.err, kind.not_replaced(file, is_a_directory));
        EXPECT_EQ(entries(folder.path()), std::vector<std::string>{kind.name});
        EXPECT_TRUE(fs::is_directory(file / "mine"));
    }
}

// Lines echoed from a file reach the terminal escaped, and a long one is cut short.
TEST_F(SettingsFiles, LinesEchoedFromAFileReachTheTerminalEscapedAndCut) {
    const std::string long_key = std::string(zanth::settings_file_max_size - 200, 'k');
    const std::pair<std::string, std::string> lines[] = {
        {"col\x1B[31mour = \x13red", "col\\x1b[31mour = \\x13red"},
        {long_key + " = 1", std::string(80, 'k') + "..."},
    };
    for (const Kind& kind : kinds_) {
        for (const auto& [line, echoed] : lines) {
            SCOPED_TRACE(kind.name + ": " + echoed);
            TempFolder folder;
            const fs::path file = folder.path() / kind.name;
            write(file, kind.telling + line + "\n");
            const Output loaded = captured_output([&] { kind.load(folder.path()); });
            EXPECT_EQ(loaded.err, kind.ignored(file, echoed));
        }
    }
}

TEST(SettingsFile, AnEarlierKeptCopyIsNeverReplaced) {
    TempFolder folder;
    const fs::path file = folder.path() / "x.cfg";
    const std::string one(zanth::settings_file_max_size + 1, '1');
    const std::string two(zanth::settings_file_max_size + 1, '2');
    for (const std::string& damaged : {one, two}) {
        write(file, damaged);
        zanth::SettingsFile settings;
        settings.reset(file);
        std::string text;
        const Output read = captured_output(
            [&] { EXPECT_EQ(settings.read(text, "x"), zanth::SettingsFile::Found::unreadable); });
        EXPECT_EQ(text, "");
        const Output written = captured_output([&] { EXPECT_TRUE(settings.write("new\n").written()); });
        EXPECT_EQ(written.err, "");
        // Only the first write after the read keeps the file.
        captured_output([&] { EXPECT_TRUE(settings.write("newer\n").written()); });
    }
    EXPECT_EQ(read_whole(folder.path() / "x.cfg.damaged.bak"), one);
    EXPECT_EQ(read_whole(folder.path() / "x.cfg.damaged.2.bak"), two);
    EXPECT_EQ(read_whole(file), "newer\n");
    EXPECT_EQ(entries(folder.path()),
              (std::vector<std::string>{"x.cfg", "x.cfg.damaged.2.bak", "x.cfg.damaged.bak"}));
}

TEST(SettingsFile, LinesOfAText) {
    const std::pair<std::string, std::vector<std::string>> rows[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\nb\r\n", {"a", "", "b\r"}},
    };
    for (const auto& [text, lines] : rows) {
        const std::vector<std::string_view> got = zanth::settings_lines(text);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), lines) << text;
    }
}

} // namespace settings_files_test
