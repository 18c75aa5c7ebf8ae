// "controls.cfg": the reader's cases, the default file, the move away from the old generated
// layout, and a writer that leaves the old file whole when it cannot write.
#include "input/controls_file.h"

#include "host/launch_options.h"
#include "tests/host/program_runner.h"
#include "tests/support/utf16_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace controls_file_test {

namespace fs = std::filesystem;
using zanth::input::BindingList;
using zanth::input::BindingState;
using zanth::input::BindingTable;
using zanth_test::read_whole;
using zanth_test::TempFolder;

// These namespace-scope constants are initialised in the order they stand, and default_file and
// n64_lines below read through data_folder, so it has to stay above them.
const fs::path data_folder = fs::path(ZANTH_SOURCE_DIR) / "tests" / "input" / "data";

// Binary mode puts the bytes on disk as given: text mode on Windows would turn each \n into \r\n
// and spoil the rows about line ends. The temporary stream closes at the end of the statement, so
// a load that follows sees the whole text.
void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Typed from the tables of the two layouts, not produced by the writer.
const std::string default_file = read_whole(data_folder / "default_controls.cfg");
// Input lines with no preset line among them, so a test can put its own in front. One row appends
// "z = key:Z\n" straight after this text, so the data file has to end with a line break.
const std::string n64_lines = read_whole(data_folder / "n64_layout_lines.cfg");
// What the default file holds before its preset line. Joined with n64_lines it gives a file that
// opens like a written one but names no preset, which is what the move to the defaults looks for.
const std::string header = default_file.substr(0, default_file.find("preset = "));

// Joins the fields with ", " as the file does, so a list of two reads "key:Space, button:a". An
// empty list gives "", which is how the rows below write an unbound input.
std::string list_text(const BindingList& list) {
    std::string text;
    for (const auto& binding : list)
        text += (text.empty() ? "" : ", ") + zanth::input::binding_field_text(binding);
    return text;
}

struct Output {
    std::string out;
    std::string err;
};

// Loads the folder's file and returns all that was printed meanwhile. The bindings themselves go
// to the state shared by the whole process, where tests fetch them with bindings_snapshot. Google
// Test allows one capture per stream at a time, so a caller must not have its own capture running.
Output load(const fs::path& folder) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    zanth::input::load_controls(folder);
    Output output;
    output.out = testing::internal::GetCapturedStdout();
    output.err = testing::internal::GetCapturedStderr();
    return output;
}

