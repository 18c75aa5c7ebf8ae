/*
 * Finds where an entry's stored bytes lie and expands them into a buffer the caller owns, either
 * whole or just the beginning. Both public calls first refuse entries they cannot decode, then
 * read the local header to find the data, then pick a decoder by method. The decoders share no
 * state: each gets its own copy of the data span and frees its library stream before returning. A
 * full decode may carry a running CRC-32 through the decoder, compared at the end; a partial
 * decode has none.
 */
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
// Compressed bytes read at a time for the start of an entry, which needs little of its data.
constexpr std::size_t start_input_chunk = 4 * 1024;

// Continues the running CRC-32 over decoded bytes, where one is kept.
void add_crc(std::uint32_t* crc, std::span<const std::uint8_t> bytes) {
    if (crc != nullptr) *crc = crc32(bytes, *crc);
}

// A byte range in the source, counted from its beginning. Decoders take it by value, so they can
// advance the offset and shrink the size as they consume input without disturbing the caller's
// copy.
struct Span64 {
    std::uint64_t offset;
    std::uint64_t size;
};

// Where the entry's stored bytes lie: after its local header, whose name and extra field may differ
// in length from the central directory's.
bool locate_data(const ByteSource& source, const Entry& entry, Span64& data, ReadStatus& failure) {
    std::uint8_t header[local_header_size];
    // The range check comes before the read so that a header pointing outside the archive is
    // Corrupt, while ReadFailed is left for a read that fails inside it.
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
    // The two 16-bit fields at 26 and 28 are the name and extra field lengths. With the header at
    // 1000, a name of 8 bytes and an extra field of 28, the data starts at 1000 + 30 + 8 + 28 =
    // 1066.
    data.offset = entry.local_header_offset + sizeof header + le16(header + 26) + le16(header + 28);
    // The size comes from the central directory, because a zip writer that streams its output may
    // leave the local header's sizes at zero.
    data.size = entry.compressed_size;
    if (!source.holds(data.offset, data.size)) {
        failure = ReadStatus::Corrupt;
        return false;
    }
    return true;
}

// Reads straight into the destination in steps, so each piece is checksummed right after it
// arrives. A size of 600000 gives steps of 262144, 262144 and 75712; an empty entry reads nothing
// and is Ok.
ReadStatus copy_stored(const ByteSource& source, Span64 data, std::uint64_t size, std::uint8_t* out,
                       std::uint32_t* crc) {
    // Stored data is its own content, so the two sizes must agree. The loop below is bounded by
    // `size` alone and relies on this to stay inside the entry's data.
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

// Alternates between refilling input and decoding one output step until the stream ends or fails.
// Success needs the deflate end marker as well as exactly `size` bytes.
ReadStatus inflate_raw(const ByteSource& source, Span64 data, std::uint64_t size, std::uint8_t* out,
                       std::uint32_t* crc) {
    z_stream stream{};
    // Negative window bits select raw deflate, the form zip uses, with no zlib header or checksum
    // around it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return ReadStatus::OutOfMemory;
    }
    ReadBuffer scratch;
    std::uint8_t none = 0; // zlib wants an output pointer even for an empty entry
    std::uint64_t produced = 0;
    ReadStatus status = ReadStatus::Corrupt;
    for (;;) {
        // Refills only once zlib has used up the previous chunk, since `scratch` is reused. When
        // no data is left, inflate is still called with empty input, so it can hand over output it
        // is holding.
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
        // The room never exceeds what is left of the declared size, which keeps writes inside
        // `out`. For 300000 bytes it is 262144, then 37856, then possibly 0. With no room, inflate
        // can still consume the end marker and finish; if it has another byte to write instead, it
        // makes no progress and the entry is Corrupt.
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
    // The declared size is passed as the capacity, so longer content makes the library return an
    // error rather than write past `out`. Shorter content succeeds here and is caught by the
    // comparison with `size` below.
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

// Takes the next chunk of the entry's stored bytes for a read of its start into `input`; false with
// the failure when none are left or they cannot be read.
bool next_input(const ByteSource& source, Span64& data, ReadBuffer& scratch, const std::uint8_t*& input,
                std::size_t& taken, ReadStatus& failure) {
    if (data.size == 0) {
        failure = ReadStatus::Corrupt;
        return false;
    }
    // The caller's span moves forward with each call: 10000 stored bytes are handed out as 4096,
    // 4096 and 1808.
    taken = static_cast<std::size_t>(std::min<std::uint64_t>(start_input_chunk, data.size));
    input = source.view(data.offset, taken, scratch);
    if (input == nullptr) {
        failure = ReadStatus::ReadFailed;
        return false;
    }
    data.offset += taken;
    data.size -= taken;
    return true;
}

// Stops as soon as `count` bytes are out, without looking for the end of the stream, so damage
// further on goes unnoticed. A count of 0 reads no data and is Ok.
ReadStatus inflate_start(const ByteSource& source, Span64 data, std::uint8_t* out, std::size_t count) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return ReadStatus::OutOfMemory;
    }
    ReadBuffer scratch;
    std::size_t produced = 0;
    ReadStatus status = ReadStatus::Ok;
    while (produced < count) {
        if (stream.avail_in == 0) {
            const std::uint8_t* input = nullptr;
            std::size_t taken = 0;
            if (!next_input(source, data, scratch, input, taken, status)) {
                break;
            }
            stream.next_in = const_cast<Bytef*>(input);
            stream.avail_in = static_cast<uInt>(taken);
        }
        const std::size_t room = std::min(output_step, count - produced);
        stream.next_out = out + produced;
        stream.avail_out = static_cast<uInt>(room);
        const int result = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        // A stream that ends before the bytes asked for holds fewer than its entry declares.
        if ((result == Z_STREAM_END && produced < count) || (result != Z_OK && result != Z_STREAM_END)) {
            status = result == Z_MEM_ERROR ? ReadStatus::OutOfMemory : ReadStatus::Corrupt;
            break;
        }
    }
    inflateEnd(&stream);
    return status;
}

