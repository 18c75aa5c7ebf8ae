// A zip archive opened for reading, from a file or from a block of memory: its entries in
// directory order, lookup by exact name, and reads of whole entries or of their first bytes (stored,
// deflate, Zstandard). Where two entries have the same name, the options say which one the lookup
// finds. Nothing changes after opening, so any number of threads may read entries at once. No call
// throws.
#pragma once

#include "zip/archive_options.h"
#include "zip/byte_source.h"
#include "zip/entry.h"
#include "zip/status.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace zanth::zip {

class Archive {
public:
    // Null, with the reason in `status`, when the file cannot be opened or holds no usable archive.
    static std::unique_ptr<Archive> open_file(const std::filesystem::path& path, OpenStatus& status,
                                              const ArchiveOptions& options = {}) noexcept;
    // Reads `bytes` in place: the caller keeps them alive and unchanged while the archive exists.
    static std::unique_ptr<Archive> open_memory(std::span<const std::uint8_t> bytes, OpenStatus& status,
                                                const ArchiveOptions& options = {}) noexcept;

    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Every entry, folders included, in central-directory order.
    const std::vector<Entry>& entries() const noexcept { return entries_; }
    // The entry whose stored name equals `name` byte for byte (case and folder part included), the
    // first or the last of that name as the options say; null when there is none.
    const Entry* find(std::string_view name) const noexcept;
    // The first entry, in directory order, whose name an earlier entry already has; null when every
    // name occurs once. For a reader that tells the player which of two files it took.
    const Entry* first_repeated() const noexcept { return first_repeated_; }

    // Replaces `out` with the whole contents of `entry` (one of this archive's). An entry declaring
    // more than `max_size` bytes is refused before anything is allocated. `out` is empty on failure.
    // Data is Corrupt when it decodes to another size than declared, or, where the options check it,
    // to another CRC-32 than recorded.
    ReadStatus read(const Entry& entry, std::vector<std::uint8_t>& out,
                    std::uint64_t max_size) const noexcept;
    // Decodes `entry` into the first uncompressed_size bytes of `destination`; TooLarge when it does
    // not fit, in which case nothing is written.
    ReadStatus read_into(const Entry& entry, std::span<std::uint8_t> destination) const noexcept;
    // Replaces `out` with the first `count` bytes of `entry` (all of it when it is shorter), reading
    // no more of the archive than they need, for a reader that tells files apart by how they begin.
    // The CRC-32 is not checked, since it covers the whole entry. `out` is empty on failure.
    ReadStatus read_start(const Entry& entry, std::vector<std::uint8_t>& out,
                          std::size_t count) const noexcept;

private:
    explicit Archive(const ArchiveOptions& options) : options_(options) {}
    OpenStatus index();
    // Enters every entry's name in the lookup; of a name entered twice, the one the options keep.
    OpenStatus build_lookup();

    ArchiveOptions options_;
    ByteSource source_;
    ReadBuffer directory_bytes_; // read from a file: the entries' names point into them
    std::vector<Entry> entries_;
    const Entry* first_repeated_ = nullptr;
    // The lookup by name, built while opening, which is when repeated names are found:
    // open addressing over a power-of-two count of slots, each the name hash's upper 32 bits over the
    // entry's position + 1 (0 is free). One allocation however many entries there are.
    std::vector<std::uint64_t> slots_;
};

} // namespace zanth::zip
