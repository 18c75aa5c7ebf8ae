// Presets and the console's "bind": replies, the table, layout and base they leave, and the
// controls file they write.
#include "edit_fixture.h"

#include "input/presets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace presets_test {

using edit_test::BindingEdits;
namespace fs = std::filesystem;
namespace input = zanth::input;

using BindingPresets = BindingEdits;

TEST_F(BindingPresets, PresetNames) {
    struct Row {
        const char* name;
        const char* reply;
        const char* layout; // afterwards; an error keeps the custom table below
    };
    // Names must match exactly, including case and blanks. "raw", "xbox" and "zanth" are aliases,
    // and the reply and the layout carry the full name instead of the one typed.
    const Row rows[] = {
        {"raw", "ok preset n64 saved=1", "n64"},
        {"n64", "ok preset n64 saved=1", "n64"},
        {"xbox", "ok preset zanth-xbox saved=1", "zanth-xbox"},
        {"zanth", "ok preset zanth-xbox saved=1", "zanth-xbox"},
        {"zanth-xbox", "ok preset zanth-xbox saved=1", "zanth-xbox"},
        {"N64", "err preset 'N64': zanth-xbox | n64", "custom"},
        {" n64", "err preset ' n64': zanth-xbox | n64", "custom"},
        {"n64 ", "err preset 'n64 ': zanth-xbox | n64", "custom"},
        {"", "err preset '': zanth-xbox | n64", "custom"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("'") + row.name + "'");
        fresh();
        // Starts every row from a custom table. Otherwise the zanth-xbox rows would pass even if
        // the preset did nothing, since a fresh folder already has that layout.
        ASSERT_EQ(input::ctl_bind("c_left key:U"), "ok bind c_left saved=1");
        const input::BindingSnapshot before = input::bindings_snapshot();
        const std::string file_before = file_text();

        EXPECT_EQ(input::apply_preset(row.name), row.reply);
        EXPECT_EQ(input::current_preset(), row.layout);
        const input::BindingSnapshot after = input::bindings_snapshot();
        // A refused name must leave no trace: the same revision, the same file text and no backup.
        if (std::string(row.reply).starts_with("err")) {
            EXPECT_EQ(after.revision, before.revision);
            EXPECT_EQ(file_text(), file_before);
            EXPECT_FALSE(fs::exists(backup()));
            continue;
        }
        input::BindingTable preset;
        // Looked up by the layout's full name, not the alias typed. The result is dereferenced
        // unchecked, which holds because the error rows, whose layout is "custom", have left the
        // loop by now.
        const int id = *input::preset_from_name(row.layout);
        input::fill_preset(id, preset);
        EXPECT_EQ(after.state.table, preset);
        EXPECT_EQ(after.state.base_preset, id);
        // The backup is the file from before the preset, so the custom binding of c_left can still
        // be recovered from it.
        EXPECT_EQ(zanth_test::read_whole(backup()), file_before);
        expect_file_holds_memory();
    }
}

TEST_F(BindingPresets, BindAndABaseLineThatAPresetTakesAway) {
    // This is the list input a has by default, yet the layout turns custom: a bind counts as an
    // edit even when the bindings come out equal.
    EXPECT_EQ(input::ctl_bind("a key:Space,button:a"), "ok bind a saved=1");
    EXPECT_EQ(input::current_preset(), "custom");
    EXPECT_NE(file_text().find("\npreset = custom\nbase = zanth-xbox\n"), std::string::npos) << file_text();
    expect_file_holds_memory();

    EXPECT_EQ(input::apply_preset("n64"), "ok preset n64 saved=1");
    EXPECT_EQ(input::ctl_bind("c_up key:U"), "ok bind c_up saved=1");
    // The base follows the last preset applied, so the same kind of edit now records n64.
    // Searching for both lines in one string also pins that they are adjacent and in this order.
    EXPECT_NE(file_text().find("\npreset = custom\nbase = n64\n"), std::string::npos) << file_text();
    expect_file_holds_memory();

    EXPECT_EQ(input::apply_preset("zanth-xbox"), "ok preset zanth-xbox saved=1");
    EXPECT_EQ(input::current_preset(), "zanth-xbox");
    EXPECT_EQ(file_text().find("base ="), std::string::npos) << file_text();
    expect_file_holds_memory();
}

