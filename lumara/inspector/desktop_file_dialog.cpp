/*
 * Both dialogs pass the caller's filters on to FileDialogs and return the path it gives back,
 * unchanged.
 */
#include "lumara/inspector/desktop_file_dialog.h"

#include "lumara/app/file_dialogs.h"

namespace Lumara {

std::filesystem::path DesktopFileDialog::openFile(std::span<const Filter> filters) {
    return FileDialogs::openFile(filters);
}

std::filesystem::path DesktopFileDialog::saveFile(std::span<const Filter> filters) {
    return FileDialogs::saveFile(filters);
}

} // namespace Lumara
