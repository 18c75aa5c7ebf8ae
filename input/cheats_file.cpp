// "cheats.cfg": three comment lines, the file's revision and one "key = 0|1" line per listed cheat.
// Read once at start-up; written after every change through a temporary copy and a rename.
#include "host/settings_line_report.h"
#include "input/cheat_state.h"
#include "input/cheats.h"
#include "platform/utf8.h"

#include <chrono>
#include <cstdio>

namespace zanth::cheats {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "cheats.cfg";
constexpr const char* kGameName = "ZANTH1";

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_space(char c) {
    return is_blank(c) || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whether the text, read as atoi reads it (white space skipped, an optional sign, the digits up to the
// first other character, none giving 0), is a number other than 0.
bool nonzero_number(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && is_space(text[at])) ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        if (text[at] != '0') return true;
    return false;
}

std::string file_text(std::uint32_t stored_mask) {
    std::string text = std::string("# ") + kGameName +
                       " vexil host cheats: test aids, off by default. Cheats are not stored in the "
                       "Controller Pak\n"
                       "# save (progress made with one on is saved as usual). 1 = on. The settings menu's "
                       "Cheats tab writes this file; --unlock-levels,\n"
                       "# --perfect-balance, --slow-motion, --skip-to-restart and --always-special turn "
                       "one on for one run.\n"
                       "cfg_rev = 1\n";
    for (int i = 0; i < kListedCount; ++i) {
        text += cheat_entry(i).key;
        text += (stored_mask >> i) & 1u ? " = 1\n" : " = 0\n";
    }
    return text;
}

// The bits of the file's text, with a line on standard error for every line of a key it does not know.
std::uint32_t text_mask(const fs::path& path, std::string_view text) {
    std::uint32_t mask = 0;
    SettingsLineReport report(platform::escaped_path(path));
    for (std::string_view line : settings_lines(text)) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.starts_with('#')) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = line.substr(0, equals);
        while (!key.empty() && is_blank(key.back())) key.remove_suffix(1);
        if (key == "cfg_rev") continue;
        int index = -1;
        for (int i = 0; i < kCheatCount; ++i)
            if (key == cheat_entry(i).key) index = i;
        if (index < 0) {
            report.ignore(line);
            continue;
        }
        if (nonzero_number(line.substr(equals + 1))) mask |= std::uint32_t{1} << index;
    }
    report.finish();
    return mask;
}

} // namespace

void CheatState::load_config(const fs::path& settings_folder) {
    std::lock_guard hold(lock_);
    file_.reset(settings_folder / kFileName);
    std::string text;
    // A file that cannot be read turns no cheat on; the line names it.
    file_.read(text, "no cheats from it");
    const std::uint32_t file_mask = text_mask(file_.path(), text);
    stored_mask_.store(file_mask);
    for (int i = 0; i < kCheatCount; ++i) {
        if (is_listed(i) || !is_on(i)) continue;
        std::fprintf(stderr, "[zanth] %s: %s has no such cheat; ignored\n",
                     std::string(cheat_entry(i).flag).c_str(), kGameName);
        live_mask_.fetch_and(~(std::uint32_t{1} << i));
    }
    std::fflush(stderr);
    live_mask_.fetch_or(file_mask);
    update_crash_summary();
    const std::string list = on_list();
    if (!list.empty()) {
        std::printf("[zanth] cheats on: %s (test aids; not stored in the Controller Pak save)\n",
                    list.c_str());
        std::fflush(stdout);
    }
}

fs::path CheatState::next_temporary_path() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    fs::path temporary = file_.path();
    temporary +=
        ".tmp." + std::to_string(nanoseconds) + "." + std::to_string(temporary_counter_.fetch_add(1));
    return temporary;
}

void CheatState::save_config() {
    if (file_.path().empty()) return;
    const fs::path temporary = next_temporary_path();
    const SettingsFile::WriteOutcome outcome =
        file_.write(file_text(stored_mask_.load()), temporary, SettingsFile::Report::by_caller);
    switch (outcome.failed) {
    case SettingsFile::WriteOutcome::Step::none:
    case SettingsFile::WriteOutcome::Step::keep: // named by the file
        return;
    case SettingsFile::WriteOutcome::Step::write:
        std::fprintf(stderr, "[zanth] cheats: can't write %s; %s not updated\n",
                     platform::escaped_path(temporary).c_str(), platform::escaped_path(file_.path()).c_str());
        break;
    case SettingsFile::WriteOutcome::Step::rename:
        std::fprintf(stderr, "[zanth] cheats: can't replace %s (%s); the change holds for this run only\n",
                     platform::escaped_path(file_.path()).c_str(), outcome.error.message().c_str());
        break;
    }
    std::fflush(stderr);
}

} // namespace zanth::cheats
