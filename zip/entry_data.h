// Turns one entry's stored bytes into its contents: stored, raw deflate or Zstandard, never
// writing past the declared size, which the data must fill exactly, and checking the CRC-32 when asked.
#pragma once

#include "zip/byte_source.h"
#include "zip/entry.h"
#include "zip/status.h"

#include <cstdint>

namespace zanth::zip {

// `destination` holds entry.uncompressed_size bytes; it may hold anything after a failure.
ReadStatus decode_entry(const ByteSource& source, const Entry& entry, std::uint8_t* destination,
                        bool check_crc32);

} // namespace zanth::zip
