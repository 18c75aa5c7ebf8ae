/*
 * Shows a file or folder dialog by running an external program and reading the path it prints.
 * file_dialog_command looks for the program on PATH and translates the request into that program's
 * own options; run_file_dialog runs the command, then sorts the exit status and output into
 * chosen, cancelled, failed or no program. The request is never passed through a shell command
 * line here: each option is its own vector element.
 */
#include "platform/file_dialog.h"

#include "platform/process.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace zanth::platform {

namespace fs = std::filesystem;

namespace {

// The program's full path when an executable of that name lies on PATH; empty otherwise.
std::string find_on_path(std::string_view name) {
    // An unset PATH is treated like an empty one: the loop sees a single empty entry, skips it and
    // finds nothing.
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string_view::npos) end = dirs.size();
        std::string_view dir = dirs.substr(start, end - start);
        // A shell reads an empty entry, as in "/usr/bin::/bin", as the current folder; here it is
        // skipped.
        if (!dir.empty()) {
            fs::path candidate = fs::path(dir) / name;
            std::error_code ec;
            auto status = fs::status(candidate, ec);
            // Folders usually carry execute bits too, so the file kind is tested as well. status
            // follows links, so a link to a program counts. One execute bit of the three is
            // enough, whether or not it applies to this user.
            if (!ec && fs::is_regular_file(status) &&
                (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
                    fs::perms::none) {
                return candidate.string();
            }
        }
        // After the last entry, end equals dirs.size(), so start goes one past it and the loop
        // stops. That is why the loop condition is "<=" and a trailing ':' still yields one last,
        // empty entry.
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
        // Each later match replaces the earlier one. The output "warning: x", "/tmp/a", "/home/b"
        // on three lines gives "/home/b"; without a line that starts with "/" the result stays
        // empty, which run_file_dialog reports as a failure.
        if (!line.empty() && line.front() == '/') last = line;
        start = end + 1;
    }
    return last;
}

std::string joined_patterns(const FileFilter& filter) {
    std::string text;
    for (const std::string& pattern : filter.patterns) {
        if (!text.empty()) text += ' ';
        text += pattern;
    }
    return text;
}

std::vector<std::string> zenity_command(std::string program, const FileDialogRequest& request) {
    std::vector<std::string> command{std::move(program), "--file-selection"};
    if (request.kind == FileDialogRequest::Kind::save_file) {
        command.push_back("--save");
        command.push_back("--confirm-overwrite");
    }
    if (request.kind == FileDialogRequest::Kind::pick_folder) command.push_back("--directory");
    if (!request.title.empty()) command.push_back("--title=" + request.title);
    if (request.kind != FileDialogRequest::Kind::pick_folder) {
        for (const FileFilter& filter : request.filters) {
            // A filter "ROMs" with the patterns "*.z64" and "*.n64" becomes "--file-filter=ROMs |
            // *.z64 *.n64". Each filter is an option of its own.
            command.push_back("--file-filter=" + filter.name + " | " + joined_patterns(filter));
        }
    }
    return command;
}

std::vector<std::string> kdialog_command(std::string program, const FileDialogRequest& request) {
    const char* home = std::getenv("HOME");
    // kdialog takes the start folder as a positional argument ahead of the filter, so there has to
    // be one even when HOME is unset or empty.
    std::string start = home != nullptr && *home != '\0' ? home : ".";
    switch (request.kind) {
    case FileDialogRequest::Kind::open_file:
    case FileDialogRequest::Kind::save_file: {
        std::string filters;
        for (const FileFilter& filter : request.filters) {
            if (!filters.empty()) filters += '\n';
            // The order is the reverse of zenity's, patterns before the name: "*.z64 *.n64|ROMs".
            // All filters share one argument, separated by newlines.
            filters += joined_patterns(filter) + "|" + filter.name;
        }
        std::vector<std::string> command{
            std::move(program),
            request.kind == FileDialogRequest::Kind::open_file ? "--getopenfilename" : "--getsavefilename",
            std::move(start)};
        if (!filters.empty()) command.push_back(std::move(filters));
        if (!request.title.empty()) {
            command.push_back("--title");
            command.push_back(request.title);
        }
        return command;
    }
    case FileDialogRequest::Kind::pick_folder:
        break;
    }
    std::vector<std::string> command{std::move(program), "--getexistingdirectory", std::move(start)};
    if (!request.title.empty()) {
        command.push_back("--title");
        command.push_back(request.title);
    }
    return command;
}

} // namespace

std::vector<std::string> file_dialog_command(const FileDialogRequest& request) {
    std::string zenity = find_on_path("zenity");
    if (!zenity.empty()) return zenity_command(std::move(zenity), request);
    std::string kdialog = find_on_path("kdialog");
    if (!kdialog.empty()) return kdialog_command(std::move(kdialog), request);
    return {};
}

FileDialogResult run_file_dialog(const FileDialogRequest& request) {
    // The outcome starts as failed, so the error returns below only fill in the text.
    FileDialogResult result;
    std::vector<std::string> command = file_dialog_command(request);
    if (command.empty()) {
        result.outcome = FileDialogResult::Outcome::no_program;
        return result;
    }
    std::string output;
    int status = run_process_captured(command, output);
    // This is tested first because the value is no exit status of the dialog. The captured output,
    // if there is some, then serves as the error text.
    if (status == process_not_started) {
        result.error = output.empty() ? "the file dialog could not start" : output;
        return result;
    }
    // Both programs exit with 1 when the user cancels, so this is an answer and not an error.
    if (status == 1) {
        result.outcome = FileDialogResult::Outcome::cancelled;
        return result;
    }
    if (status != 0) {
        result.error = "the file dialog failed (exit " + std::to_string(status) + ")";
        return result;
    }
    result.path = chosen_path(output);
    if (result.path.empty()) {
        result.error = "the file dialog gave no file name";
        return result;
    }
    result.outcome = FileDialogResult::Outcome::chosen;
    return result;
}

} // namespace zanth::platform
