// CRC-32 as zip and PNG use it (reflected polynomial 0xEDB88320, all ones in and out).
#pragma once

#include <cstdint>
#include <span>

namespace zanth::zip {

// Continues `crc` (0 to start) over `bytes`.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

} // namespace zanth::zip
