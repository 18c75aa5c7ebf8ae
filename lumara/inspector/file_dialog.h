// The open and save dialogs the inspector asks for files. The application supplies the dialogs; an
// editor without one keeps its file buttons disabled.
#pragma once

#include "platform/file_dialog.h"

#include <filesystem>
#include <span>

namespace Lumara {

class FileDialog {
public:
    using Filter = zanth::platform::FileFilter;

    virtual ~FileDialog() = default;
    // The chosen path; empty when the person cancelled.
    virtual std::filesystem::path openFile(std::span<const Filter> filters) = 0;
    virtual std::filesystem::path saveFile(std::span<const Filter> filters) = 0;
};

} // namespace Lumara
