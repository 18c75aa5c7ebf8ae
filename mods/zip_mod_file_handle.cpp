#include "mods/zip_mod_file_handle.h"

#include "mods/package_file_limit.h"

namespace vexil::mods {

namespace {

ModOpenError open_error(zanth::zip::OpenStatus status) {
    switch (status) {
    case zanth::zip::OpenStatus::Ok:
        return ModOpenError::Good;
    case zanth::zip::OpenStatus::FileError:
        return ModOpenError::FileError;
    case zanth::zip::OpenStatus::InvalidZip:
        break;
    }
    return ModOpenError::InvalidZip;
}

} // namespace

ZipModFileHandle::ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error) {
    zanth::zip::OpenStatus status = zanth::zip::OpenStatus::InvalidZip;
    archive_ = zanth::zip::Archive::open_file(path, status);
    error = open_error(status);
}

ZipModFileHandle::ZipModFileHandle(std::span<const std::uint8_t> contents, ModOpenError& error) {
    zanth::zip::OpenStatus status = zanth::zip::OpenStatus::InvalidZip;
    archive_ = zanth::zip::Archive::open_memory(contents, status);
    error = open_error(status);
}

std::vector<std::uint8_t> ZipModFileHandle::read_file(const std::string& filepath, bool& exists) const {
    std::vector<std::uint8_t> contents;
    const zanth::zip::Entry* entry = archive_ ? archive_->find(filepath) : nullptr;
    // The declared size is never trusted: the reader refuses more than the limit before allocating,
    // and data that decodes to another length or CRC-32 as damaged.
    exists = entry != nullptr &&
             archive_->read(*entry, contents, package_file_limit(filepath)) == zanth::zip::ReadStatus::Ok;
    return contents;
}

bool ZipModFileHandle::file_exists(const std::string& filepath) const {
    return archive_ && archive_->find(filepath) != nullptr;
}

} // namespace vexil::mods
