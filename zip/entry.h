// One file of a zip archive as its central directory records it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zanth::zip {

inline constexpr std::uint16_t method_stored = 0;
inline constexpr std::uint16_t method_deflate = 8;
inline constexpr std::uint16_t method_zstandard = 93;

// The fixed part of an entry's local header, before its name and extra field.
inline constexpr std::size_t local_header_size = 30;

struct Entry {
    // The stored bytes, unchanged ("/" or "\\" separators as the writer chose), held by the archive.
    std::string_view name;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint64_t local_header_offset = 0;
    std::uint32_t external_attributes = 0;

    bool is_directory() const {
        constexpr std::uint32_t dos_directory = 0x10;
        return (!name.empty() && name.back() == '/') || (external_attributes & dos_directory) != 0;
    }
    // Traditional (bit 0) or strong (bit 6) encryption: this reader holds no keys.
    bool is_encrypted() const { return (flags & 0x41) != 0; }
    bool is_readable() const {
        return !is_encrypted() &&
               (method == method_stored || method == method_deflate || method == method_zstandard);
    }
};

} // namespace zanth::zip
