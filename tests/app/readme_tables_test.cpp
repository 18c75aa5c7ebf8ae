// The README and its reference pages against the program: every command-line option and console word the
// program takes has one row in their tables, and every row names one the program takes; the key table is
// the default layout.
#include "app/subsystem_links.h"
#include "diag/ctl_console.h"
#include "host/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace readme_tables_test {

namespace fs = std::filesystem;

// The folder is fixed at compile time, so the tests read the source tree's own documents and give
// the same result whatever folder they are run from.
const fs::path source_dir{ZANTH_SOURCE_DIR};

// Lists the README first and then the .md files directly inside docs; the iterator does not go
// into subfolders. A missing docs folder makes the iterator throw, which fails the calling test.
std::vector<fs::path> documents() {
    std::vector<fs::path> files{source_dir / "README.md"};
    for (const fs::directory_entry& entry : fs::directory_iterator(source_dir / "docs"))
        if (entry.path().extension() == ".md") files.push_back(entry.path());
    // Directory iteration has no fixed order. Sorting from the second element on keeps the README
    // in front and makes the places named in failure messages come out in the same order on every
    // run.
    std::sort(files.begin() + 1, files.end());
    return files;
}

// Strips spaces at both ends, but not tabs or carriage returns. " a b " has its first other
// character at 1 and its last at 3, so three characters from 1 give "a b". Text that is empty or
// all spaces gives "".
std::string trimmed(const std::string& text) {
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// A row's first cell: "| `--rom` | FILE | …" gives "`--rom`".
std::string first_cell(const std::string& line) {
    // Searching from 1 skips the row's leading bar. In "| `--rom` | FILE |" the next bar is at 10,
    // so nine characters from 1 are taken and trimmed. Without a second bar the rest of the line
    // is the cell.
    const size_t end = line.find('|', 1);
    return trimmed(line.substr(1, end == std::string::npos ? std::string::npos : end - 1));
}

// The name a row is for: the first cell's first word in backticks, "--press" from "`--press`".
std::string row_name(const std::string& cell) {
    // A cell that does not open with a backtick, or does not close it, gives "", which
    // expect_agreement reports as a bad row. The whole span between the backticks is the name, so
    // "`--rom FILE`" would give "--rom FILE" and not just the option.
    if (cell.size() < 2 || cell.front() != '`') return "";
    const size_t end = cell.find('`', 1);
    return end == std::string::npos ? "" : cell.substr(1, end - 1);
}

// Where each name of the tables headed by `heading` ("option", "word") stands: "FILE:LINE" per row.
std::map<std::string, std::vector<std::string>> table_rows(const std::string& heading) {
    // Rows from all documents go into one map, so the same name in two files shows up as one key
    // with two places.
    std::map<std::string, std::vector<std::string>> rows;
    for (const fs::path& file : documents()) {
        std::ifstream in(file);
        std::string line;
        std::string previous;
        bool in_table = false;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            const bool row = line.starts_with("|");
            // A bar line after a line without one is a table's heading row, and its first cell
            // decides whether the rows below count. The flag is not cleared when a table ends,
            // because the next table's heading row sets it anew. As previous starts empty, a table
            // on a file's first line is recognised too.
            if (row && !previous.starts_with("|")) {
                in_table = first_cell(line) == heading;
            } else if (row && in_table && !line.starts_with("|---")) {
                // The place is kept for every row, even a repeated one, so that expect_agreement
                // can tell duplicates from single rows. A separator line has to begin with exactly
                // "|---" to be left out; in any other style it would arrive here with an empty
                // name.
                rows[row_name(first_cell(line))].push_back(file.filename().string() + ":" +
                                                           std::to_string(number));
            }
            previous = line;
        }
    }
    return rows;
}

// Compares the two lists in both directions. The checks are EXPECT and not ASSERT, so one run
// names every missing, repeated or unknown row at once.
void expect_agreement(const std::string& heading, std::vector<std::string_view> program_names) {
    const std::map<std::string, std::vector<std::string>> rows = table_rows(heading);
    const std::set<std::string> program(program_names.begin(), program_names.end());
    // The set drops repeats, so a smaller size than the vector's means the program itself lists a
    // name twice.
    EXPECT_EQ(program.size(), program_names.size()) << "the program lists a " << heading << " twice";
    for (const auto& [name, places] : rows) {
        EXPECT_FALSE(name.empty()) << "a row whose first cell is no " << heading << " in backticks, at "
                                   << places.front();
        // The bad cell is already reported; going on would also report the empty name as unknown
        // to the program.
        if (name.empty()) continue;
        EXPECT_EQ(places.size(), 1u) << name << " has a row at " << places.front() << " and at "
                                     << places.back();
        EXPECT_TRUE(program.contains(name))
            << name << " (" << places.front() << ") is no " << heading << " the program takes";
    }
    // The opposite direction: a name the program takes but no table mentions would go unnoticed by
    // the loop over the rows.
    for (const std::string& name : program)
        EXPECT_TRUE(rows.contains(name)) << "the program takes the " << heading << " " << name
                                         << ", and no table of the README or docs/ has a row for it";
}

