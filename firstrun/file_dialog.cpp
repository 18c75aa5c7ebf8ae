#include "firstrun/file_dialog.h"

#include "platform/process.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace zanth::ui {

namespace fs = std::filesystem;

namespace {

// The program's full path when an executable of that name lies on PATH; empty otherwise.
std::string find_on_path(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string_view::npos) end = dirs.size();
        std::string_view dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            fs::path candidate = fs::path(dir) / name;
            std::error_code ec;
            auto status = fs::status(candidate, ec);
            if (!ec && fs::is_regular_file(status) &&
                (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec |
                                         fs::perms::others_exec)) != fs::perms::none) {
                return candidate.string();
            }
        }
        start = end + 1;
    }
    return {};
}

// The dialog prints the chosen path as its last line; GTK and KDE warnings on the same
// stream come before it and never start with "/".
std::string chosen_path(const std::string& output) {
    std::string last;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '/') last = line;
        start = end + 1;
    }
    return last;
}

std::vector<std::string> dialog_command() {
    std::string zenity = find_on_path("zenity");
    if (!zenity.empty()) {
        return {zenity, "--file-selection", "--title=Choose your Orlavel ROM",
                "--file-filter=N64 ROM | *.z64 *.n64 *.v64"};
    }
    std::string kdialog = find_on_path("kdialog");
    if (!kdialog.empty()) {
        const char* home = std::getenv("HOME");
        return {kdialog,
                "--getopenfilename",
                home != nullptr && *home != '\0' ? home : ".",
                "*.z64 *.n64 *.v64|N64 ROM",
                "--title",
                "Choose your Orlavel ROM"};
    }
    return {};
}

} // namespace

bool pick_rom_file(std::string& chosen, std::string& error) {
    error.clear();
    std::vector<std::string> command = dialog_command();
    if (command.empty()) {
        error = "no file dialog program (zenity or kdialog) is installed; you can also start the app with "
                "--rom FILE";
        return false;
    }
    std::string output;
    int status = platform::run_process_captured(command, output);
    if (status == platform::process_not_started) {
        error = output.empty() ? "the file dialog could not start" : output;
        return false;
    }
    if (status == 1) return false; // cancelled
    if (status != 0) {
        error = "the file dialog failed (exit " + std::to_string(status) + ")";
        return false;
    }
    chosen = chosen_path(output);
    if (chosen.empty()) {
        error = "the file dialog gave no file name";
        return false;
    }
    return true;
}

} // namespace zanth::ui
