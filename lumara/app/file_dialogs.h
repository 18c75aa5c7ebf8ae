// The developer windows' file and folder dialogs, with the flag that keeps window input away from
// those windows while a dialog is open.
#pragma once

#include "platform/file_dialog.h"

#include <filesystem>
#include <vector>

namespace Lumara {

using FileFilter = zanth::platform::FileFilter;

namespace FileDialog {

// Each shows the dialog and waits; an empty path means cancelled or failed.
std::filesystem::path pickFolder();
std::filesystem::path openFile(const std::vector<FileFilter>& filters);
std::filesystem::path saveFile(const std::vector<FileFilter>& filters);

// True while one of the dialogs is shown; read on the window's thread.
bool isOpen();

} // namespace FileDialog

} // namespace Lumara
