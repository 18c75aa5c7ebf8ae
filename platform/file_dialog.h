// The desktop's own file and folder dialogs: zenity, else kdialog, started by argument vector.
#pragma once

#include <string>
#include <vector>

namespace zanth::platform {

// One entry of a dialog's file-type list: a name shown to the user and its patterns ("*.z64").
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

struct FileDialogRequest {
    enum class Kind { open_file, save_file, pick_folder };
    Kind kind = Kind::open_file;
    std::string title;
    std::vector<FileFilter> filters;
};

struct FileDialogResult {
    enum class Outcome { chosen, cancelled, failed, no_program };
    Outcome outcome = Outcome::failed;
    std::string path;  // with `chosen`: the chosen file or folder (UTF-8)
    std::string error; // with `failed`: why
};

// The dialog program's argument vector, the program found on PATH; empty when neither is installed.
std::vector<std::string> file_dialog_command(const FileDialogRequest& request);

// Shows the dialog and waits for it.
FileDialogResult run_file_dialog(const FileDialogRequest& request);

} // namespace zanth::platform
