// The file dialog in which the player picks a ROM: the desktop's own dialog program
// (zenity, else kdialog), started by argument vector with the ROM file filter.
#pragma once

#include <string>

namespace zanth::ui {

// True with the chosen file's path (UTF-8). False with an empty `error` when the player
// cancelled, or with the reason when the dialog failed or no dialog program is installed.
bool pick_rom_file(std::string& chosen, std::string& error);

// Whether a dialog program to pick the ROM with is installed.
bool rom_dialog_available();

} // namespace zanth::ui