TEST(ReadmeTables, EveryCommandLineOptionHasOneRowAndEveryRowIsAnOption) {
    // The options come from two lists, the host's and the subsystems'. They are joined before the
    // comparison because the tables do not separate them, and an option present in both lists
    // fails the size check in expect_agreement.
    std::vector<std::string_view> names = zanth::host_option_names();
    const std::vector<std::string_view> subsystems = zanth::startup::subsystem_option_names();
    names.insert(names.end(), subsystems.begin(), subsystems.end());
    expect_agreement("option", names);
}

TEST(ReadmeTables, EveryConsoleWordHasOneRowAndEveryRowIsAWord) {
    expect_agreement("word", zanth::ctl::Console::word_names());
}

// What the README's key table calls a binding of controls.cfg ("key:Space", "axis:righty-").
std::string binding_words(const std::string& field) {
    // Several bindings share one word on purpose: the four arrow keys all give "arrow keys", and
    // default_layout_rows then writes that word once per cell.
    static const std::map<std::string, std::string> words = {
        {"key:Left", "arrow keys"},
        {"key:Right", "arrow keys"},
        {"key:Up", "arrow keys"},
        {"key:Down", "arrow keys"},
        {"button:a", "A"},
        {"button:b", "B"},
        {"button:x", "X"},
        {"button:y", "Y"},
        {"button:start", "Start"},
        {"button:leftshoulder", "left shoulder"},
        {"button:rightshoulder", "right shoulder"},
        {"button:dpup", "D-pad"},
        {"button:dpdown", "D-pad"},
        {"button:dpleft", "D-pad"},
        {"button:dpright", "D-pad"},
        {"axis:lefttrigger+", "left trigger"},
        {"axis:righttrigger+", "right trigger"},
        {"axis:leftx-", "left stick"},
        {"axis:leftx+", "left stick"},
        {"axis:lefty-", "left stick"},
        {"axis:lefty+", "left stick"},
        {"axis:rightx-", "right stick left"},
        {"axis:rightx+", "right stick right"},
        {"axis:righty-", "right stick up"},
        {"axis:righty+", "right stick down"},
    };
    // The table is asked before the general key rule, otherwise "key:Left" would come out as
    // "Left". Other keys need no entry: "key:Space" becomes "Space".
    if (const auto found = words.find(field); found != words.end()) return found->second;
    if (field.starts_with("key:")) return field.substr(4);
    // ADD_FAILURE marks the test as failed without leaving it, so the raw binding goes on into the
    // cell and can be seen in the comparison too. A new controller binding in the default file
    // needs an entry above.
    ADD_FAILURE() << "the test has no README words for " << field;
    return field;
}

// The row of the key table each input of controls.cfg belongs to.
std::string key_table_row(const std::string& input) {
    // Inputs with a row of their own are listed here; the directions of the D-pad and of the stick
    // are gathered by prefix below, so "dpad_up" and "dpad_left" both land in "D-pad".
    static const std::map<std::string, std::string> rows = {
        {"a", "A"},           {"b", "B"},
        {"z", "Z"},           {"l", "L"},
        {"r", "R"},           {"start", "Start"},
        {"c_up", "C up"},     {"c_down", "C down"},
        {"c_left", "C left"}, {"c_right", "C right"},
    };
    if (const auto found = rows.find(input); found != rows.end()) return found->second;
    if (input.starts_with("dpad_")) return "D-pad";
    if (input.starts_with("stick_")) return "stick";
    ADD_FAILURE() << "the test has no key table row for " << input;
    return input;
}

// Each key table row's keyboard and controller cells, as the default controls file gives them.
std::map<std::string, std::pair<std::string, std::string>> default_layout_rows() {
    // For each table row, the keyboard words and the controller words in the order the file first
    // gives them. That order matters, because the joined text is compared with the README's cell
    // as a whole.
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> words;
    std::ifstream in(source_dir / "tests" / "input" / "data" / "default_controls.cfg");
    std::string line;
    while (std::getline(in, line)) {
        // The separator includes its spaces, so a line with a bare "=" is skipped like the
        // comments and the preset lines.
        const size_t equals = line.find(" = ");
        if (line.starts_with("#") || equals == std::string::npos || line.starts_with("preset")) continue;
        // Indexing creates the row if it is new, so an input without bindings still gets one, with
        // two empty cells. Inputs that share a row, such as the D-pad's four, add to the same two
        // lists.
        auto& [keyboard, controller] = words[key_table_row(line.substr(0, equals))];
        std::stringstream fields(line.substr(equals + 3));
        std::string field;
        // For "key:X, button:a" the fields are "key:X" and " button:a"; after trimming, the first
        // puts "X" in the keyboard list and the second puts "A" in the controller list.
        while (std::getline(fields, field, ',')) {
            field = trimmed(field);
            std::vector<std::string>& cell = field.starts_with("key:") ? keyboard : controller;
            const std::string word = binding_words(field);
            // Without this check a row fed by four directions would repeat "arrow keys" four
            // times.
            if (std::find(cell.begin(), cell.end(), word) == cell.end()) cell.push_back(word);
        }
    }
    // Writes a cell the way the README does: words separated by a comma and a space, and a dash
    // when there is no binding.
    auto joined = [](const std::vector<std::string>& cell) {
        std::string text;
        for (const std::string& word : cell) text += (text.empty() ? "" : ", ") + word;
        return text.empty() ? std::string("—") : text;
    };
    std::map<std::string, std::pair<std::string, std::string>> rows;
    for (const auto& [row, cells] : words) rows[row] = {joined(cells.first), joined(cells.second)};
    return rows;
}

