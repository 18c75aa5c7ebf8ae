#include "host/settings.h"

#include "host/general_settings_file.h"
#include "platform/files.h"
#include "platform/utf8.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zanth::settings {

namespace {

std::atomic<bool> g_skip_intro{false};
std::atomic<bool> g_show_fps{false};
std::atomic<int> g_volume{100};
std::atomic<int> g_skip_intro_override{-1};
std::atomic<int> g_show_fps_override{-1};
std::atomic<int> g_volume_override{-1};
std::atomic<bool> g_refresh_requested{false};
// Written once by `load` on the main thread before any other thread exists.
std::filesystem::path g_path;

GeneralValues stored_values() {
    return GeneralValues{g_skip_intro.load(), g_show_fps.load(), g_volume.load()};
}

void store(const GeneralValues& values) {
    g_skip_intro.store(values.skip_intro);
    g_show_fps.store(values.show_fps);
    g_volume.store(values.volume);
}

// Far more than three settings ever need; a larger file is not ours to read.
constexpr size_t kMaxFileSize = 1 << 20;

} // namespace

void load(const std::filesystem::path& settings_folder) {
    g_path = settings_folder / "general.cfg";
    store(GeneralValues{});
    std::error_code error;
    const auto status = std::filesystem::symlink_status(g_path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        if (!platform::replace_file(g_path, format_general_file(GeneralValues{}))) {
            std::fprintf(stderr, "[zanth] %s: cannot write the default settings\n",
                         platform::printable_path(g_path).c_str());
        }
        return;
    }
    std::vector<std::uint8_t> bytes;
    if (error || !platform::read_regular_file(g_path, kMaxFileSize, bytes)) {
        // Never overwrite a file that is there but unreadable: it may hold the player's choices.
        std::fprintf(stderr,
                     "[zanth] %s: cannot be read; using the default settings and leaving the file as it is\n",
                     platform::printable_path(g_path).c_str());
        return;
    }
    GeneralValues values;
    std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        const LineKind kind = apply_general_line(line, values);
        if (kind == LineKind::unknown_key || kind == LineKind::bad_value) {
            std::fprintf(stderr, "[zanth] %s: ignoring %s\n", platform::printable_path(g_path).c_str(),
                         platform::printable_utf8(line).c_str());
        }
    }
    store(values);
}

bool save() {
    if (g_path.empty()) return false;
    return platform::replace_file(g_path, format_general_file(stored_values()));
}

bool skip_intro() {
    const int forced = g_skip_intro_override.load();
    return forced == 0 || forced == 1 ? forced == 1 : g_skip_intro.load();
}

bool show_fps() {
    const int forced = g_show_fps_override.load();
    return forced == 0 || forced == 1 ? forced == 1 : g_show_fps.load();
}

float volume() {
    const int forced = g_volume_override.load();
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
    g_volume_override.store(value < 0 ? -1 : std::min(value, 100));
}

void request_refresh() {
    g_refresh_requested.store(true);
}
bool take_refresh_request() {
    return g_refresh_requested.exchange(false);
}

const char* expand_text() {
    return "expand";
}

} // namespace zanth::settings
