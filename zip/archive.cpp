#include "zip/archive.h"

#include "zip/central_directory.h"
#include "zip/entry_data.h"

#include <new>

namespace zanth::zip {

std::unique_ptr<Archive> Archive::open_file(const std::filesystem::path& path, OpenStatus& status) noexcept {
    std::unique_ptr<Archive> archive(new (std::nothrow) Archive);
    status = archive ? archive->source_.open_file(path) : OpenStatus::InvalidZip;
    if (status == OpenStatus::Ok) {
        status = archive->index();
    }
    return status == OpenStatus::Ok ? std::move(archive) : nullptr;
}

std::unique_ptr<Archive> Archive::open_memory(std::span<const std::uint8_t> bytes,
                                              OpenStatus& status) noexcept {
    std::unique_ptr<Archive> archive(new (std::nothrow) Archive);
    if (archive) {
        archive->source_.open_memory(bytes);
    }
    status = archive ? archive->index() : OpenStatus::InvalidZip;
    return status == OpenStatus::Ok ? std::move(archive) : nullptr;
}

OpenStatus Archive::index() {
    return read_central_directory(source_, entries_, directory_bytes_) ? OpenStatus::Ok : OpenStatus::InvalidZip;
}

const Entry* Archive::find(std::string_view name) const noexcept {
    std::call_once(by_name_built_, [this] {
        try {
            by_name_.reserve(entries_.size());
            // The names no longer change; emplace keeps the first of equal names.
            for (std::size_t i = 0; i < entries_.size(); ++i) {
                by_name_.emplace(entries_[i].name, i);
            }
        } catch (const std::bad_alloc&) {
            // Without memory for the lookup every name is searched in directory order.
            by_name_.clear();
        }
    });
    if (by_name_.empty()) {
        for (const Entry& entry : entries_) {
            if (entry.name == name) return &entry;
        }
        return nullptr;
    }
    const auto found = by_name_.find(name);
    return found == by_name_.end() ? nullptr : &entries_[found->second];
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
    const ReadStatus status = decode_entry(source_, entry, out.data());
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
    return decode_entry(source_, entry, destination.data());
}

} // namespace zanth::zip
