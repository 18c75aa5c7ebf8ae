/*
 * Look-ups and display texts over a table of editions, all done by walking its rows. Whether an
 * edition can run also depends on a check function installed at run time, which is held in an
 * atomic pointer.
 */
#include "gamedata/editions.h"

#include <atomic>
#include <cstdio>

namespace zanth {

namespace {

std::atomic<bool (*)(const VersionInfo&)> recipe_check{nullptr};

} // namespace

std::string_view shared_name_prefix(EditionTable table) {
    if (table.empty()) return {};
    // Taken from the first row alone, so it is right only while the other rows begin the same way.
    // A shorter name is returned whole.
    return table.front().header_name.substr(0, 9);
}

const VersionInfo* find_version(std::string_view text, EditionTable table) {
    if (text.size() < 5 || text.size() > 16) return nullptr;
    for (const VersionInfo& row : table) {
        if (row.short_id == text || row.game_id == text) return &row;
    }
    return nullptr;
}

void set_recipe_check(bool (*has_recipe)(const VersionInfo&)) {
    recipe_check.store(has_recipe);
}

bool version_runnable(const VersionInfo& version) {
    const auto has_recipe = recipe_check.load();
    // The order matters: the null test guards the call, and disabled rows never reach the check.
    return version.disabled == 0 && has_recipe != nullptr && has_recipe(version);
}

std::string runnable_versions_text(EditionTable table) {
    std::string text;
    for (const VersionInfo& row : table) {
        if (!version_runnable(row)) continue;
        // Each entry starts with the line break, so the list can directly follow a heading and
        // leaves no empty line at its end.
        text += "\n  ";
        text += row.title;
        text += ", SHA-1 ";
        text += row.sha1;
    }
    return text;
}

std::string_view region_name(char region_letter) {
    switch (region_letter) {
    case 'D':
        return "Germany";
    case 'E':
        return "USA";
    case 'F':
        return "France";
    case 'J':
        return "Japan";
    case 'P':
        return "Europe";
    default:
        return "unknown region";
    }
}

std::string_view region_name(const VersionInfo& version) {
    return region_name(version.game_code[3]);
}

std::string describe_version(const VersionInfo& version) {
    // The copies guarantee the terminating zero that `%s` needs.
    const std::string title(version.title), sha1(version.sha1), header(version.header_name);
    // Holds 255 characters and the terminator; `snprintf` cuts a longer description short instead
    // of writing past the end.
    char text[256];
    std::snprintf(text, sizeof text, "%s (SHA-1 %s, header \"%s\", game code %s, revision %u)", title.c_str(),
                  sha1.c_str(), header.c_str(), version.game_code, unsigned(version.revision));
    return text;
}

} // namespace zanth
