// A mod package that is a plain folder. Names answer as the file system does; only regular files
// are read, each within the limit for its kind.
#pragma once

#include "mods/mod_errors.h"
#include "mods/mod_file_handle.h"

#include <filesystem>

namespace vexil::mods {

class LooseModFileHandle final : public ModFileHandle {
public:
    // FileError when the folder's status cannot be read (links followed), NotAFileOrFolder when the
    // path is no folder.
    LooseModFileHandle(std::filesystem::path folder, ModOpenError& error);

    using ModFileHandle::read_file;
    std::vector<std::uint8_t> read_file(const std::string& filepath, PackageFileRead& outcome) const override;
    // Whether the name is there (links followed) and is no folder.
    bool file_exists(const std::string& filepath) const override;

private:
    std::filesystem::path folder_;
};

} // namespace vexil::mods
