/*
 * Serves the files of a zip archive by path. Opening turns the archive's entries into a list of
 * paths and builds a hash table over it; lookups, size queries and reads then go through that
 * table, and iteration walks the list in order. The listed paths are views, either into the
 * archive's own entry names or into renamed copies kept beside the list, so both must stay in
 * place as long as the list is used.
 */
#include "lumara/app/file_system_zip.h"

#include "lumara/app/relative_path.h"
#include "lumara/app/zip_path_scan.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>

namespace Lumara {

namespace {

// How a read of an entry that is there failed, in the file system's terms.
FileRead entryFailure(zanth::zip::ReadStatus status) {
    // These two say nothing about the entry's data; any other status blames the archive. Ok must
    // be handled before the call, as it would come back as Damaged.
    return status == zanth::zip::ReadStatus::ReadFailed || status == zanth::zip::ReadStatus::OutOfMemory
               ? FileRead::Failed
               : FileRead::Damaged;
}

} // namespace

// A position in the list, held by reference, so the file system must outlive its iterators.
// Equality compares positions alone and therefore means something only between iterators of one
// file system.
class FileSystemZip::Iterator : public FileSystemIteratorImplementation {
public:
    Iterator(const std::vector<Listed>& listed, size_t position) : listed_(listed), position_(position) {
        settle();
    }
    const std::string& path() const override { return path_; }
    void advance() override {
        ++position_;
        settle();
    }
    bool equals(const FileSystemIteratorImplementation& other) const override {
        return position_ == static_cast<const Iterator&>(other).position_;
    }

private:
    // The list holds views while path() hands out a std::string, hence the copy. At the end
    // nothing is copied and the last path remains.
    void settle() {
        if (position_ < listed_.size()) path_.assign(listed_[position_].path);
    }