// Directory order is unspecified, so the names are sorted before a test compares them with a fixed
// list. Comparing the whole list also catches a temporary file or backup that should not be there.
std::vector<std::string> folder_entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each row is a file text with the table, layout, base and exact error text it must lead to. The
// expected table is a preset with the row's own lists laid over it, so a row names only what
// differs.
TEST(ControlsFile, ReaderCases) {
    struct Row {
        const char* name;
        std::string file;
        // Lists that differ from the starting preset's, by input key, as field texts.
        std::vector<std::pair<const char*, const char*>> lists;
        // A preset's name is expected only when the resulting table equals that preset; one
        // differing list makes it "custom". Without a preset line the table is compared with
        // zanth-xbox, and "preset = custom" stays custom with no comparison at all.
        const char* layout;
        // 0 is zanth-xbox and 1 is n64. A preset line alone is enough to set it, "preset = raw"
        // giving 1 as well, and so is a base line without a preset. Unknown names leave it at 0.
        int base;
        // Compared exactly. Bad lines and bad bindings share one allowance of three messages, and
        // the rest are counted: four bad lines and two bad fields give three messages and
        // "ignoring 3 more". Quoted text stops after 80 characters, which for a field means "
        // key:" and 75 more.
        std::string err;
        int from = 0; // the preset the expected table starts from
    };
    // The longest file built from it adds 20 bytes of preset line, 8 of "a = key:" and a line
    // break. That is 29 of the 64 bytes left free, so the file ends 35 bytes below 2^20.
    const std::string big((1 << 20) - 64, 'x'); // the file stays within the size limit
    // In the first row only c_down differs from zanth-xbox although the file says n64: inputs the
    // file leaves out take the defaults, not the lists of the preset it names. The NUL row passes
    // a length because a plain literal would end at the NUL; its 24 bytes stop right after "n64",
    // so it also covers a last line without a line break. The \xfe literals are split because a
    // hex escape would swallow the digit after it.
    const Row rows[] = {
        {"a partial file keeps the defaults, whatever its preset says",
         "preset = n64\nbase = n64\nc_down = key:K\n",
         {{"c_down", "key:K"}},
         "custom",
         1,
         ""},
        {"nothing after the = and none unbind", "a =\nb = none\n", {{"a", ""}, {"b", ""}}, "custom", 0, ""},
        // The comparison with the preset looks for each of the file's bindings in the preset's
        // list and at the lengths, so this still counts as the preset.
        {"a field given twice is kept twice",
         "preset = zanth-xbox\na = key:Space, key:Space\n",
         {{"a", "key:Space, key:Space"}},
         "zanth-xbox",
         0,
         ""},
        {"a second line for an input replaces the first",
         "preset = zanth-xbox\na = key:X\na = key:Y, none\n",
         {{"a", "key:Y"}},
         "custom",
         0,
         ""},
        {"keys are case-sensitive",
         "preset = zanth-xbox\nA = key:X\n",
         {},
         "zanth-xbox",
         0,
         "[zanth] controls.cfg: ignoring 'A = key:X'\n"},
        {"a prefix in capitals is a bad binding; the other fields count",
         "preset = zanth-xbox\na = KEY:Space, button:a\n",
         {{"a", "button:a"}},
         "custom",
         0,
         "[zanth] controls.cfg: bad binding ' KEY:Space' for a\n"},
        {"the SDL name after the prefix is not case-sensitive",
         "preset = zanth-xbox\na = key:space, button:A\n",
         {},
         "zanth-xbox",
         0,
         ""},
        {"Windows line ends: a lone carriage return is ignored, values and fields are trimmed",
         "preset = n64\r\n\r\n" +
             [&] {
                 // Gives every n64 line a \r\n ending. The table must still equal the n64 preset,
                 // so the \r has to be trimmed from the last field of each line. The single
                 // message comes from the blank line after the preset, whose lone \r is not
                 // trimmed away.
                 std::string crlf;
                 for (char c : n64_lines) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
                 return crlf;
             }(),
         {},
         "n64",
         1,
         "[zanth] controls.cfg: ignoring '\\r'\n",
         1},
        {"tabs are kept",
         "preset = zanth-xbox\na\t= key:X\nb = key:D\t, button:b\n",
         {{"b", "button:b"}},
         "custom",
         0,
         "[zanth] controls.cfg: ignoring 'a\\t= key:X'\n[zanth] controls.cfg: bad binding ' key:D\\t' for "
         "b\n"},
        {"custom with base n64, without any comparison",
         "preset = custom\nbase = n64\n",
         {},
         "custom",
         1,
         ""},
        {"an unknown preset with an unknown base", "preset = Custom\nbase = N64\n", {}, "custom", 0, ""},
        {"the n64 preset with its own lists", "preset = n64\n" + n64_lines, {}, "n64", 1, "", 1},
        {"the n64 preset with one list changed",
         "preset = raw\n" + n64_lines + "z = key:Z\n",
         {{"z", "key:Z"}},
         "custom",
         1,
         "",
         1},
        {"no preset line and the defaults", "b = key:D, button:b\n", {}, "zanth-xbox", 0, ""},
        {"no preset line: the base never chooses the table compared",
         "base = n64\nb = key:D\n",
         {{"b", "key:D"}},
         "custom",
         1,
         ""},
        {"a later preset line wins", "preset = n64\npreset = zanth-xbox\n", {}, "zanth-xbox", 0, ""},
        {"lines that are not settings",
         "preset = zanth-xbox\nhello\n= key:X\nfoo = 1\n a = key:X\n   # indented\n#a = key:X\n\n",
         {},
         "zanth-xbox",
         0,
         "[zanth] controls.cfg: ignoring 'hello'\n[zanth] controls.cfg: ignoring '= key:X'\n"
         "[zanth] controls.cfg: ignoring 'foo = 1'\n[zanth] controls.cfg: ignoring 2 more like these\n"},
        {"control characters reach the terminal escaped",
         "preset = zanth-xbox\n\x01\x1b[2J\na = key:\x1b[1m\n",
         {{"a", ""}},
         "custom",
         0,
         "[zanth] controls.cfg: ignoring '\\x01\\x1b[2J'\n"
         "[zanth] controls.cfg: bad binding ' key:\\x1b[1m' for a\n"},
        {"a line of a megabyte",
         "preset = zanth-xbox\n" + big + "\n",
         {},
         "zanth-xbox",
         0,
         "[zanth] controls.cfg: ignoring '" + std::string(80, 'x') + "...'\n"},
        {"a field of a megabyte",
         "preset = zanth-xbox\na = key:" + big + "\n",
         {{"a", ""}},
         "custom",
         0,
         "[zanth] controls.cfg: bad binding ' key:" + std::string(75, 'x') + "...' for a\n"},
        // Every line is read as it stands, whatever its bytes.
        {"a NUL inside a field",
         std::string("a = key:D\0x\npreset = n64\n", 24),
         {{"a", ""}},
         "custom",
         1,
         "[zanth] controls.cfg: bad binding ' key:D\\x00x' for a\n"},
        {"bytes that are not text",
         "preset = n64\r\n\x01\xff\xfe\r\n" + n64_lines,
         {},
         "n64",
         1,
         "[zanth] controls.cfg: ignoring '\\x01\\xff\\xfe\\r'\n",
         1},
        {"junk gives a few lines and a count",
         "preset = zanth-xbox\n\xfe"
         "1\n\xfe"
         "2\n\xfe"
         "3\n\xfe"
         "4\na = \xfe"
         "5, \xfe"
         "6\n",
         {{"a", ""}},
         "custom",
         0,
         "[zanth] controls.cfg: ignoring '\\xfe1'\n[zanth] controls.cfg: ignoring '\\xfe2'\n"
         "[zanth] controls.cfg: ignoring '\\xfe3'\n[zanth] controls.cfg: ignoring 3 more like these\n"},
    };
    // The bindings outlive a row, so each load starts on top of what the row before left behind. A
    // list carried over would show up as a difference from the expected table.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        write(folder.path() / "controls.cfg", row.file);
        const Output output = load(folder.path());
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(output.err, row.err);

        BindingTable expected;
        zanth::input::fill_preset(row.from, expected);
        const BindingState state = zanth::input::bindings_snapshot().state;
        for (int i = 0; i < zanth::input::kInputCount; ++i) {
            const std::string_view key = zanth::input::inputs()[i].key;
            std::string want = list_text(expected[i]);
            // An empty text here means the input must end up unbound, not that it is left as in
            // the preset: for {"b", ""} the wanted list changes from the preset's fields to "".
            for (const auto& [input, fields] : row.lists) {
                if (key == input) want = fields;
            }
            EXPECT_EQ(list_text(state.table[i]), want) << key;
        }
        EXPECT_EQ(state.layout, row.layout);
        EXPECT_EQ(state.base_preset, row.base);
        EXPECT_EQ(read_whole(folder.path() / "controls.cfg"), row.file) << "reading never writes";
        // The lone name shows that reading left neither a backup nor a temporary file behind.
        EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"controls.cfg"});
    }
}

