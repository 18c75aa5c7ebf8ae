// The size of a render target for a framebuffer at a resolution scale, and the scale adjusted so
// that the scaled width is even. Shared by the workload queue and the framebuffer manager.
#pragma once

#include <array>
#include <cstdint>

namespace Lumara {

// The largest width or height of a render target.
constexpr std::uint32_t maxTargetSize = 16384;

struct ScaledTargetSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Horizontal offset, in target pixels, that puts the margin of an extended (wider than the
    // vertical scale gives) width onto the integer scale grid.
    std::uint32_t misalignment = 0;
};

// A side rounded up to a multiple of 32, as the textures holding tile copies are sized.
constexpr std::uint32_t roundUp32(std::uint32_t v) {
    return static_cast<std::uint32_t>((std::uint64_t{v} + 31) & ~std::uint64_t{31});
}

// Each side rounded to nearest and clamped to 1..16,384.
ScaledTargetSize computeScaledTargetSize(std::uint32_t fbWidth, std::uint32_t fbHeight,
                                         const std::array<float, 4>& resolutionScale);

// The scale with its horizontal component changed so that the scaled width is even; the others as
// given.
std::array<float, 4> adjustScaleToEvenWidth(std::uint32_t fbWidth,
                                            const std::array<float, 4>& resolutionScale);

} // namespace Lumara
