#include "zip/archive.h"

#include "zip/central_directory.h"
#include "zip/entry_data.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <random>

namespace zanth::zip {

namespace {

constexpr std::uint64_t tag_mask = ~std::uint64_t{0xFFFFFFFF};

__extension__ typedef unsigned __int128 Product;

// The 128-bit product of the two folded to 64 bits: every bit of either reaches both ends.
std::uint64_t fold(std::uint64_t a, std::uint64_t b) noexcept {
    const Product product = static_cast<Product>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Drawn once per process, so that no one can choose names in advance that all fall on one chain of
// slots and make opening an archive take quadratic time.
struct HashKeys {
    std::uint64_t first;
    std::uint64_t second;
};

const HashKeys& hash_keys() noexcept {
    static const HashKeys keys = [] {
        const auto draw = [](std::random_device& device) { return std::uint64_t{device()} << 32 | device(); };
        try {
            std::random_device device;
            return HashKeys{draw(device) | 1, draw(device) | 1};
        } catch (const std::exception&) {
            // No source of randomness: where the program was loaded still differs from run to run.
            const auto place = reinterpret_cast<std::uintptr_t>(&hash_keys);
            return HashKeys{fold(place, 0x9E3779B97F4A7C15) | 1, fold(place, 0xC2B2AE3D27D4EB4F) | 1};
        }
    }();
    return keys;
}

// Sixteen bytes at a time, the last ones read again from the end, inline: opening a pack of many
// thousand entries hashes every name once. Both ends of the result are used, the low bits for the
// slot and the high ones for the tag.
std::uint64_t name_hash(std::string_view name) noexcept {
    const HashKeys& keys = hash_keys();
    const char* bytes = name.data();
    const std::size_t size = name.size();
    std::uint64_t hash = keys.first ^ size;
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    if (size > 16) {
        for (std::size_t at = 0; at + 16 < size; at += 16) {
            std::memcpy(&first, bytes + at, 8);
            std::memcpy(&second, bytes + at + 8, 8);
            hash = fold(first ^ keys.second, second ^ hash);
        }
        std::memcpy(&first, bytes + size - 16, 8);
        std::memcpy(&second, bytes + size - 8, 8);
    } else if (size >= 8) {
        std::memcpy(&first, bytes, 8);
        std::memcpy(&second, bytes + size - 8, 8);
    } else if (size >= 4) {
        std::uint32_t head = 0;
        std::uint32_t tail = 0;
        std::memcpy(&head, bytes, 4);
        std::memcpy(&tail, bytes + size - 4, 4);
        first = head;
        second = tail;
    } else if (size > 0) {
        first = std::uint64_t{static_cast<unsigned char>(bytes[0])} |
                std::uint64_t{static_cast<unsigned char>(bytes[size / 2])} << 8 |
                std::uint64_t{static_cast<unsigned char>(bytes[size - 1])} << 16;
    }
    hash = fold(first ^ keys.second, second ^ hash);
    return fold(hash ^ keys.first, size ^ keys.second);
}

} // namespace

std::unique_ptr<Archive> Archive::open_file(const std::filesystem::path& path, OpenStatus& status,
                                            const ArchiveOptions& options) noexcept {
    std::unique_ptr<Archive> archive(new (std::nothrow) Archive(options));
    status = archive ? archive->source_.open_file(path) : OpenStatus::InvalidZip;
    if (status == OpenStatus::Ok) {
        status = archive->index();
    }
    return status == OpenStatus::Ok ? std::move(archive) : nullptr;
}

std::unique_ptr<Archive> Archive::open_memory(std::span<const std::uint8_t> bytes, OpenStatus& status,
                                              const ArchiveOptions& options) noexcept {
    std::unique_ptr<Archive> archive(new (std::nothrow) Archive(options));
    if (archive) {
        archive->source_.open_memory(bytes);
    }
    status = archive ? archive->index() : OpenStatus::InvalidZip;
    return status == OpenStatus::Ok ? std::move(archive) : nullptr;
}

OpenStatus Archive::index() {
    if (!read_central_directory(source_, entries_, directory_bytes_)) {
        return OpenStatus::InvalidZip;
    }
    return build_lookup();
}

OpenStatus Archive::build_lookup() {
    // Positions + 1 must fit the slots' lower 32 bits.
    if (entries_.size() >= 0xFFFFFFFF) {
        return OpenStatus::InvalidZip;
    }
    std::size_t slot_count = 16;
    // At most two thirds full: the tags keep the probes of a fuller table cheap.
    while (slot_count < entries_.size() + entries_.size() / 2) slot_count *= 2;
    try {
        slots_.assign(slot_count, 0);
    } catch (const std::bad_alloc&) {
        return OpenStatus::InvalidZip;
    }
    const std::size_t mask = slot_count - 1;
    // The hashes run a few entries ahead of the insertions, each slot fetched when its hash is made,
    // so that the table's cache misses overlap.
    constexpr std::size_t ahead = 8;
    std::uint64_t hashes[ahead] = {};
    const std::size_t count = entries_.size();
    for (std::size_t position = 0; position < std::min(ahead, count); ++position) {
        hashes[position] = name_hash(entries_[position].name);
    }
    for (std::size_t position = 0; position < count; ++position) {
        const std::uint64_t hash = hashes[position % ahead];
        if (position + ahead < count) {
            const std::uint64_t later = name_hash(entries_[position + ahead].name);
            hashes[position % ahead] = later;
            __builtin_prefetch(&slots_[later & mask], 1);
        }
        const std::string_view name = entries_[position].name;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::uint64_t taken = slots_[slot];
            if (taken == 0) {
                slots_[slot] = (hash & tag_mask) | (position + 1);
                break;
            }
            if ((taken & tag_mask) == (hash & tag_mask) && entries_[(taken & 0xFFFFFFFF) - 1].name == name) {
                // The name keeps its one slot, so that a name repeated many times lengthens no chain.
                if (first_repeated_ == nullptr) first_repeated_ = &entries_[position];
                if (options_.repeated == ArchiveOptions::Repeated::Last) {
                    slots_[slot] = (hash & tag_mask) | (position + 1);
                }
                break;
            }
        }
    }
    return OpenStatus::Ok;
}

const Entry* Archive::find(std::string_view name) const noexcept {
    const std::uint64_t hash = name_hash(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint64_t taken = slots_[slot];
        if ((taken & tag_mask) != (hash & tag_mask)) continue;
        const Entry& entry = entries_[(taken & 0xFFFFFFFF) - 1];
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

ReadStatus Archive::read(const Entry& entry, std::vector<std::uint8_t>& out,
                         std::uint64_t max_size) const noexcept {
    out.clear();
    if (!entry.is_readable()) {
        return ReadStatus::Unsupported;
    }
    if (entry.uncompressed_size > max_size || entry.uncompressed_size > out.max_size()) {
        return ReadStatus::TooLarge;
    }
    try {
        out.resize(static_cast<std::size_t>(entry.uncompressed_size));
    } catch (const std::bad_alloc&) {
        return ReadStatus::OutOfMemory;
    }
    const ReadStatus status = decode_entry(source_, entry, out.data(), options_.check_crc32);
    if (status != ReadStatus::Ok) {
        out.clear();
        out.shrink_to_fit();
    }
    return status;
}

ReadStatus Archive::read_into(const Entry& entry, std::span<std::uint8_t> destination) const noexcept {
    if (entry.uncompressed_size > destination.size()) {
        return ReadStatus::TooLarge;
    }
    return decode_entry(source_, entry, destination.data(), options_.check_crc32);
}

ReadStatus Archive::read_start(const Entry& entry, std::vector<std::uint8_t>& out,
                               std::size_t count) const noexcept {
    out.clear();
    try {
        out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(count, entry.uncompressed_size)));
    } catch (const std::bad_alloc&) {
        return ReadStatus::OutOfMemory;
    }
    const ReadStatus status = decode_entry_start(source_, entry, out.data(), out.size());
    if (status != ReadStatus::Ok) {
        out.clear();
    }
    return status;
}

} // namespace zanth::zip
