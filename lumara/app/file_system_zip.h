// A file system over one zip archive, mapped into memory once, optionally seen from a folder inside
// it. Entries are decoded on demand (stored, deflate, Zstandard) with their CRC-32 checked; names
// that would leave the archive's folder ("..", absolute names) are never listed.
#pragma once

#include "lumara/app/file_system.h"
#include "platform/mapped_file.h"
#include "zip/archive.h"

#include <filesystem>
#include <unordered_map>

namespace Lumara {

using MappedFile = zanth::platform::MappedFile;

class FileSystemZip : public FileSystem {
public:
    // The largest entry listed; a larger declared size is left out with a message.
    static constexpr uint64_t MaxEntrySize = uint64_t(2) << 30;

    // Null when the archive cannot be mapped or read. With a base folder "B", only entries under
    // "B/" are seen, without that prefix.
    static std::unique_ptr<FileSystemZip> create(const std::filesystem::path& archivePath,
                                                 const std::string& baseFolder);

    FileSystemIterator begin() override;
    FileSystemIterator end() override;
    bool load(const std::string& path, uint8_t* destination, uint64_t capacity) override;
    uint64_t getSize(const std::string& path) override;
    bool exists(const std::string& path) override;
    std::string makeCanonical(const std::string& path) override;

private:
    using Index = std::unordered_map<std::string, const zanth::zip::Entry*>;
    class Iterator;

    FileSystemZip() = default;
    bool open(const std::filesystem::path& archivePath, const std::string& baseFolder);

    MappedFile mapped_;
    std::unique_ptr<zanth::zip::Archive> archive_;
    Index index_;
    FileSystemIterator end_;
};

} // namespace Lumara
