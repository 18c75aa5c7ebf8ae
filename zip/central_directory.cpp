#include "zip/central_directory.h"

#include "zip/little_endian.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <optional>

namespace zanth::zip {

namespace {

constexpr std::uint32_t end_signature = 0x06054B50;
constexpr std::uint32_t end64_signature = 0x06064B50;
constexpr std::uint32_t locator64_signature = 0x07064B50;
constexpr std::uint32_t central_signature = 0x02014B50;
constexpr std::size_t end_size = 22;
constexpr std::size_t end64_size = 56;
constexpr std::size_t locator64_size = 20;
constexpr std::size_t central_size = 46;
constexpr std::size_t max_comment = 0xFFFF;
constexpr std::uint16_t zip64_extra_id = 0x0001;
constexpr std::uint16_t max16 = 0xFFFF;
constexpr std::uint32_t max32 = 0xFFFF'FFFF;

struct Directory {
    std::uint64_t count = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::uint64_t end = 0; // where the first end record starts: the directory lies before it
};

// The archive's last bytes, where the end record lies.
struct Tail {
    const std::uint8_t* bytes = nullptr;
    std::uint64_t start = 0; // offset of bytes[0] in the archive
    std::size_t size = 0;
};

// The last end record in the archive's tail whose comment fits in the bytes after it. The tail is a
// view of a memory source, or read into `scratch`.
std::optional<std::uint64_t> find_end_record(const ByteSource& source, ReadBuffer& scratch, Tail& tail) {
    if (source.size() < end_size) {
        return std::nullopt;
    }
    // Most archives end with an end record without a comment: the last record there is, found
    // without reading the whole tail a comment could take.
    tail.size = end_size;
    tail.start = source.size() - end_size;
    tail.bytes = source.view(tail.start, tail.size, scratch);
    if (tail.bytes != nullptr && le32(tail.bytes) == end_signature && le16(tail.bytes + 20) == 0) {
        return tail.start;
    }
    tail.size = static_cast<std::size_t>(std::min<std::uint64_t>(source.size(), end_size + max_comment));
    tail.start = source.size() - tail.size;
    tail.bytes = source.view(tail.start, tail.size, scratch);
    if (tail.bytes == nullptr) {
        return std::nullopt;
    }
    for (std::size_t at = tail.size - end_size + 1; at-- > 0;) {
        if (le32(tail.bytes + at) == end_signature && at + end_size + le16(tail.bytes + at + 20) <= tail.size) {
            return tail.start + at;
        }
    }
    return std::nullopt;
}

// Fills `directory` from the Zip64 end record the locator before `end_at` points to. Nothing when
// there is no locator; false when there is one whose record is unusable.
std::optional<bool> read_end64(const ByteSource& source, std::uint64_t end_at, Directory& directory) {
    std::uint8_t locator[locator64_size];
    if (end_at < locator64_size || !source.read(end_at - locator64_size, locator, sizeof locator) ||
        le32(locator) != locator64_signature) {
        return std::nullopt;
    }
    const std::uint64_t record_at = le64(locator + 8);
    std::uint8_t record[end64_size];
    if (le32(locator + 4) != 0 || record_at > end_at - locator64_size ||
        !source.read(record_at, record, sizeof record) || le32(record) != end64_signature) {
        return false;
    }
    const std::uint64_t on_this_disk = le64(record + 24);
    directory.count = le64(record + 32);
    directory.size = le64(record + 40);
    directory.offset = le64(record + 48);
    directory.end = record_at;
    return le32(record + 16) == 0 && le32(record + 20) == 0 && on_this_disk == directory.count;
}

std::optional<Directory> find_directory(const ByteSource& source) {
    ReadBuffer scratch;
    Tail tail;
    const std::optional<std::uint64_t> end_at = find_end_record(source, scratch, tail);
    if (!end_at) {
        return std::nullopt;
    }
    const std::uint8_t* end = tail.bytes + (*end_at - tail.start);
    const std::uint16_t disk = le16(end + 4);
    const std::uint16_t directory_disk = le16(end + 6);
    const std::uint16_t on_this_disk = le16(end + 8);
    Directory directory{le16(end + 10), le32(end + 12), le32(end + 16), *end_at};
    const bool needs_zip64 = disk == max16 || directory_disk == max16 || on_this_disk == max16 ||
                             directory.count == max16 || directory.size == max32 || directory.offset == max32;
    Directory zip64;
    const std::optional<bool> zip64_read = read_end64(source, *end_at, zip64);
    if (zip64_read.value_or(false)) {
        directory = zip64;
    } else if (needs_zip64 || zip64_read.has_value()) {
        return std::nullopt;
    } else if (disk != 0 || directory_disk != 0 || on_this_disk != directory.count) {
        return std::nullopt; // split over several disks
    }
    if (directory.offset > directory.end || directory.size > directory.end - directory.offset ||
        directory.count > directory.size / central_size) {
        return std::nullopt;
    }
    return directory;
}

// Replaces the 32-bit fields that hold their all-ones marker with the values of the Zip64 extra
// field, in the order the format lays them out. False when a needed value is missing.
bool apply_zip64_extra(const std::uint8_t* extra, std::size_t length, Entry& entry, bool disk_marked) {
    const bool need_size = entry.uncompressed_size == max32;
    const bool need_packed = entry.compressed_size == max32;
    const bool need_offset = entry.local_header_offset == max32;
    if (!need_size && !need_packed && !need_offset && !disk_marked) {
        return true;
    }
    for (std::size_t at = 0; at + 4 <= length;) {
        const std::uint16_t id = le16(extra + at);
        const std::size_t size = le16(extra + at + 2);
        const std::uint8_t* field = extra + at + 4;
        at += 4 + size;
        if (at > length) {
            return false;
        }
        if (id != zip64_extra_id) {
            continue;
        }
        std::size_t used = 0;
        for (auto [needed, value] :
             {std::pair{need_size, &entry.uncompressed_size}, std::pair{need_packed, &entry.compressed_size},
              std::pair{need_offset, &entry.local_header_offset}}) {
            if (!needed) {
                continue;
            }
            if (used + 8 > size) {
                return false;
            }
            *value = le64(field + used);
            used += 8;
        }
        // A disk number beyond 16 bits would name another disk, which a single file is not.
        return !disk_marked || (used + 4 <= size && le32(field + used) == 0);
    }
    return false;
}

bool read_entries(const std::uint8_t* records, const Directory& directory, std::uint64_t archive_size,
                  std::vector<Entry>& entries) {
    entries.clear();
    entries.reserve(directory.count);
    std::size_t at = 0;
    for (std::uint64_t index = 0; index < directory.count; ++index) {
        if (directory.size - at < central_size || le32(records + at) != central_signature) {
            return false;
        }
        const std::uint8_t* record = records + at;
        const std::size_t name_length = le16(record + 28);
        const std::size_t extra_length = le16(record + 30);
        const std::size_t comment_length = le16(record + 32);
        const std::size_t record_size = central_size + name_length + extra_length + comment_length;
        if (directory.size - at < record_size) {
            return false;
        }
        Entry& entry = entries.emplace_back();
        entry.flags = le16(record + 8);
        entry.method = le16(record + 10);
        entry.crc32 = le32(record + 16);
        entry.compressed_size = le32(record + 20);
        entry.uncompressed_size = le32(record + 24);
        entry.external_attributes = le32(record + 38);
        entry.local_header_offset = le32(record + 42);
        const std::uint16_t disk = le16(record + 34);
        entry.name = std::string_view(reinterpret_cast<const char*>(record + central_size), name_length);
        if ((disk != 0 && disk != max16) ||
            !apply_zip64_extra(record + central_size + name_length, extra_length, entry, disk == max16)) {
            return false;
        }
        const std::uint64_t header_at = entry.local_header_offset;
        if (header_at > archive_size || archive_size - header_at < local_header_size ||
            entry.compressed_size > archive_size - header_at - local_header_size) {
            return false;
        }
        at += record_size;
    }
    return true;
}

} // namespace

bool read_central_directory(const ByteSource& source, std::vector<Entry>& entries,
                            ReadBuffer& directory_bytes) {
    try {
        const std::optional<Directory> directory = find_directory(source);
        if (!directory) {
            return false;
        }
        const std::uint8_t* records = source.view(directory->offset, directory->size, directory_bytes);
        return records != nullptr && read_entries(records, *directory, source.size(), entries);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace zanth::zip