TEST(ControlsFile, AMissingFileGetsTheDefaultFile) {
    TempFolder folder;
    {
        // Whatever the table held before, a missing file means the defaults.
        zanth::input::BindingsLock lock;
        // Input 0 is a. The table is changed without bindings_changed and the block ends the lock,
        // so the load meets a state that is neither the defaults nor announced as changed.
        lock->table[0].clear();
        lock->layout = "custom";
    }
    // Taken after the edit above, so the higher number expected later can only come from the load.
    const std::uint64_t revision = zanth::input::bindings_revision();
    const Output output = load(folder.path());
    const fs::path file = folder.path() / "controls.cfg";
    EXPECT_EQ(output.out,
              "[zanth] input: wrote default bindings (preset zanth-xbox) to " + file.string() + "\n");
    EXPECT_EQ(output.err, "");
    EXPECT_EQ(read_whole(file), default_file);
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"controls.cfg"});
    EXPECT_GT(zanth::input::bindings_revision(), revision);
    // The load also fixes the path that save_controls and backup_controls use later, since neither
    // is told where the controls file is. Tests that save therefore load from their own folder
    // first.
    EXPECT_EQ(zanth::input::controls_path(), file);

    // Read back, the file gives the same table, silently.
    const Output again = load(folder.path());
    EXPECT_EQ(again.out + again.err, "");
    EXPECT_EQ(zanth::input::bindings_snapshot().state.layout, "zanth-xbox");
    EXPECT_EQ(read_whole(file), default_file);
}