    const std::vector<Listed>& listed_;
    size_t position_;
    std::string path_;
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
    zanth::zip::OpenStatus status = zanth::zip::OpenStatus::InvalidZip;
    // A pack's entries are taken as their sizes say, without a CRC-32 check: a texture with a few
    // wrong bytes still loads. Names given twice are settled by the pack's own lookup below.
    archive_ = zanth::zip::Archive::open_file(archivePath, status, {.check_crc32 = false});
    // No message is printed for this failure, unlike the one below; create() returns null for
    // both.
    if (status == zanth::zip::OpenStatus::FileError) {
        return false;
    }
    const std::string shownArchive = zanth::platform::escaped_path(archivePath);
    if (!archive_) {
        std::fprintf(stderr, "%s is not a zip archive that can be read.\n", shownArchive.c_str());
        return false;
    }
    // The slash keeps a base folder "pack" from also taking in "package/a.png".
    const std::string prefix = baseFolder.empty() ? std::string() : baseFolder + "/";
    const std::vector<zanth::zip::Entry>& entries = archive_->entries();
    listed_.reserve(entries.size());
    for (const zanth::zip::Entry& entry : entries) {
        if (entry.is_directory() || !entry.is_readable()) {
            continue;
        }
        // Most paths are plain and the archive's root is the pack's: their scan's hash is the path's.
        const ZipPathScan scan = scanZipPath(entry.name);
        // Such a name skips the separator and folder checks below, so the scan's "plain" has to
        // rule out both cases. Any other name is hashed again in its final form, since find()
        // hashes the path as it is asked for.
        const bool asStored = scan.plain && prefix.empty();
        std::string_view name = entry.name;
        if (!asStored) {
            if (name.find('\\') != std::string_view::npos) {
                // The copy must outlive this loop because the list keeps a view of it. find()
                // replaces no separators, so these entries are found under "/" only.
                std::string& renamed = renamed_.emplace_back(name);
                std::replace(renamed.begin(), renamed.end(), '\\', '/');
                name = renamed;
            }
            if (!name.starts_with(prefix)) {
                continue;
            }
            name.remove_prefix(prefix.size());
            // Judged after the base folder is cut off: with "pack", the name "pack/../a.png" is
            // tested as "../a.png".
            if (!staysInsideFolder(name)) {
                std::fprintf(stderr,
                             "%s: zip entry \"%s\" is left out: its name leaves the archive's folder.\n",
                             shownArchive.c_str(), zanth::platform::escaped_text(entry.name).c_str());
                continue;
            }
        }
        if (entry.uncompressed_size > MaxEntrySize) {
            std::fprintf(stderr, "%s: zip entry \"%s\" is left out: it declares %llu bytes.\n",
                         shownArchive.c_str(), zanth::platform::escaped_text(entry.name).c_str(),
                         static_cast<unsigned long long>(entry.uncompressed_size));
            continue;
        }
        listed_.push_back({name, &entry, asStored ? scan.hash : scanZipPath(name).hash});
    }
    // Must run before the end iterator is made, since dropping repeated names shortens the list.
    index();
    end_ = std::make_shared<Iterator>(listed_, listed_.size());
    return true;
}

// Builds an open-addressing table whose size is a power of two, so a mask can replace a modulo,
// and at least twice the list's: 8 paths take 16 slots, 9 take 32. At least half the slots stay
// empty, which ends every probe, even for an empty archive.
void FileSystemZip::index() {
    size_t slotCount = 16;
    while (slotCount < listed_.size() * 2) slotCount *= 2;
    slots_.assign(slotCount, 0);
    constexpr size_t ahead = 8;
    bool repeated = false;
    for (size_t position = 0; position < listed_.size(); ++position) {
        // Only a hint to the processor; the result is the same without it.
        if (position + ahead < listed_.size()) {
            __builtin_prefetch(&slots_[listed_[position + ahead].hash & (slotCount - 1)], 1);
        }
        // For the names a, b, a the first place takes over the third entry and the third is marked
        // for removal, so the listing is a, b with the later data for a. Removal shifts positions,
        // which makes the slots stale.
        if (!insert(uint32_t(position))) {
            listed_[position].entry = nullptr;
            repeated = true;
        }
    }
    if (!repeated) return;
    // Rare: the places of the paths listed again leave, and the positions are entered anew.
    std::erase_if(listed_, [](const Listed& listed) { return listed.entry == nullptr; });
    std::fill(slots_.begin(), slots_.end(), 0);
    for (size_t position = 0; position < listed_.size(); ++position) insert(uint32_t(position));
}

// A slot holds the hash's upper 32 bits and, below them, the position plus one, so that 0 can mean
// empty. With 16 slots, hash 0x500000013 at position 0 starts at slot 3 and is stored as
// 0x500000001. Differing tags are passed over without touching the list; equal ones still need the
// text compared.
bool FileSystemZip::insert(uint32_t position) {
    const Listed& added = listed_[position];
    const size_t mask = slots_.size() - 1;
    const uint64_t tag = added.hash & ~uint64_t(0xFFFFFFFF);
    for (size_t slot = added.hash & mask;; slot = (slot + 1) & mask) {
        if (slots_[slot] == 0) {
            slots_[slot] = tag | (position + 1);
            return true;
        }
        if ((slots_[slot] & ~uint64_t(0xFFFFFFFF)) != tag) continue;
        Listed& earlier = listed_[uint32_t(slots_[slot]) - 1];
        if (earlier.path == added.path) {
            // A name that occurs twice keeps its last entry.
            earlier.entry = added.entry;
            return false;
        }
    }
}

// Follows the same probe order as insert(), so the first empty slot proves the path absent. The
// match is byte for byte. Needs index() to have run, as the mask comes from the table's size.
const zanth::zip::Entry* FileSystemZip::find(std::string_view path) const {
    const uint64_t hash = scanZipPath(path).hash;
    const size_t mask = slots_.size() - 1;
    const uint64_t tag = hash & ~uint64_t(0xFFFFFFFF);
    for (size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
        if ((slots_[slot] & ~uint64_t(0xFFFFFFFF)) != tag) continue;
        const Listed& listed = listed_[uint32_t(slots_[slot]) - 1];
        if (listed.path == path) return listed.entry;
    }
    return nullptr;
}

FileSystemIterator FileSystemZip::begin() {
    return std::make_shared<Iterator>(listed_, 0);
}

FileSystemIterator FileSystemZip::end() {
    return end_;
}

FileRead FileSystemZip::readWhole(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const zanth::zip::Entry* entry = find(path);
    if (entry == nullptr) {
        return FileRead::Missing;
    }
    // Checked before the buffer grows to the declared size.
    if (entry->uncompressed_size > maxSize) {
        return FileRead::TooLarge;
    }
    bytes.resize(entry->uncompressed_size);
    const zanth::zip::ReadStatus status = archive_->read_into(*entry, bytes);
    if (status == zanth::zip::ReadStatus::Ok) {
        return FileRead::Ok;
    }
    // A failed read may have filled part of the buffer; the caller gets none of it.
    bytes.clear();
    return entryFailure(status);
}

FileRead FileSystemZip::readStart(const std::string& path, size_t count, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const zanth::zip::Entry* entry = find(path);
    if (entry == nullptr) {
        return FileRead::Missing;
    }
    const zanth::zip::ReadStatus status = archive_->read_start(*entry, bytes, count);
    return status == zanth::zip::ReadStatus::Ok ? FileRead::Ok : entryFailure(status);
}

bool FileSystemZip::load(const std::string& path, uint8_t* destination, uint64_t capacity) {
    const zanth::zip::Entry* entry = find(path);
    // An entry that does not fit is refused, not cut short: 101 bytes into a capacity of 100
    // leaves the destination untouched.
    if (entry == nullptr || capacity < entry->uncompressed_size) {
        return false;
    }
    return archive_->read_into(*entry, {destination, static_cast<std::size_t>(capacity)}) ==
           zanth::zip::ReadStatus::Ok;
}

uint64_t FileSystemZip::getSize(const std::string& path) {
    const zanth::zip::Entry* entry = find(path);
    // 0 stands for an empty file as well as a missing one; exists() tells them apart.
    return entry == nullptr ? 0 : entry->uncompressed_size;
}

bool FileSystemZip::exists(const std::string& path) {
    return find(path) != nullptr;
}

std::string FileSystemZip::makeCanonical(const std::string& path) {
    // Lookups compare plain text, so there is nothing to resolve. A path that names no entry comes
    // back too, so the result does not show that a file is there.
    return path;
}

} // namespace Lumara