TEST_F(BindingPresets, BindFieldLists) {
    struct Row {
        const char* args;
        const char* reply;
        const char* list; // input a's list afterwards
    };
    // An empty list clears the input, "none" and blank fields are dropped, and duplicates stay.
    // Fields are checked before the input's name, so "nosuch key:Bogus" reports the field. The
    // error quotes the field untrimmed, which is why two blanks precede key:Bogus: one from the
    // reply, one from the argument. One bad field refuses the whole list.
    const Row rows[] = {
        {"a key:Space,button:a", "ok bind a saved=1", "key:Space, button:a"},
        {"a", "ok bind a saved=1", ""},
        {"a ", "ok bind a saved=1", ""},
        {"a none,key:Space", "ok bind a saved=1", "key:Space"},
        {"a key:Space,key:Space", "ok bind a saved=1", "key:Space, key:Space"},
        {"a  axis:righty- , button:start,\r", "ok bind a saved=1", "axis:righty-, button:start"},
        {"  a key:Z", "ok bind a saved=1", "key:Z"},
        {"a key:Bogus", "err bind field  key:Bogus", "key:Space, button:a"},
        {"a key:Space, key:Bogus ,button:a", "err bind field  key:Bogus ", "key:Space, button:a"},
        {"a Space", "err bind field  Space", "key:Space, button:a"},
        {"nosuch key:Space", "err bind usage: bind INPUT FIELD[,FIELD..]", "key:Space, button:a"},
        {"nosuch key:Bogus", "err bind field  key:Bogus", "key:Space, button:a"},
        {"A key:Space", "err bind usage: bind INPUT FIELD[,FIELD..]", "key:Space, button:a"},
        {"", "err bind usage: bind INPUT FIELD[,FIELD..]", "key:Space, button:a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("'") + row.args + "'");
        fresh();
        const std::uint64_t revision = input::bindings_snapshot().revision;
        const std::string file_before = file_text();
        EXPECT_EQ(input::ctl_bind(row.args), row.reply);
        EXPECT_EQ(list("a"), row.list);
        // Binding one input takes nothing from the others: c_down keeps its Space.
        EXPECT_EQ(list("c_down"), "key:K, key:Space, button:a, axis:righty+");
        if (std::string(row.reply).starts_with("err")) {
            EXPECT_EQ(input::current_preset(), "zanth-xbox");
            EXPECT_EQ(input::bindings_snapshot().revision, revision);
            EXPECT_EQ(file_text(), file_before);
        } else {
            EXPECT_EQ(input::current_preset(), "custom");
            expect_file_holds_memory();
        }
        // Holds for accepted binds too: unlike a preset over a custom table, binding one input
        // makes no backup.
        EXPECT_FALSE(fs::exists(backup()));
    }
}

TEST_F(BindingPresets, AFailedWriteRepliesSavedZeroAndKeepsTheChangeForTheRun) {
    // A folder in place of the temporary copy stops the writer; the old file stays.
    fs::create_directory(folder() / "controls.cfg.tmp");
    // The file inside keeps the folder from being removed as an empty one, so the temporary copy's
    // name stays blocked for both edits below.
    std::ofstream(folder() / "controls.cfg.tmp" / "keep") << "x";
    const std::string file_before = file_text();
    testing::internal::CaptureStderr();
    // "ok" with saved=0 means the edit took effect in memory but did not reach the disk. The
    // preset that follows works on that memory in the same way.
    EXPECT_EQ(input::ctl_bind("a key:Z"), "ok bind a saved=0");
    EXPECT_EQ(input::apply_preset("n64"), "ok preset n64 saved=0");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(input::current_preset(), "n64");
    EXPECT_EQ(list("c_up"), "key:I, axis:righty-, button:rightstick");
    // Memory and file differ on purpose here, so the test compares the file with its old text
    // instead of calling expect_file_holds_memory().
    EXPECT_EQ(file_text(), file_before);
}

} // namespace presets_test
