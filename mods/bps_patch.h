// ROM patches in the BPS format (version 1): the applier a mod's "patch.bps" goes through, and the
// CRC-32 its checksums use.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vexil::mods {

// The most bytes a patch may declare for its result, and so the most it may produce.
inline constexpr std::uint64_t bps_target_limit = 256u * 1024 * 1024;

// CRC-32 of zip and PNG; 0 for no bytes.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// Applies `patch` to `source`. 0: `target` now holds the patched image; 2: the patch is for a source
// of another size; 1: any other failure (bad header, an action out of range, a result larger than
// declared or than bps_target_limit, a checksum mismatch). `target` is untouched on failure.
int apply_bps_patch(std::span<const std::uint8_t> source, std::span<const std::uint8_t> patch,
                    std::vector<std::uint8_t>& target);

} // namespace vexil::mods
