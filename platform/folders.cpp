/*
 * Works out where the program and its resources are and which folder holds its settings.
 * settings_folder gathers the current folder, the program's folder and the environment into one
 * SettingsFolderSources, and choose_settings_folder decides from that record, testing for marker
 * files on disk. When no marker applies, local_data_folder supplies the path from the same record.
 * Nothing here creates a folder.
 */
#include "platform/folders.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zanth::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarker = "portable.txt";

// Compares only the last two names of the path, so /apps/Game.app/Contents/MacOS matches without
// any look at the disk.
bool inside_bundle(const fs::path& program) {
    return program.filename() == "MacOS" && program.parent_path().filename() == "Contents";
}

// A marker in the current folder counts only when nobody but this user could have put
// it there: otherwise a planted marker would make the program load a planted game library.
bool marker_is_trusted(const fs::path& folder, const fs::path& marker, std::string& why) {
    struct stat folder_info {};
    struct stat marker_info {};
    // stat follows a linked folder to the real one, whose owner and mode matter; lstat judges the
    // marker entry itself, so a link is held to the link's own owner and not its target's.
    if (stat(folder.c_str(), &folder_info) != 0 || lstat(marker.c_str(), &marker_info) != 0) {
        why = "it cannot be examined";
        return false;
    }
    const uid_t user = geteuid();
    if (folder_info.st_uid != user) {
        why = "the folder belongs to another user";
    } else if (marker_info.st_uid != user) {
        why = "the marker belongs to another user";
    } else if ((folder_info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        // Mode 0775 leaves the group bit 0020 and is refused; 0755 leaves nothing and passes.
        why = "the folder is writable by group or others";
    } else {
        return true;
    }
    return false;
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> home_folder() {
    // An empty HOME counts as unset and falls through to the user database.
    if (auto home = environment("HOME"); home && !home->empty()) return home;
    std::string buffer(16384, '\0');
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A user without an entry gives result 0 with a null `found`, so both are tested. The strings
    // of the entry lie in `buffer`, hence the copy on return.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return std::string(found->pw_dir);
    }
    return std::nullopt;
}

} // namespace

fs::path program_folder(std::string_view first_word) {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the first word decides: "bin/game" started in /home/u gives
    // /home/u/bin.
    if (!error && !self.empty()) return self.parent_path();
    return fs::absolute(fs::path(std::string(first_word))).parent_path();
}

fs::path resources_folder(std::string_view first_word) {
    const fs::path program = program_folder(first_word);
    if (inside_bundle(program)) return program.parent_path() / "Resources";
    return program / "resources";
}

fs::path choose_settings_folder(const SettingsFolderSources& sources, std::string_view app_name,
                                std::string* ignored_marker) {
    const fs::path current_marker = sources.current / kMarker;
    if (fs::exists(current_marker)) {
        std::string why;
        if (marker_is_trusted(sources.current, current_marker, why)) return sources.current;
        // A refused marker does not end the search: the reason is stored and the later rules still
        // run. Without a refusal the caller's string stays untouched.
        if (ignored_marker) *ignored_marker = why;
    }
    if (fs::exists(sources.program / kMarker)) return sources.program;
    if (inside_bundle(sources.program)) {
        // Three steps up leave the bundle: /apps/Game.app/Contents/MacOS becomes /apps.
        const fs::path beside_bundle = sources.program.parent_path().parent_path().parent_path();
        if (fs::exists(beside_bundle / kMarker)) return beside_bundle;
    }
    fs::path data = local_data_folder(sources, app_name);
    return data.empty() ? sources.current / std::string(app_name) : data;
}

fs::path local_data_folder(const SettingsFolderSources& sources, std::string_view app_name) {
    const fs::path name{std::string(app_name)};
    if (sources.local_app_data && !sources.local_app_data->empty())
        return fs::path(*sources.local_app_data) / name;
    // An empty value is not absolute either, so it is skipped like a relative one.
    if (sources.xdg_data_home && fs::path(*sources.xdg_data_home).is_absolute()) {
        return fs::path(*sources.xdg_data_home) / name;
    }
    if (sources.home && !sources.home->empty()) return fs::path(*sources.home) / ".local" / "share" / name;
    return {};
}

fs::path local_data_folder(std::string_view app_name) {
    // The program and current folders stay empty, since the overload called below does not read
    // them.
    SettingsFolderSources sources;
    sources.local_app_data = environment("LOCALAPPDATA");
    sources.xdg_data_home = environment("XDG_DATA_HOME");
    sources.home = home_folder();
    return local_data_folder(sources, app_name);
}

fs::path settings_folder(std::string_view first_word, std::string_view app_name,
                         std::string* ignored_marker) {
    SettingsFolderSources sources;
    sources.current = fs::current_path();
    sources.program = program_folder(first_word);
    sources.local_app_data = environment("LOCALAPPDATA");
    sources.xdg_data_home = environment("XDG_DATA_HOME");
    sources.home = home_folder();
    return choose_settings_folder(sources, app_name, ignored_marker);
}

} // namespace zanth::platform
