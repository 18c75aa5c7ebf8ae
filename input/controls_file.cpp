#include "input/controls_file.h"

#include "host/launch_options.h"
#include "host/settings_file.h"
#include "host/settings_line_report.h"
#include "platform/files.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace zanth::input {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader =
    "# ZANTH1 vexil controls: INPUT = FIELD, FIELD ... (keyboard fields count on port 1 only)\n"
    "# FIELD: key:NAME (SDL key name: Space, Return, Left, A ..), button:NAME (a b x y back start\n"
    "# leftstick rightstick leftshoulder rightshoulder dpup dpdown dpleft dpright), axis:NAME+ or\n"
    "# axis:NAME- (leftx lefty rightx righty lefttrigger righttrigger), none. a/b/x/y = "
    "south/east/west/north.\n"
    "# preset: zanth-xbox (tricks on the face buttons, the default), n64 (C buttons on the right stick) or "
    "custom.\n"
    "# base (custom only): the layout the bindings were changed from; Default and Reset all in the Controls "
    "tab go back to it.\n"
    "# Change it in the settings menu (Esc > Controls) or with --controls-preset NAME; a file without this "
    "line that still has the old generated N64\n"
    "# layout is moved to zanth-xbox once (the old file is kept as controls.cfg.pre-xbox.bak).\n";

// Files of earlier builds hold the n64 table and no preset line.
constexpr const char* kOldLayout = "pre-Q19 N64 layout (Q17/Q18 builds)";

// Taken by `load_controls` on the main thread before any other thread uses it.
SettingsFile g_file;

// Serialises the writers (main thread, menus); never held together with the bindings lock.
std::mutex g_write_lock;
bool g_written = false;
std::uint64_t g_written_revision = 0;

