#include "mods/zip_mod_file_handle.h"

#include "mods/package_file_limit.h"

namespace vexil::mods {

namespace {

ModOpenError open_error(zanth::zip::OpenStatus status, const std::string& duplicate_name,
                        std::string* error_param) {
    switch (status) {
    case zanth::zip::OpenStatus::Ok:
        return ModOpenError::Good;
    case zanth::zip::OpenStatus::FileError:
        return ModOpenError::FileError;
    case zanth::zip::OpenStatus::DuplicateName:
        // Which of the two the mod means cannot be told, so neither is read.
        if (error_param != nullptr) *error_param = "two entries are named \"" + duplicate_name + "\"";
        break;
    case zanth::zip::OpenStatus::InvalidZip:
        break;
    }
    return ModOpenError::InvalidZip;
}

PackageFileRead read_outcome(zanth::zip::ReadStatus status) {
    switch (status) {
    case zanth::zip::ReadStatus::Ok:
        return PackageFileRead::Ok;
    case zanth::zip::ReadStatus::Unsupported:
        return PackageFileRead::Unsupported;
    case zanth::zip::ReadStatus::TooLarge:
        return PackageFileRead::TooLarge;
    case zanth::zip::ReadStatus::Corrupt:
        return PackageFileRead::Damaged;
    case zanth::zip::ReadStatus::ReadFailed:
    case zanth::zip::ReadStatus::OutOfMemory:
        break;
    }
    return PackageFileRead::Unreadable;
}

} // namespace

ZipModFileHandle::ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error,
                                   std::string* error_param) {
    zanth::zip::OpenStatus status = zanth::zip::OpenStatus::InvalidZip;
    std::string duplicate_name;
    archive_ = zanth::zip::Archive::open_file(path, status, &duplicate_name);
    error = open_error(status, duplicate_name, error_param);
}

ZipModFileHandle::ZipModFileHandle(std::span<const std::uint8_t> contents, ModOpenError& error,
                                   std::string* error_param) {
    zanth::zip::OpenStatus status = zanth::zip::OpenStatus::InvalidZip;
    std::string duplicate_name;
    archive_ = zanth::zip::Archive::open_memory(contents, status, &duplicate_name);
    error = open_error(status, duplicate_name, error_param);
}

std::vector<std::uint8_t> ZipModFileHandle::read_file(const std::string& filepath,
                                                      PackageFileRead& outcome) const {
    std::vector<std::uint8_t> contents;
    const zanth::zip::Entry* entry = archive_ ? archive_->find(filepath) : nullptr;
    // The declared size is never trusted: the reader refuses more than the limit before allocating,
    // and data that decodes to another length or CRC-32 as damaged.
    outcome = entry == nullptr ? PackageFileRead::Missing
                               : read_outcome(archive_->read(*entry, contents, package_file_limit(filepath)));
    return contents;
}

bool ZipModFileHandle::file_exists(const std::string& filepath) const {
    return archive_ && archive_->find(filepath) != nullptr;
}

} // namespace vexil::mods
