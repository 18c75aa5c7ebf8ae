/*
 * Serves the files of a mod package out of a zip archive, opened from a path or over a block of
 * memory. Both constructors store the archive and translate its opening status into the mod
 * system's own error. Lookups and reads then go through that one pointer, and a null pointer
 * behaves as a package without files. Each read passes along the size limit for the requested
 * name.
 */
#include "mods/zip_mod_file_handle.h"

#include "mods/package_file_limit.h"
#include "platform/utf8.h"

#include <cstdio>

namespace vexil::mods {

namespace {

// A status other than Ok and FileError reaches the last return, so an unexpected value cannot pass
// as Good.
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

// A package updated by appending holds a name twice; the lookup takes the first, which may be the
// older file, so the player is told which.
void report_repeated(const zanth::zip::Entry& repeated, const std::string& shown_archive) {
    std::fprintf(stderr, "[zanth] mods: %s: two zip entries are named \"%s\"; the first is read\n",
                 shown_archive.c_str(), zanth::platform::escaped_text(repeated.name).c_str());
}

// ReadFailed and OutOfMemory share Unreadable, which keeps them apart from Damaged, the outcome
// that blames the entry's data.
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

ZipModFileHandle::ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error) {
    // Starts as a failure, so Good is reported only if the open sets Ok.
    zanth::zip::OpenStatus status = zanth::zip::OpenStatus::InvalidZip;
    archive_ = zanth::zip::Archive::open_file(path, status);
    error = open_error(status);
    if (archive_ && archive_->first_repeated()) {
        report_repeated(*archive_->first_repeated(), zanth::platform::escaped_path(path));
    }
}

ZipModFileHandle::ZipModFileHandle(std::span<const std::uint8_t> contents, ModOpenError& error) {
    zanth::zip::OpenStatus status = zanth::zip::OpenStatus::InvalidZip;
    archive_ = zanth::zip::Archive::open_memory(contents, status);
    error = open_error(status);
    if (archive_ && archive_->first_repeated()) {
        report_repeated(*archive_->first_repeated(), "a mod zip held in memory");
    }
}

// Callers must go by `outcome`, not by whether the result is empty: a missing file and a file of
// zero length both give an empty vector.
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

// Looks at the name only; a file found here can still fail to read, for example when its
// compression is unsupported.
bool ZipModFileHandle::file_exists(const std::string& filepath) const {
    return archive_ && archive_->find(filepath) != nullptr;
}

} // namespace vexil::mods