// The README's key table, row by row, without the menu's own row.
std::map<std::string, std::pair<std::string, std::string>> readme_key_rows() {
    std::map<std::string, std::pair<std::string, std::string>> rows;
    std::ifstream in(source_dir / "README.md");
    std::string line;
    bool in_table = false;
    while (std::getline(in, line)) {
        // The heading row must match to the character. If it is reworded, no row is found and the
        // test stops at its first assertion.
        if (line == "| console input | keyboard | controller |") {
            in_table = true;
        } else if (in_table && !line.starts_with("|")) {
            // The first line without a bar ends the table, so later tables in the README are not
            // read.
            break;
        } else if (in_table && !line.starts_with("|---")) {
            // Dropping the leading bar avoids an empty first piece, and the closing bar adds none:
            // "| A | X | B |" gives the three cells "A", "X" and "B".
            std::vector<std::string> cells;
            std::stringstream row(line.substr(1));
            std::string cell;
            while (std::getline(row, cell, '|')) cells.push_back(trimmed(cell));
            // The separator after the heading is already skipped. A row with another number of
            // cells is left out here and then shows up in the test as missing from the README.
            if (cells.size() == 3 && cells[0] != "settings menu") rows[cells[0]] = {cells[1], cells[2]};
        }
    }
    return rows;
}

TEST(ReadmeTables, TheKeyTableIsTheDefaultLayout) {
    const std::map<std::string, std::pair<std::string, std::string>> readme = readme_key_rows();
    ASSERT_FALSE(readme.empty()) << "no key table in the README";
    const std::map<std::string, std::pair<std::string, std::string>> layout = default_layout_rows();
    // With an empty layout the first loop would have nothing to compare and could not fail.
    ASSERT_FALSE(layout.empty());
    for (const auto& [row, cells] : layout) {
        // This has to be an ASSERT, because at() in the next lines throws for a row that is
        // missing.
        ASSERT_TRUE(readme.contains(row)) << "the README's key table has no row " << row;
        EXPECT_EQ(readme.at(row).first, cells.first) << row << ", keyboard";
        EXPECT_EQ(readme.at(row).second, cells.second) << row << ", controller";
    }
    for (const auto& [row, cells] : readme)
        EXPECT_TRUE(layout.contains(row)) << "the README's key table has a row " << row << " for no input";
}

// The anchor a heading gets: lower case, spaces to hyphens, other punctuation dropped.
std::string anchor_of(const std::string& heading) {
    // Each space gives its own hyphen and nothing is merged: "Keys: pad & stick" becomes
    // "keys-pad--stick". The casts are needed because isalnum and tolower are undefined for
    // negative char values, which the bytes of non-ASCII letters can be.
    std::string anchor;
    for (const char c : heading) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (c == ' ' || c == '-') {
            anchor += '-';
        }
    }
    return anchor;
}

// Collects the anchors of headings of every level, as the leading "#" signs are cut off before the
// conversion. Two headings with the same text give one entry.
std::set<std::string> anchors(const fs::path& file) {
    std::set<std::string> found;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("#")) continue;
        found.insert(anchor_of(trimmed(line.substr(line.find_first_not_of('#')))));
    }
    return found;
}

// The contents' links reach the tables: each "(FILE#anchor)" or "(#anchor)" names a heading there.
TEST(ReadmeTables, TheReadmeLinksLeadToHeadingsThatExist) {
    std::ifstream in(source_dir / "README.md");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int links = 0;
    // Finds Markdown links by the "](" between label and target and resumes two characters later,
    // so a link is not met twice.
    for (size_t at = text.find("](");; at = text.find("](", at + 2)) {
        if (at == std::string::npos) break;
        const size_t end = text.find(')', at);
        const std::string target = text.substr(at + 2, end - at - 2);
        // Web links are left alone: the test checks files of the source tree and does not use the
        // network.
        if (target.starts_with("http")) continue;
        const size_t hash = target.find('#');
        // In "docs/keys.md#pad" the hash is at 12, so the file is "docs/keys.md" and the anchor
        // "pad". A target that starts with the hash points into the README itself, and one without
        // a hash is taken whole as a file name.
        const fs::path file = source_dir / (hash == 0 ? "README.md" : target.substr(0, hash));
        ++links;
        ASSERT_TRUE(fs::exists(file)) << target;
        if (hash != std::string::npos) {
            EXPECT_TRUE(anchors(file).contains(target.substr(hash + 1))) << "no heading for " << target;
        }
    }
    // Guards against passing with nothing checked, for example when the README could not be read
    // and its text is empty.
    EXPECT_GT(links, 0);
}

} // namespace readme_tables_test
