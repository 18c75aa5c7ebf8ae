// When the binding edits copy "controls.cfg" to "controls.cfg.bak": a preset when it changes the
// table, rebind at the run's first change only, bind and reset never. Each case runs in a process
// of its own, whose run has made no edit before.
#include "input/controls_file.h"
#include "tests/host/program_runner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace edit_backups_test {

namespace fs = std::filesystem;
namespace input = zanth::input;

const std::string default_file =
    zanth_test::read_whole(fs::path(ZANTH_SOURCE_DIR) / "tests" / "input" / "data" / "default_controls.cfg");
// The default file with a line the writer does not keep: a copy of it still has the line.
const std::string first_file = default_file + "# as the run found it\n";

std::string preset_file(int id) {
    input::BindingState state;
    input::fill_preset(id, state.table);
    state.layout = input::preset_name(id);
    state.base_preset = id;
    return input::format_controls(state);
}

TEST(EditBackups, WhichEditsCopyTheFile) {
    struct Row {
        const char* name;
        std::vector<std::string> edits;
        std::string replies;
        std::optional<std::string> backup;   // none: no backup file
        const char* backup_before = nullptr; // a backup there before the run
    };
    const Row rows[] = {
        {"a preset that changes the table", {"preset n64"}, "reply ok preset n64 saved=1\n", first_file},
        {"the preset in force", {"preset xbox"}, "reply ok preset zanth-xbox saved=1\n", std::nullopt},
        {"a second preset copies again",
         {"preset n64", "preset xbox"},
         "reply ok preset n64 saved=1\nreply ok preset zanth-xbox saved=1\n",
         preset_file(input::kPresetN64)},
        {"bind", {"bind a key:Z"}, "reply ok bind a saved=1\n", std::nullopt},
        {"reset",
         {"bind c_left key:U", "reset 8"},
         "reply ok bind c_left saved=1\n"
         "[zanth] input: reset c_left to zanth-xbox swapped=- preset=zanth-xbox\n"
         "reply ok reset c_left to zanth-xbox swapped=- preset=zanth-xbox\n",
         std::nullopt},
        {"rebind: the first change only, an unchanged slot is none",
         {"rebind 0 key 0 key:Space", "rebind 8 key 0 key:U", "rebind 8 key 0 key:V"},
         "reply ok rebind a key 0 key:Space unchanged\n"
         "[zanth] input: rebind c_left key 0 key:U swapped=- preset=custom saved=1\n"
         "reply ok rebind c_left key 0 key:U swapped=- preset=custom saved=1\n"
         "[zanth] input: rebind c_left key 0 key:V swapped=- preset=custom saved=1\n"
         "reply ok rebind c_left key 0 key:V swapped=- preset=custom saved=1\n",
         first_file,
         "an older backup"},
        {"rebind after a preset",
         {"preset raw", "rebind 6 key 0 key:U"},
         "reply ok preset n64 saved=1\n"
         "[zanth] input: rebind c_up key 0 key:U swapped=- preset=custom saved=1\n"
         "reply ok rebind c_up key 0 key:U swapped=- preset=custom saved=1\n",
         preset_file(input::kPresetN64)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const zanth_test::TempFolder folder;
        const fs::path file = folder.path() / "controls.cfg";
        const fs::path backup = folder.path() / "controls.cfg.bak";
        std::ofstream(file, std::ios::binary) << first_file;
        if (row.backup_before != nullptr) std::ofstream(backup, std::ios::binary) << row.backup_before;
        std::vector<std::string> args{folder.path().string()};
        args.insert(args.end(), row.edits.begin(), row.edits.end());
        const zanth_test::ProgramRun run = zanth_test::run_program_at(ZANTH_EDIT_RUNNER, args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, row.replies);
        if (row.backup) {
            EXPECT_EQ(zanth_test::read_whole(backup), *row.backup);
        } else {
            EXPECT_FALSE(fs::exists(backup));
        }
        // Every edit writes the file; the line the writer does not keep is gone.
        EXPECT_EQ(zanth_test::read_whole(file).find("# as the run found it"), std::string::npos);
    }
}

} // namespace edit_backups_test
