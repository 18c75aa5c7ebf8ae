/*
 * Drives the backup-keeping file helpers inside a scratch folder and compares what stands on disk
 * before and after. The save cases lay out the target and its `.bak`, write through the returned
 * stream, finalise, then look at the target, the backup and the `.temp` file. The read cases check
 * which of the two files was opened by reading its contents. Both tables describe the disk with
 * the same Entry values, so a row is complete in itself and relies on nothing from the row before.
 */
#include "runtime/backup_file.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace backup_file_test {

namespace fs = std::filesystem;

// What stands at a name: file contents, a folder, or nothing.
struct Entry {
    enum Kind { Missing, File, Folder } kind = Missing;
    std::string contents;
};
Entry file(std::string contents) {
    return {Entry::File, std::move(contents)};
}
const Entry folder{Entry::Folder, {}};
const Entry missing{Entry::Missing, {}};

class BackupFile : public ::testing::Test {
protected:
    void place(const std::string& name, const Entry& entry) const {
        const fs::path path = dir / name;
        if (entry.kind == Entry::File) write_whole_file(path, entry.contents);
        // A folder with something in it: no rename or copy can replace it.
        if (entry.kind == Entry::Folder) {
            fs::create_directories(path);
            std::ofstream(path / "inside") << "x";
        }
    }
    Entry look(const std::string& name) const {
        const fs::path path = dir / name;
        // The folder test comes first because `fs::exists` is true for a folder too, which would
        // then be read as a file.
        if (fs::is_directory(path)) return folder;
        if (!fs::exists(path)) return missing;
        return file(read_whole_file(path));
    }

    ScratchFolder scratch;
    // Must stay declared below `scratch`: members are initialised in declaration order, and this
    // one calls into it.
    const fs::path& dir = scratch.path();
};

void expect_entry(const Entry& actual, const Entry& expected, const std::string& what) {
    EXPECT_EQ(actual.kind, expected.kind) << what;
    // A folder or a missing name has no contents to compare, so the kind alone settles it.
    if (expected.kind == Entry::File) {
        EXPECT_EQ(actual.contents, expected.contents) << what;
    }
}

TEST_F(BackupFile, FinalisingKeepsThePreviousFileAndNeverTouchesTheFileOnFailure) {
    struct Case {
        const char* what;
        Entry before_file;
        Entry before_backup;
        bool finalised;
        Entry after_file;
        Entry after_backup;
        Entry after_temporary;
    };
    // In the second row "older" is dropped, "old" moves to the backup and "new" takes the name. In
    // the two failing rows both names keep what they held, and the new bytes stay behind in the
    // temporary file.
    const Case cases[] = {
        {"first save", missing, missing, true, file("new"), missing, missing},
        {"later save", file("old"), file("older"), true, file("new"), file("old"), missing},
        {"folder where the file should be", folder, file("previous"), false, folder, file("previous"),
         file("new")},
        {"folder where the backup should be", file("old"), folder, false, file("old"), folder, file("new")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The third row leaves `g.bin.temp` behind, so without this the fourth would start with a
        // stale temporary file.
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        place("g.bin", c.before_file);
        place("g.bin.bak", c.before_backup);
        const fs::path target = dir / "g.bin";
        {
            // The stream's destructor at the end of this block flushes and closes it, so
            // finalising finds "new" on disk and not still in a buffer.
            std::ofstream output = vexil::open_output_file_with_backup(target, std::ios::binary);
            ASSERT_TRUE(output.is_open());
            output << "new";
        }
        EXPECT_EQ(vexil::finalize_output_file_with_backup(target), c.finalised);
        expect_entry(look("g.bin"), c.after_file, "file");
        expect_entry(look("g.bin.bak"), c.after_backup, "backup");
        expect_entry(look("g.bin.temp"), c.after_temporary, "temporary file");
    }
}

TEST_F(BackupFile, ReadersFallBackToTheBackupWhenTheFileDoesNotOpen) {
    struct Case {
        const char* what;
        Entry file_entry;
        Entry backup_entry;
        std::optional<std::string> read;
    };
    // The folder row shows that the fallback depends on opening, not on existence: the name is
    // there, yet the backup is read.
    const Case cases[] = {
        {"file present", file("current"), file("backup"), "current"},
        {"file missing", missing, file("backup"), "backup"},
        {"folder at the file", folder, file("backup"), "backup"},
        {"neither", missing, missing, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        place("m.json", c.file_entry);
        place("m.json.bak", c.backup_entry);
        std::ifstream input = vexil::open_input_file_with_backup(dir / "m.json", std::ios::binary);
        // An empty `read` doubles as "no stream opens", so the neither row expects a closed stream
        // and skips the contents.
        ASSERT_EQ(input.is_open(), c.read.has_value());
        if (c.read) {
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()),
                      *c.read);
        }
    }
}

TEST(BackupFileNames, SuffixesAreAppendedToTheWholeName) {
    // Replacing the extension would give `saves/g.temp`, which `g.bin` would share with any other
    // file called `g`.
    EXPECT_EQ(vexil::with_suffix("saves/g.bin", ".temp"), fs::path("saves/g.bin.temp"));
    EXPECT_EQ(vexil::with_suffix("saves/g.bin", ".bak"), fs::path("saves/g.bin.bak"));
}

} // namespace backup_file_test
