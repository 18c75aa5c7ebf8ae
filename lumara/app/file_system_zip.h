// A file system over one zip archive, read by position (never through a shared cursor, so that any
// number of threads load entries at once), optionally seen from a folder inside it. Entries are
// decoded on demand (stored, deflate, Zstandard) to their recorded size, their CRC-32 unchecked; of a
// name given twice the last entry counts; names that would leave the archive's folder ("..", absolute
// names) are never listed.
#pragma once

#include "lumara/app/file_system.h"
#include "zip/archive.h"

#include <deque>
#include <filesystem>
#include <string_view>
#include <vector>

namespace Lumara {

class FileSystemZip : public FileSystem {
public:
    // The largest entry listed; a larger declared size is left out with a message.
    static constexpr uint64_t MaxEntrySize = uint64_t(2) << 30;

    // Null when the archive cannot be opened or read. With a base folder "B", only entries under
    // "B/" are seen, without that prefix.
    static std::unique_ptr<FileSystemZip> create(const std::filesystem::path& archivePath,
                                                 const std::string& baseFolder);

    FileSystemIterator begin() override;
    FileSystemIterator end() override;
    // An entry that does not decode to its recorded size is Damaged.
    FileRead readWhole(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes) override;
    // The CRC-32 is not checked: it covers the whole entry.
    FileRead readStart(const std::string& path, size_t count, std::vector<uint8_t>& bytes) override;
    bool load(const std::string& path, uint8_t* destination, uint64_t capacity) override;
    uint64_t getSize(const std::string& path) override;
    bool exists(const std::string& path) override;
    std::string makeCanonical(const std::string& path) override;

private:
    struct Listed {
        std::string_view path; // into the archive's names, or into renamed_
        const zanth::zip::Entry* entry;
        uint64_t hash; // scanZipPath's
    };
    class Iterator;

    FileSystemZip() = default;
    bool open(const std::filesystem::path& archivePath, const std::string& baseFolder);
    // Enters every listed path in the lookup; of a path listed twice, the first place keeps the last
    // entry and the later places leave the listing.
    void index();
    // Enters listed_[position]; false when an earlier position has the same path, which then takes
    // this one's entry.
    bool insert(uint32_t position);
    const zanth::zip::Entry* find(std::string_view path) const;

    std::unique_ptr<zanth::zip::Archive> archive_;
    // Packs hold tens of thousands of entries and are opened while the game runs: the listing points
    // into the archive's own names, and the lookup is one open-addressed table of positions in it, so
    // that opening costs no allocation per entry; the table is filled after the listing, each place
    // fetched ahead of its turn, so that its cache misses overlap.
    std::vector<Listed> listed_;
    // The path hash's upper 32 bits over the position in listed_ + 1; 0 is free; a power of two long.
    std::vector<uint64_t> slots_;
    std::deque<std::string> renamed_; // paths written with backslashes, with forward slashes
    FileSystemIterator end_;
};

} // namespace Lumara
