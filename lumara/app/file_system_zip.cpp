#include "lumara/app/file_system_zip.h"

#include "lumara/app/relative_path.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>

namespace Lumara {

class FileSystemZip::Iterator : public FileSystemIteratorImplementation {
public:
    explicit Iterator(Index::const_iterator position) : position_(position) {}
    const std::string& path() const override { return position_->first; }
    void advance() override { ++position_; }
    bool equals(const FileSystemIteratorImplementation& other) const override {
        return position_ == static_cast<const Iterator&>(other).position_;
    }

private:
    Index::const_iterator position_;
};

std::unique_ptr<FileSystemZip> FileSystemZip::create(const std::filesystem::path& archivePath,
                                                     const std::string& baseFolder) {
    std::unique_ptr<FileSystemZip> fileSystem(new FileSystemZip);
    if (!fileSystem->open(archivePath, baseFolder)) {
        return nullptr;
    }
    return fileSystem;
}

bool FileSystemZip::open(const std::filesystem::path& archivePath, const std::string& baseFolder) {
    if (!mapped_.open(archivePath)) {
        return false;
    }
    zanth::zip::OpenStatus status = zanth::zip::OpenStatus::InvalidZip;
    archive_ =
        zanth::zip::Archive::open_memory({mapped_.data(), static_cast<std::size_t>(mapped_.size())}, status);
    if (!archive_) {
        std::fprintf(stderr, "%s is not a zip archive that can be read.\n",
                     zanth::platform::printable_utf8(archivePath.native()).c_str());
        return false;
    }
    const std::string prefix = baseFolder.empty() ? std::string() : baseFolder + "/";
    for (const zanth::zip::Entry& entry : archive_->entries()) {
        if (entry.is_directory() || !entry.is_readable()) {
            continue;
        }
        std::string name = entry.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        if (!name.starts_with(prefix)) {
            continue;
        }
        name.erase(0, prefix.size());
        if (!staysInsideFolder(name)) {
            std::fprintf(stderr, "Zip entry \"%s\" is left out: its name leaves the archive's folder.\n",
                         zanth::platform::printable_utf8(entry.name).c_str());
            continue;
        }
        if (entry.uncompressed_size > MaxEntrySize) {
            std::fprintf(stderr, "Zip entry \"%s\" is left out: it declares %llu bytes.\n",
                         zanth::platform::printable_utf8(entry.name).c_str(),
                         static_cast<unsigned long long>(entry.uncompressed_size));
            continue;
        }
        // A name that occurs twice keeps its last entry.
        index_[std::move(name)] = &entry;
    }
    end_ = std::make_shared<Iterator>(index_.cend());
    return true;
}

FileSystemIterator FileSystemZip::begin() {
    return std::make_shared<Iterator>(index_.cbegin());
}

FileSystemIterator FileSystemZip::end() {
    return end_;
}

bool FileSystemZip::load(const std::string& path, uint8_t* destination, uint64_t capacity) {
    const auto found = index_.find(path);
    if (found == index_.end() || capacity < found->second->uncompressed_size) {
        return false;
    }
    return archive_->read_into(*found->second, {destination, static_cast<std::size_t>(capacity)}) ==
           zanth::zip::ReadStatus::Ok;
}

uint64_t FileSystemZip::getSize(const std::string& path) {
    const auto found = index_.find(path);
    return found == index_.end() ? 0 : found->second->uncompressed_size;
}

bool FileSystemZip::exists(const std::string& path) {
    return index_.contains(path);
}

std::string FileSystemZip::makeCanonical(const std::string& path) {
    return path;
}

} // namespace Lumara