// Without a preset line, input lines that match the old layout mark the file as generated by it,
// and the second row shows that a few of them are enough. Each row loads twice: first with no
// backup in the folder, then with the backup name already taken.
TEST(ControlsFile, TheOldGeneratedLayoutMovesToTheDefaultsOnce) {
    struct Row {
        const char* name;
        std::string file;
    };
    const Row rows[] = {
        {"every input line of the old layout", header + n64_lines},
        {"some of its lines", "c_up = key:I, button:rightstick, axis:righty-\nb = key:D, button:x\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        const fs::path file = folder.path() / "controls.cfg";
        const fs::path backup = folder.path() / "controls.cfg.pre-xbox.bak";
        // The start shared by both messages. Only the ending differs: "saved as" when this load
        // made the backup, "already backed up as" when an earlier one did.
        const std::string moved =
            "[zanth] input: controls.cfg had the generated pre-Q19 N64 layout (Q17/Q18 builds); "
            "moved to preset zanth-xbox (A = ollie + accept, B = grab + back, X = flip, Y = "
            "grind); old file ";
        write(file, row.file);
        const Output first = load(folder.path());
        EXPECT_EQ(first.out, moved + "saved as " + backup.string() + "\n");
        EXPECT_EQ(first.err, "");
        // The backup has to be the old file byte for byte, because the file itself is replaced by
        // the default text.
        EXPECT_EQ(read_whole(backup), row.file);
        EXPECT_EQ(read_whole(file), default_file);
        const BindingState state = zanth::input::bindings_snapshot().state;
        EXPECT_EQ(state.layout, "zanth-xbox");
        BindingTable xbox;
        zanth::input::fill_preset_xbox(xbox);
        EXPECT_EQ(state.table, xbox);

        // The same file again: the first backup stays, and this file, which it does not hold, is kept
        // under a name of its own before it is replaced.
        write(file, row.file + "# again\n");
        // This is the name for a file that is about to be replaced and has no copy yet. The test
        // after this one meets it again when an edit replaces a file that could not be understood.
        const fs::path kept = folder.path() / "controls.cfg.damaged.bak";
        const Output second = load(folder.path());
        // The copy under the second name is reported ahead of the move, so the output follows the
        // order in which the user's text is secured and then replaced.
        EXPECT_EQ(second.out, "[zanth] " + file.string() +
                                  " had its old-layout backup name taken by an earlier copy; kept it as " +
                                  kept.string() + " before replacing it\n" + moved + "already backed up as " +
                                  backup.string() + "\n");
        EXPECT_EQ(read_whole(backup), row.file);
        EXPECT_EQ(read_whole(kept), row.file + "# again\n");
        EXPECT_EQ(read_whole(file), default_file);
        EXPECT_EQ(folder_entries(folder.path()),
                  (std::vector<std::string>{"controls.cfg", "controls.cfg.damaged.bak",
                                            "controls.cfg.pre-xbox.bak"}));
    }
}

// A file that names no input and no preset holds no layout, old or new: the defaults hold for the run,
// the file stays as it is, and one line says so. A change of the bindings then keeps what the file held
// before it replaces it.
TEST(ControlsFile, AFileThatNamesNoInputAndNoPresetStaysAsItIs) {
    struct Row {
        const char* name;
        std::string file;
        bool older_backup; // a controls.cfg.pre-xbox.bak of an earlier run stands beside it
        // True when the file has lines the reader could make nothing of, such as UTF-16 text or
        // stray bytes. An empty file, comments alone or a lone base line are replaced without a
        // copy.
        bool kept_before_a_change;
    };
    const Row rows[] = {
        {"an empty file", "", false, false},
        {"only comments", "# controls\n\n#\n", false, false},
        {"saved as UTF-16", zanth::test::utf16_text("c_down = key:K\nb = key:D\n"), false, true},
        {"saved as UTF-16 beside an older backup", zanth::test::utf16_text(n64_lines), true, true},
        {"only a base line", "base = n64\n", false, false},
        {"lines of other bytes", "\x01\xff\xfe = key:X\n", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        const fs::path file = folder.path() / "controls.cfg";
        const fs::path backup = folder.path() / "controls.cfg.pre-xbox.bak";
        write(file, row.file);
        if (row.older_backup) write(backup, n64_lines);
        // Listed before the load rather than written out, because one row starts with a backup
        // beside the file.
        const std::vector<std::string> before = folder_entries(folder.path());

        const Output output = load(folder.path());
        EXPECT_EQ(output.out, "");
        // Only the end is compared: the reader may first print its "ignoring" lines for the odd
        // bytes, and ReaderCases already pins their wording.
        EXPECT_TRUE(output.err.ends_with("[zanth] " + file.string() +
                                         " names no input and no preset; using the default bindings and "
                                         "leaving the file as it is\n"))
            << output.err;
        EXPECT_EQ(read_whole(file), row.file);
        EXPECT_EQ(folder_entries(folder.path()), before);
        const BindingState state = zanth::input::bindings_snapshot().state;
        EXPECT_EQ(state.layout, "zanth-xbox");
        // This holds for the "base = n64" row too. A base line counts only beside an input or
        // preset line; alone it leaves base 0.
        EXPECT_EQ(state.base_preset, 0);
        BindingTable xbox;
        zanth::input::fill_preset_xbox(xbox);
        EXPECT_EQ(state.table, xbox);

        {
            // An edit in the order the tests keep throughout: change the shared state under the
            // lock, call bindings_changed with that same lock, let the lock go, then save.
            zanth::input::BindingsLock lock;
            lock->layout = "custom";
            lock->table[0].clear();
            zanth::input::bindings_changed(lock);
        }
        testing::internal::CaptureStdout();
        EXPECT_TRUE(zanth::input::save_controls());
        const std::string changed = testing::internal::GetCapturedStdout();
        const fs::path kept = folder.path() / "controls.cfg.damaged.bak";
        // The load left the file alone, so the copy, where one is due, is made only now that the
        // save is about to replace it.
        EXPECT_EQ(fs::exists(kept), row.kept_before_a_change);
        if (row.kept_before_a_change) {
            EXPECT_EQ(read_whole(kept), row.file);
            EXPECT_EQ(changed, "[zanth] " + file.string() + " named no input and no preset; kept it as " +
                                   kept.string() + " before replacing it\n");
        }
        // A cleared list is written as "a =" with nothing after it. The line break in front makes
        // the search match the whole line and not the end of another one.
        EXPECT_NE(read_whole(file).find("\na =\n"), std::string::npos);
    }
}

// The backup is first written under a .tmp name, so a folder of that name makes the copy fail.
// Without a backup the old file must not be replaced, or the user's only copy of it would be lost.
TEST(ControlsFile, AnOldLayoutThatCannotBeBackedUpStaysAsItIs) {
    TempFolder folder;
    const fs::path file = folder.path() / "controls.cfg";
    const fs::path backup_tmp = folder.path() / "controls.cfg.pre-xbox.bak.tmp";
    fs::create_directory(backup_tmp); // the copy cannot be written
    write(file, n64_lines);
    const Output output = load(folder.path());
    EXPECT_EQ(output.out, "");
    // The refusal goes to the error stream, while a completed move is reported on standard output.
    EXPECT_EQ(output.err,
              "[zanth] input: controls.cfg has the generated pre-Q19 N64 layout (Q17/Q18 builds) but "
              "cannot be backed up to " +
                  (folder.path() / "controls.cfg.pre-xbox.bak").string() + "; leaving it as it is\n");
    EXPECT_EQ(read_whole(file), n64_lines);
    EXPECT_FALSE(fs::exists(folder.path() / "controls.cfg.pre-xbox.bak"));
    // This run uses the file's bindings as they stand.
    BindingTable n64;
    zanth::input::fill_preset_n64(n64);
    const BindingState state = zanth::input::bindings_snapshot().state;
    EXPECT_EQ(state.table, n64);
    // The table equals the n64 preset and is still called custom: with no preset line it is
    // compared with zanth-xbox alone.
    EXPECT_EQ(state.layout, "custom");
}

// The count is of lines that name an input, not of inputs bound. Both lines for a count, and so
// does the empty "b =", which makes 3; the preset line and "bogus" do not.
TEST(ControlsFile, WithVerboseTheReaderCountsItsInputLines) {
    TempFolder folder;
    const fs::path file = folder.path() / "controls.cfg";
    write(file, "preset = zanth-xbox\na = key:X\na = key:Y\nbogus\nb =\n");
    zanth::mutable_launch_options().verbose = true;
    const Output output = load(folder.path());
    // The option belongs to the whole process. Left on, it would add the count line to the output
    // that other tests expect to be empty.
    zanth::mutable_launch_options().verbose = false;
    EXPECT_EQ(output.out, "[zanth] input: 3 binding line(s) from " + file.string() + "\n");
}

TEST(ControlsFile, AFileThatCannotBeReadIsNeverOverwritten) {
    const struct {
        const char* what;
        std::string file; // empty: a folder stands there
        const char* reason;
    } rows[] = {
        {"a folder", "", "it is a folder"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder folder;
        const fs::path file = folder.path() / "controls.cfg";
        if (row.file.empty()) {
            fs::create_directory(file);
            // A file inside the folder gives the test something to read back afterwards, as proof
            // that the folder was neither emptied nor replaced by a controls file.
            write(file / "keep", "mine");
        } else {
            write(file, row.file);
        }
        const Output output = load(folder.path());
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(output.err, "[zanth] " + file.string() + ": cannot be read (" + row.reason +
                                  "); using the default bindings and leaving the file as it is\n");
        EXPECT_EQ(row.file.empty() ? read_whole(file / "keep") : read_whole(file),
                  row.file.empty() ? "mine" : row.file);
        EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"controls.cfg"});
        const BindingState state = zanth::input::bindings_snapshot().state;
        EXPECT_EQ(state.layout, "zanth-xbox");
        BindingTable xbox;
        zanth::input::fill_preset_xbox(xbox);
        EXPECT_EQ(state.table, xbox);
    }
}

// A fresh state with only its table filled must already give the default file, so BindingState has
// to start with the layout zanth-xbox. The second half shows that a custom layout gets a base line
// after its preset line.
TEST(ControlsWriter, LayoutOfTheFile) {
    BindingState state;
    zanth::input::fill_preset_xbox(state.table);
    EXPECT_EQ(zanth::input::format_controls(state), default_file);

    state.layout = "custom";
    state.base_preset = 1;
    state.table[0].clear();
    // Input 5 is start, and button 4 is SDL's back button, hence "start = button:back" in the
    // expected text.
    state.table[5] = {{zanth::input::binding_type::button, 4}};
    const std::string text = zanth::input::format_controls(state);
    std::string expected = default_file;
    // The counts 20, 24 and 51 are the lengths of the searched lines with their line breaks. A
    // change to one of these lines in the default file has to be made here too: find would then
    // give npos and replace would throw.
    expected.replace(expected.find("preset = zanth-xbox\n"), 20, "preset = custom\nbase = n64\n");
    expected.replace(expected.find("a = key:Space, button:a\n"), 24, "a =\n");
    expected.replace(expected.find("start = key:Return, key:Keypad Enter, button:start\n"), 51,
                     "start = button:back\n");
    EXPECT_EQ(text, expected);
}

// New text goes to controls.cfg.tmp first, so a folder of that name makes the write fail before
// the real file is touched. The folder stays for the whole test and blocks a save, a move of the
// old layout and a first start in turn, each with the same message.
TEST(ControlsWriter, AFailedWriteLeavesTheOldFileWholeAndClaimsNothing) {
    TempFolder folder;
    const fs::path file = folder.path() / "controls.cfg";
    // The reason is taken from the standard library's own error text, so the test doesn't depend
    // on how the platform words it.
    const std::string not_written = "[zanth] " + file.string() + ": cannot write " + file.string() +
                                    ".tmp (" + std::make_error_code(std::errc::is_a_directory).message() +
                                    "); the file stays as it was\n";
    write(file, "preset = n64\n");
    // Needed before save_controls: it points the save at this folder and loads the state to be
    // written.
    load(folder.path());
    fs::create_directory(folder.path() / "controls.cfg.tmp");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zanth::input::save_controls());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), not_written);
    EXPECT_EQ(read_whole(file), "preset = n64\n");

    // The old generated layout is not said to be moved when its replacement cannot be written: this run
    // keeps the file's bindings, as the file does.
    write(file, n64_lines);
    const Output migration = load(folder.path());
    EXPECT_EQ(migration.out, "");
    EXPECT_EQ(migration.err, not_written);
    EXPECT_EQ(read_whole(file), n64_lines);
    BindingTable n64;
    zanth::input::fill_preset_n64(n64);
    EXPECT_EQ(zanth::input::bindings_snapshot().state.table, n64);

    // A first start that cannot write its defaults does not claim it did.
    fs::remove(file);
    const Output output = load(folder.path());
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err, not_written);
    EXPECT_FALSE(fs::exists(file));
}

