// "graphics.cfg": its text form, reading it with the migration of files written by earlier
// versions, and replacing it.
#include "gfx/graphics_options.h"

#include "gfx/draw_distance_settings.h"
#include "host/decimal.h"
#include "host/settings_file.h"
#include "host/settings_line_report.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zanth::gfxopts {

namespace {

// The file's current revision: 2 kept hud=original, 3 stopped moving refresh values.
constexpr std::int32_t kRevision = 3;

// The file `load` read; taken on the main thread at start-up. Writes come from the main thread and
// the menus.
SettingsFile g_file;

using Pair = std::pair<std::string, std::string>;

std::string file_text() {
    std::string text = "# ZANTH1 vexil host graphics settings (zanth1_vexil "
                       "--aspect/--window/--res-scale/--msaa/--fullscreen/--refresh/--hud/--split)\n";
    text += "# preset: " + current_preset_name() +
            " (Original or Enhanced set aspect, hud, split, border, refresh and draw_distance; other values "
            "read as custom)\n";
    auto line = [&text](std::string_view key, const std::string& value) {
        text.append(key).append("=").append(value).append("\n");
    };
    line("cfg_rev", std::to_string(kRevision));
    line("aspect", aspect);
    line("window", window_auto ? "auto" : std::to_string(window_width) + "x" + std::to_string(window_height));
    line("res_scale", std::to_string(res_scale));
    line("msaa", std::to_string(msaa));
    line("fullscreen", fullscreen ? "1" : "0");
    line("hud", hud);
    line("split", split_wide ? "wide" : "original");
    line("border", border);
    line("draw_distance", drawdist::mode_name());
    const std::string far_mode = dd::far_mode_name();
    if (far_mode != "bigger") line("dd_buffers", far_mode);
    line("fog", fog);
    line("refresh", refresh != 0 ? "60" : "original");
    return text;
}

// The key=value pairs in file order. Lines that are empty, begin with "#" or hold no "=" are
// skipped; the key is taken as it stands, the value without trailing spaces and CRs.
std::vector<Pair> parse_pairs(std::string_view text, SettingsLineReport& report) {
    std::vector<Pair> pairs;
    for (const std::string_view line : settings_lines(text)) {
        if (line.empty() || line.front() == '#') continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            report.skip(line);
            continue;
        }
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
        pairs.emplace_back(std::string(line.substr(0, equals)), std::string(value));
    }
    return pairs;
}

std::int32_t revision_of(const std::vector<Pair>& pairs) {
    std::int32_t revision = 1;
    for (const Pair& pair : pairs) {
        if (pair.first == "cfg_rev") revision = parse_decimal_int(pair.second);
    }
    return revision;
}

bool has_old_defaults(const std::vector<Pair>& pairs) {
    return std::equal(pairs.begin(), pairs.end(), std::begin(old_defaults), std::end(old_defaults),
                      [](const Pair& pair, const auto& old) {
                          return pair.first == old.first && pair.second == old.second;
                      });
}

// Applies the pairs in order, moving values that earlier versions wrote. True when the file
// must be written again.
bool apply_pairs(const std::filesystem::path& path, std::vector<Pair>& pairs, std::int32_t revision,
                 SettingsLineReport& report) {
    bool rewrite = revision < kRevision;
    for (auto& [key, value] : pairs) {
        if (key == "cfg_rev") continue;
        if (key == "draw_distance" && (value == "far" || value == "max")) rewrite = true;
        if (revision < kRevision && key == "refresh" && value != "0" && value != "60" &&
            value != "original") {
            std::printf("[zanth] gfx: %s has refresh=%s; Frame Rate is now Original (30) or 60: moved to 60 "
                        "(120 Hz paced badly on a ProMotion display)\n",
                        platform::escaped_path(path).c_str(), shown_setting_text(value).c_str());
            std::fflush(stdout);
            value = "60";
        }
        if (revision < kRevision && revision != 2 && key == "hud" && value == "original") {
            std::printf(
                "[zanth] gfx: %s has hud=original from before HUD Placement defaulted to %s; moved to the "
                "new default (choose Original again to keep it)\n",
                platform::escaped_path(path).c_str(), "expand");
            std::fflush(stdout);
            value = "expand";
        }
        if (!apply_option(key, value)) report.ignore(key + "=" + value);
    }
    return rewrite;
}

// A rewrite at start-up comes from no choice of the player's: what the file held that was not read
// must not go with it.
void keep_unread_lines(const SettingsLineReport& report) {
    if (report.left_unread()) g_file.keep_before_replacing("holds lines that were not read");
}

} // namespace

bool load(const std::filesystem::path& path) {
    g_file.reset(path);
    std::string text;
    if (g_file.read(text, "the default graphics settings") == SettingsFile::Found::unreadable) {
        publish();
        return false;
    }
    SettingsLineReport report(platform::escaped_path(path));
    std::vector<Pair> pairs = parse_pairs(text, report);
    if (has_old_defaults(pairs)) {
        report.finish();
        keep_unread_lines(report);
        const bool saved = save(path);
        publish();
        if (saved) {
            std::printf(
                "[zanth] gfx: %s had the old defaults (4:3, 960x720, no MSAA); updated to the Q18 defaults\n",
                platform::escaped_path(path).c_str());
            std::fflush(stdout);
        }
        return true;
    }
    const bool rewrite = apply_pairs(path, pairs, revision_of(pairs), report);
    report.finish();
    if (rewrite) {
        keep_unread_lines(report);
        save(path);
    }
    publish();
    return true;
}

bool save(const std::filesystem::path& path) {
    if (path == g_file.path()) return g_file.write(file_text()).written();
    SettingsFile other;
    other.reset(path);
    return other.write(file_text()).written();
}

} // namespace zanth::gfxopts
