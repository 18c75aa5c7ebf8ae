// Geometry-mode bits that every supported microcode family places alike, so vertex loads test them
// directly rather than through the microcode's constants.
#pragma once

#include <cstdint>

namespace Lumara {

namespace GeometryModeBit {
enum : uint32_t {
    Fog = 1u << 16,
    Lighting = 1u << 17,
    TextureGeneration = 1u << 18,
    TextureGenerationLinear = 1u << 19,
    PointLighting = 1u << 22,
};
} // namespace GeometryModeBit

// Other-mode low bit: the primitive writes depth.
inline constexpr uint32_t depthUpdateBit = 0x20;

} // namespace Lumara
