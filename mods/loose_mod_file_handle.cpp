#include "mods/loose_mod_file_handle.h"

#include "mods/package_file_limit.h"
#include "platform/files.h"

#include <string_view>
#include <system_error>
#include <utility>

namespace vexil::mods {

namespace {

// The system asks only for its own names, but a name that could leave the folder is refused
// anyway: an absolute one, a ".." part, or a NUL that would cut the path short.
bool stays_inside(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find('\0') != name.npos) {
        return false;
    }
    while (!name.empty()) {
        const std::size_t end = name.find_first_of("/\\");
        if (name.substr(0, end) == "..") {
            return false;
        }
        name.remove_prefix(end == name.npos ? name.size() : end + 1);
    }
    return true;
}

} // namespace

LooseModFileHandle::LooseModFileHandle(std::filesystem::path folder, ModOpenError& error)
    : folder_(std::move(folder)) {
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(folder_, failure);
    if (failure || status.type() == std::filesystem::file_type::not_found) {
        error = ModOpenError::FileError;
    } else if (!std::filesystem::is_directory(status)) {
        error = ModOpenError::NotAFileOrFolder;
    } else {
        error = ModOpenError::Good;
    }
}

std::vector<std::uint8_t> LooseModFileHandle::read_file(const std::string& filepath,
                                                        PackageFileRead& outcome) const {
    std::vector<std::uint8_t> contents;
    if (!stays_inside(filepath)) {
        outcome = PackageFileRead::Missing;
        return contents;
    }
    std::error_code failure;
    switch (zanth::platform::read_regular_file_explained(folder_ / filepath, package_file_limit(filepath),
                                                          contents, failure)) {
    case zanth::platform::ReadFailure::none:
        outcome = PackageFileRead::Ok;
        break;
    case zanth::platform::ReadFailure::missing:
    case zanth::platform::ReadFailure::folder:
        outcome = PackageFileRead::Missing;
        break;
    case zanth::platform::ReadFailure::too_large:
        outcome = PackageFileRead::TooLarge;
        break;
    case zanth::platform::ReadFailure::not_regular:
        // FIFOs and devices are there but do not read.
        outcome = PackageFileRead::Unreadable;
        break;
    case zanth::platform::ReadFailure::system:
        // A link loop is no file; one that is there but cannot be opened does not read.
        outcome = file_exists(filepath) ? PackageFileRead::Unreadable : PackageFileRead::Missing;
        break;
    }
    return contents;
}

bool LooseModFileHandle::file_exists(const std::string& filepath) const {
    if (!stays_inside(filepath)) {
        return false;
    }
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(folder_ / filepath, failure);
    return !failure && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

} // namespace vexil::mods