// Two writers put different complete states into the shared bindings and save them while a third
// thread keeps reading the file. The reader must find one whole text or the other, and once all is
// quiet the file must match the state in memory.
TEST(ControlsWriter, WritersOnTwoThreadsNeverLeaveAHalfFileNorAnOlderTable) {
    TempFolder folder;
    const fs::path file = folder.path() / "controls.cfg";
    // Writes the default file, whose text is the same as the formatted xbox state. The reader thus
    // finds one of the two accepted texts from its first pass.
    load(folder.path());
    BindingState xbox, n64;
    zanth::input::fill_preset_xbox(xbox.table);
    zanth::input::fill_preset_n64(n64.table);
    n64.layout = "n64";
    n64.base_preset = 1;
    // The only two texts the file may ever hold. An empty, shortened or mixed text is not in the
    // set and counts as torn.
    const std::set<std::string> whole = {zanth::input::format_controls(xbox),
                                         zanth::input::format_controls(n64)};

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            if (whole.count(read_whole(file)) == 0) torn.fetch_add(1);
        }
    });
    // The save runs after the lock is released, so the other thread may change the bindings in
    // between. A save that wrote an outdated table last would leave the file behind the state,
    // which the final comparison catches.
    auto writer = [](const BindingState& state) {
        for (int i = 0; i < 60; ++i) {
            {
                zanth::input::BindingsLock lock;
                *lock = state;
                zanth::input::bindings_changed(lock);
            }
            zanth::input::save_controls();
        }
    };
    // std::thread copies its arguments, and std::cref passes the state by reference instead. That
    // works because n64 lives past the join. The test's own thread acts as the second writer.
    std::thread other(writer, std::cref(n64));
    writer(xbox);
    other.join();
    // Set only after both writers have finished, so the reader covers every write. Joining it
    // before torn is read makes the count final.
    done.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // The file holds the table as the last change left it.
    EXPECT_EQ(read_whole(file), zanth::input::format_controls(zanth::input::bindings_snapshot().state));
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"controls.cfg"});
}

