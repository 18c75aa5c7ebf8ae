// Where an archive's bytes come from: a regular file read by position (never through a shared
// cursor, so that several threads may read at once) or a block of memory that the caller keeps.
#pragma once

#include "zip/status.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace zanth::zip {

// An allocator whose vectors grow without zeroing the new bytes: what is read into them overwrites
// them at once, and a large archive's directory is better not written twice.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Arguments>
    void construct(U* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

// Bytes read from a source.
using ReadBuffer = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

class ByteSource {
public:
    ByteSource() = default;
    ~ByteSource();
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // Devices, FIFOs and folders are refused with FileError.
    OpenStatus open_file(const std::filesystem::path& path);
    void open_memory(std::span<const std::uint8_t> bytes);

    std::uint64_t size() const { return size_; }
    // Whether [offset, offset + length) lies inside the source.
    bool holds(std::uint64_t offset, std::uint64_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }
    // Copies `length` bytes at `offset`; false when the range is outside or the file read failed.
    bool read(std::uint64_t offset, std::uint8_t* destination, std::size_t length) const;
    // The `length` bytes at `offset`: straight from memory, or read into `scratch`. Null when the
    // range is outside, the read failed or `scratch` could not grow.
    const std::uint8_t* view(std::uint64_t offset, std::size_t length,
                             ReadBuffer& scratch) const;

private:
    int fd_ = -1;
    const std::uint8_t* memory_ = nullptr;
    std::uint64_t size_ = 0;
};

} // namespace zanth::zip
