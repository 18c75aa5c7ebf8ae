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
    const std::uint64_t limit = package_file_limit(filepath);
    if (stays_inside(filepath) && zanth::platform::read_regular_file(folder_ / filepath, limit, contents)) {
        outcome = PackageFileRead::Ok;
    } else if (!file_exists(filepath)) {
        // Folders, dangling links and link loops are no files.
        outcome = PackageFileRead::Missing;
    } else {
        // FIFOs, devices and files that cannot be opened are there but do not read.
        std::error_code failure;
        const bool regular = std::filesystem::is_regular_file(folder_ / filepath, failure);
        const std::uintmax_t size = regular ? std::filesystem::file_size(folder_ / filepath, failure) : 0;
        outcome =
            regular && !failure && size > limit ? PackageFileRead::TooLarge : PackageFileRead::Unreadable;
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
