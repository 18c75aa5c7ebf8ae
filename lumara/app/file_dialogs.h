// The desktop's file and folder dialogs for the developer windows, with the flag that keeps window
// input away from those windows while a dialog is open.
#pragma once

#include "platform/file_dialog.h"

#include <filesystem>
#include <span>

namespace Lumara {

using FileFilter = zanth::platform::FileFilter;

namespace FileDialogs {

// Each shows the dialog and waits; an empty path means cancelled or failed.
std::filesystem::path pickFolder();
std::filesystem::path openFile(std::span<const FileFilter> filters);
std::filesystem::path saveFile(std::span<const FileFilter> filters);

// True while one of the dialogs is shown; read on the window's thread.
bool isOpen();

} // namespace FileDialogs

} // namespace Lumara
