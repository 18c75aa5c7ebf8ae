// Bounds-checked big-endian reads from a module's code image.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace N64Vexil {

// The big-endian word at `offset`, or nothing when any of its four bytes lies outside the image.
inline std::optional<uint32_t> read_image_word(std::span<const uint8_t> image, uint64_t offset) {
    if (offset > image.size() || image.size() - offset < 4) return std::nullopt;
    return (uint32_t{image[offset]} << 24) | (uint32_t{image[offset + 1]} << 16) |
           (uint32_t{image[offset + 2]} << 8) | uint32_t{image[offset + 3]};
}

// A function's words hold their image bytes unreordered; this gives the instruction word.
inline uint32_t instruction_word(uint32_t stored) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&stored);
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           uint32_t{bytes[3]};
}

} // namespace N64Vexil
