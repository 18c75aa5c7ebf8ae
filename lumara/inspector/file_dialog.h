// The open and save dialogs the inspector asks for files. The application supplies the dialogs; an
// editor without one keeps its file buttons disabled.
#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace Lumara {

class FileDialog {
public:
    struct Filter {
        std::string description; // UTF-8, e.g. "JSON"
        std::string extensions;  // e.g. "json"
    };

    virtual ~FileDialog() = default;
    // The chosen path; empty when the person cancelled.
    virtual std::filesystem::path openFile(std::span<const Filter> filters) = 0;
    virtual std::filesystem::path saveFile(std::span<const Filter> filters) = 0;
};

} // namespace Lumara
