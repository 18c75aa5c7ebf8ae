/*
 * Offers the ROM picker and tells whether it can run. Both functions build the same request, so
 * availability is tested with the very title and filter that the dialog later uses.
 */
#include "firstrun/file_dialog.h"

#include "platform/file_dialog.h"

namespace zanth::ui {

namespace {

platform::FileDialogRequest rom_request() {
    platform::FileDialogRequest request;
    request.title = "Choose your Orlavel ROM";
    request.filters = {{"N64 ROM", {"*.z64", "*.n64", "*.v64"}}};
    return request;
}

} // namespace

bool rom_dialog_available() {
    return !platform::file_dialog_command(rom_request()).empty();
}

bool pick_rom_file(std::string& chosen, std::string& error) {
    // Cleared first, because a cancel is told from a failure only by the error being empty.
    error.clear();
    platform::FileDialogResult result = platform::run_file_dialog(rom_request());
    switch (result.outcome) {
    case platform::FileDialogResult::Outcome::chosen:
        chosen = std::move(result.path);
        return true;
    case platform::FileDialogResult::Outcome::cancelled:
        return false;
    case platform::FileDialogResult::Outcome::no_program:
        error = "no file dialog program (zenity or kdialog) is installed; you can also start the app with "
                "--rom FILE";
        return false;
    // Leaves the switch so that the dialog's own error text is passed on below.
    case platform::FileDialogResult::Outcome::failed:
        break;
    }
    error = std::move(result.error);
    return false;
}

} // namespace zanth::ui