// The controls file's whole bytes, or nothing when it cannot be read.
std::optional<std::string> read_controls_bytes() {
    std::vector<std::uint8_t> bytes;
    if (!platform::read_regular_file(g_file.path(), settings_file_max_size, bytes)) return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

bool is_there(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

std::string_view trim_key(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// What the lines of a file say, before the layout is decided.
struct FileContents {
    BindingTable table;
    InputFlags named{};
    std::string preset;
    std::string base;
    int input_lines = 0;
    SettingsLineReport report{"controls.cfg"};

    bool names_input() const { return std::find(named.begin(), named.end(), true) != named.end(); }
};

void read_input_line(int input, std::string_view value, FileContents& contents) {
    BindingList& list = contents.table[input];
    list.clear();
    contents.named[input] = true;
    for (;;) {
        const std::size_t comma = value.find(',');
        const std::string_view field = value.substr(0, comma);
        if (const std::optional<Binding> binding = parse_field(field)) {
            if (binding->type != binding_type::none) list.push_back(*binding);
        } else {
            contents.report.ignore(field, "[zanth] controls.cfg: bad binding '" + shown_setting_text(field) +
                                              "' for " + std::string(inputs()[input].key) + "\n");
        }
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    ++contents.input_lines;
}

void read_line(std::string_view line, FileContents& contents) {
    if (line.empty() || line.front() == '#') return;
    const std::size_t equals = line.find('=');
    const std::string_view key =
        equals == std::string_view::npos ? std::string_view{} : trim_key(line.substr(0, equals));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view{} : line.substr(equals + 1);
    if (key == "preset") {
        contents.preset = trim_field(value);
    } else if (key == "base") {
        contents.base = trim_field(value);
    } else if (const std::optional<int> input = input_index(key)) {
        read_input_line(*input, value, contents);
    } else {
        contents.report.ignore(line, "[zanth] controls.cfg: ignoring '" + shown_setting_text(line) + "'\n");
    }
}

FileContents read_lines(std::string_view text) {
    FileContents contents;
    fill_preset_xbox(contents.table);
    for (const std::string_view line : settings_lines(text)) read_line(line, contents);
    contents.report.finish();
    return contents;
}

// The layout name and base preset of a file that is not migrated.
BindingState decide_layout(FileContents contents) {
    BindingState state;
    const std::optional<int> preset = preset_from_name(contents.preset);
    if (preset) {
        BindingTable preset_table;
        fill_preset(*preset, preset_table);
        state.base_preset = *preset;
        state.layout = tables_equal(contents.table, preset_table) ? preset_name(*preset) : "custom";
    } else {
        state.base_preset = preset_from_name(contents.base).value_or(kPresetXbox);
        state.layout = "custom";
        if (contents.preset.empty()) {
            BindingTable xbox;
            fill_preset_xbox(xbox);
            if (tables_equal(contents.table, xbox)) state.layout = preset_name(kPresetXbox);
        }
    }
    state.table = std::move(contents.table);
    return state;
}

bool is_old_layout(const FileContents& contents) {
    if (!contents.preset.empty()) return false;
    BindingTable n64;
    fill_preset_n64(n64);
    return tables_equal(contents.table, n64, &contents.named);
}

void store(BindingState state) {
    BindingsLock lock;
    *lock = std::move(state);
    bindings_changed(lock);
}

BindingState defaults() {
    BindingState state;
    fill_preset_xbox(state.table);
    return state;
}

// Backs the old layout up, unless that was done before, and moves to the defaults. False
// when no backup exists afterwards, or the defaults cannot be written: then the file stays as
// it is, and so do its bindings.
bool migrate() {
    fs::path backup = g_file.path();
    backup += ".pre-xbox.bak";
    const bool copied = backup_controls(backup, false);
    if (!copied && !is_there(backup)) {
        std::fprintf(stderr,
                     "[zanth] input: controls.cfg has the generated %s but cannot be backed up to %s; "
                     "leaving it as it is\n",
                     kOldLayout, platform::escaped_path(backup).c_str());
        return false;
    }
    // The file's bytes go only where a copy of them stands: a backup of this file, or one of its own.
    if (!copied) g_file.keep_before_replacing("had its old-layout backup name taken by an earlier copy");
    store(defaults());
    if (!save_controls()) return false;
    std::printf("[zanth] input: controls.cfg had the generated %s; moved to preset zanth-xbox (A = ollie + "
                "accept, B = grab + back, X = flip, Y = grind); old file %s %s\n",
                kOldLayout, copied ? "saved as" : "already backed up as",
                platform::escaped_path(backup).c_str());
    std::fflush(stdout);
    return true;
}

// A file that names no input and no preset (empty, comments only, or lines that are all unreadable, as
// in a file saved as UTF-16) is read as no layout at all: the defaults hold for the run and the file
// stays as it is, to be kept under a backup name before a change replaces it when it holds anything.
void leave_unnamed_file(const SettingsLineReport& report) {
    store(defaults());
    const std::string name = platform::escaped_path(g_file.path());
    std::fprintf(
        stderr,
        "[zanth] %s names no input and no preset; using the default bindings and leaving the file as "
        "it is\n",
        name.c_str());
    std::fflush(stderr);
    if (report.left_unread()) g_file.keep_before_replacing("named no input and no preset");
}

} // namespace

void load_controls(const fs::path& settings_folder) {
    g_file.reset(settings_folder / "controls.cfg");
    std::string text;
    switch (g_file.read(text, "the default bindings")) {
    case SettingsFile::Found::missing:
        store(defaults());
        if (save_controls()) {
            std::printf("[zanth] input: wrote default bindings (preset zanth-xbox) to %s\n",
                        platform::escaped_path(g_file.path()).c_str());
            std::fflush(stdout);
        }
        return;
    case SettingsFile::Found::unreadable:
        store(defaults());
        return;
    case SettingsFile::Found::text:
        break;
    }
    FileContents contents = read_lines(text);
    const int input_lines = contents.input_lines;
    if (contents.preset.empty() && !contents.names_input()) {
        leave_unnamed_file(contents.report);
    } else if (!is_old_layout(contents) || !migrate()) {
        store(decide_layout(std::move(contents)));
    }
    if (launch_options().verbose) {
        std::printf("[zanth] input: %d binding line(s) from %s\n", input_lines,
                    platform::escaped_path(g_file.path()).c_str());
        std::fflush(stdout);
    }
}

bool save_controls() {
    if (g_file.path().empty()) return false;
    const BindingSnapshot snapshot = bindings_snapshot();
    std::lock_guard write(g_write_lock);
    // Another writer already put a newer table in place: this older copy must not replace it.
    if (g_written && snapshot.revision < g_written_revision) return true;
    if (!g_file.write(format_controls(snapshot.state)).written()) return false;
    g_written = true;
    g_written_revision = snapshot.revision;
    return true;
}

const fs::path& controls_path() {
    return g_file.path();
}

bool backup_controls(const fs::path& backup, bool overwrite) {
    if (g_file.path().empty() || (!overwrite && is_there(backup))) return false;
    const std::optional<std::string> bytes = read_controls_bytes();
    return bytes && platform::replace_file(backup, *bytes);
}

std::string format_controls(const BindingState& state) {
    std::string text(kHeader);
    text += "preset = " + state.layout + "\n";
    if (state.layout == "custom") text += "base = " + std::string(preset_name(state.base_preset)) + "\n";
    for (int i = 0; i < kInputCount; ++i) {
        text += inputs()[i].key;
        text += " =";
        const char* separator = " ";
        for (const Binding& binding : state.table[i]) {
            text += separator + binding_field_text(binding);
            separator = ", ";
        }
        text += "\n";
    }
    return text;
}

} // namespace zanth::input
