// The program's own folders and the choice of the settings folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zanth::platform {

// Folder that holds the running program (from /proc/self/exe; else the first
// command-line word made absolute, without its last component).
std::filesystem::path program_folder(std::string_view first_word);

// "Resources" in a bundle's "Contents" folder, else "resources" beside the program.
std::filesystem::path resources_folder(std::string_view first_word);

// Everything the settings-folder choice looks at, so that the choice can be made
// for any folders and environment.
struct SettingsFolderSources {
    std::filesystem::path current;             // the current folder
    std::filesystem::path program;             // `program_folder`
    std::optional<std::string> local_app_data; // LOCALAPPDATA
    std::optional<std::string> xdg_data_home;  // XDG_DATA_HOME
    std::optional<std::string> home;           // HOME, else the user database's home
};

// First rule that holds: "portable.txt" in the current folder (only when that folder
// and the marker belong to this user and the folder is not writable by group or
// others; a marker that fails this is ignored and `ignored_marker` tells why),
// "portable.txt" beside the program, "portable.txt" beside a bundle that holds the
// program, else LOCALAPPDATA, $XDG_DATA_HOME (absolute only), ~/.local/share or the
// current folder, joined with `app_name`. Only chooses; the caller creates it.
// Throws std::filesystem::filesystem_error when looking for a marker fails for a
// reason other than its absence.
std::filesystem::path choose_settings_folder(const SettingsFolderSources& sources, std::string_view app_name,
                                             std::string* ignored_marker = nullptr);

// The user's local data folder joined with `app_name`: LOCALAPPDATA, $XDG_DATA_HOME (absolute
// only), else ~/.local/share; empty when none of them is known. Reads only the three sources.
std::filesystem::path local_data_folder(const SettingsFolderSources& sources, std::string_view app_name);
// `local_data_folder` with this process's environment.
std::filesystem::path local_data_folder(std::string_view app_name);

// `choose_settings_folder` with this process's folders and environment. Also throws
// when the current folder cannot be determined.
std::filesystem::path settings_folder(std::string_view first_word, std::string_view app_name,
                                      std::string* ignored_marker = nullptr);

} // namespace zanth::platform
