#include "zip/entry_data.h"

#include "zip/crc32.h"
#include "zip/little_endian.h"

#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <span>
#include <vector>

namespace zanth::zip {

namespace {

constexpr std::uint32_t local_signature = 0x04034B50;
// Compressed bytes read from a file at a time, and decoded bytes per CRC step (kept small enough to
// be checked while still in the cache).
constexpr std::size_t input_chunk = 256 * 1024;
constexpr std::size_t output_step = 256 * 1024;

// Continues the running CRC-32 over decoded bytes, where one is kept.
void add_crc(std::uint32_t* crc, std::span<const std::uint8_t> bytes) {
    if (crc != nullptr) *crc = crc32(bytes, *crc);
}

struct Span64 {
    std::uint64_t offset;
    std::uint64_t size;
};

// Where the entry's stored bytes lie: after its local header, whose name and extra field may differ
// in length from the central directory's.
bool locate_data(const ByteSource& source, const Entry& entry, Span64& data, ReadStatus& failure) {
    std::uint8_t header[local_header_size];
    if (!source.holds(entry.local_header_offset, sizeof header)) {
        failure = ReadStatus::Corrupt;
        return false;
    }
    if (!source.read(entry.local_header_offset, header, sizeof header)) {
        failure = ReadStatus::ReadFailed;
        return false;
    }
    if (le32(header) != local_signature) {
        failure = ReadStatus::Corrupt;
        return false;
    }
    data.offset = entry.local_header_offset + sizeof header + le16(header + 26) + le16(header + 28);
    data.size = entry.compressed_size;
    if (!source.holds(data.offset, data.size)) {
        failure = ReadStatus::Corrupt;
        return false;
    }
    return true;
}

ReadStatus copy_stored(const ByteSource& source, Span64 data, std::uint64_t size, std::uint8_t* out,
                       std::uint32_t* crc) {
    if (data.size != size) {
        return ReadStatus::Corrupt;
    }
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(output_step, size - done));
        if (!source.read(data.offset + done, out + done, step)) {
            return ReadStatus::ReadFailed;
        }
        add_crc(crc, {out + done, step});
        done += step;
    }
    return ReadStatus::Ok;
}

ReadStatus inflate_raw(const ByteSource& source, Span64 data, std::uint64_t size, std::uint8_t* out,
                       std::uint32_t* crc) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return ReadStatus::OutOfMemory;
    }
    ReadBuffer scratch;
    std::uint8_t none = 0; // zlib wants an output pointer even for an empty entry
    std::uint64_t produced = 0;
    ReadStatus status = ReadStatus::Corrupt;
    for (;;) {
        if (stream.avail_in == 0 && data.size > 0) {
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(input_chunk, data.size));
            const std::uint8_t* input = source.view(data.offset, take, scratch);
            if (input == nullptr) {
                status = ReadStatus::ReadFailed;
                break;
            }
            stream.next_in = const_cast<Bytef*>(input);
            stream.avail_in = static_cast<uInt>(take);
            data.offset += take;
            data.size -= take;
        }
        const std::size_t room =
            static_cast<std::size_t>(std::min<std::uint64_t>(output_step, size - produced));
        stream.next_out = room > 0 ? out + produced : &none;
        stream.avail_out = static_cast<uInt>(room);
        const int result = inflate(&stream, Z_NO_FLUSH);
        const std::size_t written = room - stream.avail_out;
        add_crc(crc, {out + produced, written});
        produced += written;
        if (result == Z_STREAM_END) {
            status = produced == size ? ReadStatus::Ok : ReadStatus::Corrupt;
            break;
        }
        // Z_BUF_ERROR means no progress: the input ran out, or the data is longer than declared.
        if (result != Z_OK) {
            status = result == Z_MEM_ERROR ? ReadStatus::OutOfMemory : ReadStatus::Corrupt;
            break;
        }
    }
    inflateEnd(&stream);
    return status;
}

ReadStatus decompress_zstandard(const ByteSource& source, Span64 data, std::uint64_t size, std::uint8_t* out,
                                std::uint32_t* crc) {
    // One call over the whole input: it decodes every frame straight into the destination and needs
    // no window buffer of its own.
    ReadBuffer scratch;
    const std::uint8_t* input = source.view(data.offset, static_cast<std::size_t>(data.size), scratch);
    if (input == nullptr && data.size > 0) {
        return source.holds(data.offset, data.size) ? ReadStatus::ReadFailed : ReadStatus::Corrupt;
    }
    std::uint8_t none = 0;
    const std::size_t result =
        ZSTD_decompress(size > 0 ? out : &none, static_cast<std::size_t>(size),
                        input != nullptr ? input : &none, static_cast<std::size_t>(data.size));
    if (ZSTD_isError(result)) {
        return ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation ? ReadStatus::OutOfMemory
                                                                         : ReadStatus::Corrupt;
    }
    if (result != size) {
        return ReadStatus::Corrupt;
    }
    add_crc(crc, {out, static_cast<std::size_t>(size)});
    return ReadStatus::Ok;
}

} // namespace

ReadStatus decode_entry(const ByteSource& source, const Entry& entry, std::uint8_t* destination,
                        bool check_crc32) {
    if (!entry.is_readable()) {
        return ReadStatus::Unsupported;
    }
    Span64 data{};
    ReadStatus status = ReadStatus::Ok;
    if (!locate_data(source, entry, data, status)) {
        return status;
    }
    std::uint32_t crc = 0;
    std::uint32_t* const kept = check_crc32 ? &crc : nullptr;
    const std::uint64_t size = entry.uncompressed_size;
    switch (entry.method) {
    case method_stored:
        status = copy_stored(source, data, size, destination, kept);
        break;
    case method_deflate:
        status = inflate_raw(source, data, size, destination, kept);
        break;
    default:
        status = decompress_zstandard(source, data, size, destination, kept);
        break;
    }
    if (status == ReadStatus::Ok && check_crc32 && crc != entry.crc32) {
        return ReadStatus::Corrupt;
    }
    return status;
}

} // namespace zanth::zip
