// Bindings saved to "controls.cfg" come back unchanged in a fresh process, for every key,
// button and axis direction SDL names; and the program itself writes the default file when
// it starts on an empty settings folder.
#include "input/controls_file.h"

#include "tests/host/program_runner.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace controls_reload_test {

namespace fs = std::filesystem;
using zanth::input::Binding;
using zanth::input::BindingList;
using zanth_test::TempFolder;
namespace type = zanth::input::binding_type;

// "key type:code type:code ..." per input, as the probe prints the table it loaded.
std::string table_lines(const zanth::input::BindingTable& table) {
    // An input without bindings still gets its line. With a on button 0 and b unbound, the text
    // begins "a 2:0" and then "b".
    std::string text;
    for (int i = 0; i < zanth::input::kInputCount; ++i) {
        text += zanth::input::inputs()[i].key;
        for (const Binding& binding : table[i])
            text += " " + std::to_string(binding.type) + ":" + std::to_string(binding.code);
        text += "\n";
    }
    return text;
}

// Puts every binding that can be named into a few inputs, saves, and lets a separate program load
// the file. Nothing kept in this process's memory can then hide a name that fails to read back.
TEST(ControlsReload, EveryNamedKeyButtonAndAxisComesBackInAFreshProcess) {
    TempFolder folder;
    testing::internal::CaptureStdout();
    // Makes the folder the place to save to. The captured text, the notice about the new default
    // file, is dropped.
    zanth::input::load_controls(folder.path());
    testing::internal::GetCapturedStdout();

    BindingList keys, buttons, axes;
    // SDL calls two scancodes "Return"; the name reads back as the main Return key.
    constexpr int second_return = SDL_SCANCODE_RETURN2;
    for (int code = 1; code < SDL_NUM_SCANCODES; ++code) {
        const std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
        // A code without a name cannot be written, and a comma inside a name would split the
        // field. The comma keys have a test of their own below.
        if (name.empty() || name.find(',') != std::string::npos || code == second_return) continue;
        keys.push_back({type::key, code});
    }
    for (int code = 0; code < SDL_CONTROLLER_BUTTON_MAX; ++code) buttons.push_back({type::button, code});
    // Axis codes start at 1 because the sign carries the direction and 0 has none: SDL's axis 0
    // becomes -1 and 1. Six axes in two directions make the 12 expected below.
    for (int axis = 1; axis <= SDL_CONTROLLER_AXIS_MAX; ++axis) {
        axes.push_back({type::axis, -axis});
        axes.push_back({type::axis, axis});
    }
    // Stops the test if SDL names hardly any keys, since the comparison would then pass while
    // checking next to nothing.
    ASSERT_GT(keys.size(), 200u);
    EXPECT_EQ(buttons.size(), 21u);
    EXPECT_EQ(axes.size(), 12u);
    zanth::input::BindingTable table;
    {
        zanth::input::BindingsLock lock;
        lock->table[0] = keys;
        lock->table[1] = buttons;
        lock->table[2] = axes;
        lock->table[3].clear();
        lock->table[4] = {{type::key, second_return}};
        lock->layout = "custom";
        zanth::input::bindings_changed(lock);
        // Copied under the lock as the table the other process must print.
        table = lock->table;
    }
    ASSERT_TRUE(zanth::input::save_controls());
    // Input 4 was saved with the second Return key but reads back as the main one, so the expected
    // table is changed to match.
    table[4] = {{type::key, SDL_SCANCODE_RETURN}};

    const zanth_test::ProgramRun probe =
        zanth_test::run_program_at(ZANTH_CONTROLS_PROBE, {folder.path().string()});
    ASSERT_EQ(probe.status, 0) << probe.err;
    EXPECT_EQ(probe.err, "");
    EXPECT_EQ(probe.out, table_lines(table) + "layout custom 0\n");
}

// The writer puts the comma key down as "key:,", and the reader splits there. For a that leaves "
// key:", which is bad, an empty field passed over in silence, and " button:a", which still counts.
TEST(ControlsReload, TheCommaKeysReadAsABadBindingNeverAsAnotherKey) {
    TempFolder folder;
    testing::internal::CaptureStdout();
    zanth::input::load_controls(folder.path());
    testing::internal::GetCapturedStdout();
    {
        zanth::input::BindingsLock lock;
        lock->table[0] = {{type::key, SDL_SCANCODE_COMMA}, {type::button, 0}};
        lock->table[1] = {{type::key, SDL_SCANCODE_KP_COMMA}};
        zanth::input::bindings_changed(lock);
    }
    ASSERT_TRUE(zanth::input::save_controls());
    const zanth_test::ProgramRun probe =
        zanth_test::run_program_at(ZANTH_CONTROLS_PROBE, {folder.path().string()});
    ASSERT_EQ(probe.status, 0) << probe.err;
    EXPECT_EQ(probe.err, "[zanth] controls.cfg: bad binding ' key:' for a\n"
                         "[zanth] controls.cfg: bad binding ' key:Keypad ' for b\n");
    std::istringstream lines(probe.out);
    std::string a, b;
    std::getline(lines, a);
    std::getline(lines, b);
    EXPECT_EQ(a, "a 2:0");
    EXPECT_EQ(b, "b");
}

// The settings folder isn't made beforehand, so the start has to create it as well as the file.
TEST(ControlsReload, TheProgramWritesTheDefaultFileOnAnEmptySettingsFolder) {
    TempFolder folder;
    const fs::path settings = folder.path() / "settings";
    // No ROM: the start ends after reading the settings, with status 1.
    const zanth_test::ProgramRun run = zanth_test::run_program({"--config", settings.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    const fs::path file = settings / "controls.cfg";
    // Only the beginning is compared, as the program may print more before it stops for want of a
    // ROM.
    EXPECT_TRUE(run.out.starts_with("[zanth] input: wrote default bindings (preset zanth-xbox) to " +
                                    file.string() + "\n"))
        << run.out;
    EXPECT_EQ(zanth_test::read_whole(file),
              zanth_test::read_whole(fs::path(ZANTH_SOURCE_DIR) / "tests" / "input" / "data" /
                                     "default_controls.cfg"));
}

} // namespace controls_reload_test
