/*
 * Holds the general settings as two layers of atomics: stored values, and overrides where -1 means
 * none. load fills the stored layer from the file, the setters change it and save writes it back.
 * The getters look at the override first, so a setter has no visible effect while one is in force.
 * The refresh flag is separate from both layers.
 */
#include "host/settings.h"

#include "host/general_settings_file.h"
#include "host/settings_file.h"
#include "host/settings_line_report.h"
#include "platform/utf8.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>

namespace zanth::settings {

namespace {

std::atomic<bool> g_skip_intro{false};
std::atomic<bool> g_show_fps{false};
std::atomic<int> g_volume{100};
std::atomic<int> g_skip_intro_override{-1};
std::atomic<int> g_show_fps_override{-1};
std::atomic<int> g_volume_override{-1};
std::atomic<bool> g_refresh_requested{false};
// Taken by `load` on the main thread before any other thread exists.
SettingsFile g_file;

GeneralValues stored_values() {
    // The order must follow the fields of GeneralValues; swapping the two switches would still
    // compile.
    return GeneralValues{g_skip_intro.load(), g_show_fps.load(), g_volume.load()};
}

void store(const GeneralValues& values) {
    g_skip_intro.store(values.skip_intro);
    g_show_fps.store(values.show_fps);
    g_volume.store(values.volume);
}

} // namespace

void load(const std::filesystem::path& settings_folder) {
    g_file.reset(settings_folder / "general.cfg");
    // Defaults go in before the read, so the early returns below leave valid values behind.
    store(GeneralValues{});
    std::string text;
    switch (g_file.read(text, "the default settings")) {
    case SettingsFile::Found::missing:
        g_file.write(format_general_file(GeneralValues{}));
        return;
    case SettingsFile::Found::unreadable:
        // g_file remembers the failed read, and a later save keeps the old file under another name
        // first.
        return;
    case SettingsFile::Found::text:
        break;
    }
    // Lines are gathered here and stored once at the end. A repeated key takes its last usable
    // value: "volume = 20" and then "volume = 60" gives 60.
    GeneralValues values;
    SettingsLineReport report(platform::escaped_path(g_file.path()));
    for (const std::string_view line : settings_lines(text)) {
        switch (apply_general_line(line, values)) {
        case LineKind::unknown_key:
        case LineKind::bad_value:
            report.ignore(line);
            break;
        case LineKind::no_equals:
        case LineKind::comment:
        case LineKind::applied:
            break;
        }
    }
    report.finish();
    store(values);
}

bool save() {
    // The path is empty until load has run, so there is no file to write to yet.
    if (g_file.path().empty()) return false;
    return g_file.write(format_general_file(stored_values())).written();
}

bool skip_intro() {
    const int forced = g_skip_intro_override.load();
    // Only 0 and 1 count as an override; -1 or any other number falls through to the stored value.
    return forced == 0 || forced == 1 ? forced == 1 : g_skip_intro.load();
}

bool show_fps() {
    const int forced = g_show_fps_override.load();
    return forced == 0 || forced == 1 ? forced == 1 : g_show_fps.load();
}

float volume() {
    const int forced = g_volume_override.load();
    // Zero is a real override that silences the game, hence the test for >= 0. A stored 80 gives
    // 0.8.
    return static_cast<float>(forced >= 0 ? forced : g_volume.load()) / 100.0f;
}

void set_skip_intro(bool on) {
    g_skip_intro.store(on);
}
void set_show_fps(bool on) {
    g_show_fps.store(on);
}
void set_volume(int volume) {
    g_volume.store(std::clamp(volume, 0, 100));
}

void override_skip_intro(int value) {
    g_skip_intro_override.store(value);
}
void override_show_fps(int value) {
    g_show_fps_override.store(value);
}
void override_volume(int value) {
    // Every negative value becomes -1, and 150 becomes 100, so the effective volume cannot pass
    // 1.0.
    g_volume_override.store(value < 0 ? -1 : std::min(value, 100));
}

void request_refresh() {
    g_refresh_requested.store(true);
}
bool take_refresh_request() {
    // One exchange reads and clears, so a request made meanwhile is not lost between the two.
    // Several requests before one take count as one.
    return g_refresh_requested.exchange(false);
}

const char* expand_text() {
    return "expand";
}

} // namespace zanth::settings
