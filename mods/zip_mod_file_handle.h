// A mod package that is a zip archive, in a file or in a block of memory. Entry names match
// byte for byte (letter case and folder part included); stored, deflate and Zstandard entries
// are read, others exist but do not read.
#pragma once

#include "mods/mod_errors.h"
#include "mods/mod_file_handle.h"
#include "zip/archive.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace vexil::mods {

class ZipModFileHandle final : public ModFileHandle {
public:
    // FileError when the file cannot be opened (or is no regular file), InvalidZip when it holds no
    // usable archive. A handle that reported anything but Good is only fit to be destroyed. Where two
    // entries have one name, the first is read, and one line on standard error names the archive and
    // the name.
    ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error);
    // Reads `contents` in place: its owner keeps it alive and unchanged while the handle exists.
    ZipModFileHandle(std::span<const std::uint8_t> contents, ModOpenError& error);

    using ModFileHandle::read_file;
    std::vector<std::uint8_t> read_file(const std::string& filepath, PackageFileRead& outcome) const override;
    bool file_exists(const std::string& filepath) const override;

private:
    std::unique_ptr<zanth::zip::Archive> archive_;
};

} // namespace vexil::mods
