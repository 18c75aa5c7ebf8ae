// Turns one entry's stored bytes into its contents: stored, raw deflate or Zstandard, never
// writing past the declared size, which the data must fill exactly, and checking the CRC-32 when asked.
#pragma once

#include "zip/byte_source.h"
#include "zip/entry.h"
#include "zip/status.h"

#include <cstddef>
#include <cstdint>

namespace zanth::zip {

// `destination` holds entry.uncompressed_size bytes; it may hold anything after a failure.
ReadStatus decode_entry(const ByteSource& source, const Entry& entry, std::uint8_t* destination,
                        bool check_crc32);

// Decodes the first `count` bytes of `entry` (at most its uncompressed size) into `destination`,
// reading and decoding no more of its data than they need; the CRC-32, which covers the rest, is not
// checked. Corrupt when the data ends before them.
ReadStatus decode_entry_start(const ByteSource& source, const Entry& entry, std::uint8_t* destination,
                              std::size_t count);

} // namespace zanth::zip