// Uses the streaming decoder, unlike the full decode, because it can stop partway through a frame.
// The output buffer is exactly `count` long, so the library itself keeps writes within it.
ReadStatus zstandard_start(const ByteSource& source, Span64 data, std::uint8_t* out, std::size_t count) {
    ZSTD_DStream* stream = ZSTD_createDStream();
    if (stream == nullptr) {
        return ReadStatus::OutOfMemory;
    }
    ReadBuffer scratch;
    ZSTD_outBuffer output{out, count, 0};
    ZSTD_inBuffer input{nullptr, 0, 0};
    ReadStatus status = ReadStatus::Ok;
    while (output.pos < output.size) {
        // The library advances `input.pos`; a new chunk is fetched only when the current one is
        // fully consumed.
        if (input.pos == input.size) {
            const std::uint8_t* bytes = nullptr;
            std::size_t taken = 0;
            if (!next_input(source, data, scratch, bytes, taken, status)) {
                break;
            }
            input = {bytes, taken, 0};
        }
        // A result that is not an error is only a hint about further input, so progress is judged
        // by `output.pos`. If a frame ends early, the next call goes on with the following frame.
        const std::size_t result = ZSTD_decompressStream(stream, &output, &input);
        if (ZSTD_isError(result)) {
            status = ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation ? ReadStatus::OutOfMemory
                                                                               : ReadStatus::Corrupt;
            break;
        }
    }
    ZSTD_freeDStream(stream);
    return status;
}

} // namespace

// The destination's size is not checked here and TooLarge is never returned, so the caller must
// compare the declared size with its limit and buffer first.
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
    // A null pointer turns the checksum off in all three decoders.
    std::uint32_t* const kept = check_crc32 ? &crc : nullptr;
    const std::uint64_t size = entry.uncompressed_size;
    switch (entry.method) {
    case method_stored:
        status = copy_stored(source, data, size, destination, kept);
        break;
    case method_deflate:
        status = inflate_raw(source, data, size, destination, kept);
        break;
    // is_readable has already ruled out other methods, so only Zstandard gets here. A method newly
    // accepted there needs its own case in both switches.
    default:
        status = decompress_zstandard(source, data, size, destination, kept);
        break;
    }
    // The checksum is complete only after a successful decode, so an earlier failure keeps its own
    // status. An empty entry leaves `crc` at 0, which is the CRC-32 of no bytes.
    if (status == ReadStatus::Ok && check_crc32 && crc != entry.crc32) {
        return ReadStatus::Corrupt;
    }
    return status;
}

ReadStatus decode_entry_start(const ByteSource& source, const Entry& entry, std::uint8_t* destination,
                              std::size_t count) {
    if (!entry.is_readable()) {
        return ReadStatus::Unsupported;
    }
    Span64 data{};
    ReadStatus status = ReadStatus::Ok;
    if (!locate_data(source, entry, data, status)) {
        return status;
    }
    switch (entry.method) {
    case method_stored:
        // With equal sizes, a `count` within the uncompressed size is also within the stored data,
        // so the read below cannot run into whatever follows the entry.
        if (data.size != entry.uncompressed_size) {
            return ReadStatus::Corrupt;
        }
        return source.read(data.offset, destination, count) ? ReadStatus::Ok : ReadStatus::ReadFailed;
    case method_deflate:
        return inflate_start(source, data, destination, count);
    default:
        return zstandard_start(source, data, destination, count);
    }
}

} // namespace zanth::zip