// The flag says whether a backup already there may be replaced. A refusal or a missing controls
// file returns false and leaves the backup as it was.
TEST(ControlsBackup, CopiesTheFileAndKeepsAnOlderBackupUnlessAskedToReplaceIt) {
    TempFolder folder;
    const fs::path backup = folder.path() / "controls.cfg.bak";
    write(folder.path() / "controls.cfg", "preset = n64\n");
    load(folder.path());
    EXPECT_TRUE(zanth::input::backup_controls(backup, false));
    EXPECT_EQ(read_whole(backup), "preset = n64\n");
    write(folder.path() / "controls.cfg", "preset = zanth-xbox\n");
    EXPECT_FALSE(zanth::input::backup_controls(backup, false));
    EXPECT_EQ(read_whole(backup), "preset = n64\n");
    // The file was rewritten after the load and not loaded again, so the new text in the backup
    // shows that the copy is taken from the disk and not from the bindings in memory.
    EXPECT_TRUE(zanth::input::backup_controls(backup, true));
    EXPECT_EQ(read_whole(backup), "preset = zanth-xbox\n");
    fs::remove(folder.path() / "controls.cfg");
    EXPECT_FALSE(zanth::input::backup_controls(backup, true)) << "no controls file, no copy";
    EXPECT_EQ(read_whole(backup), "preset = zanth-xbox\n");
}

} // namespace controls_file_test
