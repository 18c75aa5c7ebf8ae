// A zip archive opened for reading, from a file or from a block of memory: its entries in
// directory order, lookup by exact name, and whole-entry reads (stored, deflate, Zstandard).
// Nothing changes after opening, so any number of threads may read entries at once. No call throws.
#pragma once

#include "zip/byte_source.h"
#include "zip/entry.h"
#include "zip/status.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zanth::zip {

class Archive {
public:
    // Null, with the reason in `status`, when the file cannot be opened or holds no usable archive.
    static std::unique_ptr<Archive> open_file(const std::filesystem::path& path, OpenStatus& status) noexcept;
    // Reads `bytes` in place: the caller keeps them alive and unchanged while the archive exists.
    static std::unique_ptr<Archive> open_memory(std::span<const std::uint8_t> bytes,
                                                OpenStatus& status) noexcept;

    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Every entry, folders included, in central-directory order.
    const std::vector<Entry>& entries() const noexcept { return entries_; }
    // The entry whose stored name equals `name` byte for byte (case and folder part included); of
    // several, the first in directory order. Null when there is none. The first call builds the
    // lookup, which readers that list the entries themselves never pay for.
    const Entry* find(std::string_view name) const noexcept;

    // Replaces `out` with the whole contents of `entry` (one of this archive's). An entry declaring
    // more than `max_size` bytes is refused before anything is allocated. `out` is empty on failure.
    ReadStatus read(const Entry& entry, std::vector<std::uint8_t>& out,
                    std::uint64_t max_size) const noexcept;
    // Decodes `entry` into the first uncompressed_size bytes of `destination`; TooLarge when it does
    // not fit, in which case nothing is written.
    ReadStatus read_into(const Entry& entry, std::span<std::uint8_t> destination) const noexcept;

private:
    Archive() = default;
    OpenStatus index();

    ByteSource source_;
    ReadBuffer directory_bytes_; // read from a file: the entries' names point into them
    std::vector<Entry> entries_;
    mutable std::once_flag by_name_built_;
    mutable std::unordered_map<std::string_view, std::size_t> by_name_;
};

} // namespace zanth::zip
