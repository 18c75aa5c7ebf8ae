// The bit-flag sets of the render interface. A set is a 32-bit OR of its bits; fields that hold one
// are plain std::uint32_t.
#pragma once

#include <cstdint>

namespace ferrin {

// The Vulkan back end derives storage use from STORAGE and gives UNORDERED_ACCESS no meaning; the
// Direct3D 12 back end does the opposite, so a buffer that shaders write carries both bits.
namespace RenderBufferFlag {
enum Bits : std::uint32_t {
    NONE = 0x0,
    VERTEX = 0x1,
    INDEX = 0x2,
    STORAGE = 0x4,
    CONSTANT = 0x8,
    FORMATTED = 0x10,
    ACCELERATION_STRUCTURE = 0x20,
    ACCELERATION_STRUCTURE_INPUT = 0x40,
    ACCELERATION_STRUCTURE_SCRATCH = 0x80,
    SHADER_BINDING_TABLE = 0x100,
    UNORDERED_ACCESS = 0x200,
};
} // namespace RenderBufferFlag

// As for buffers: a texture that shaders write carries both STORAGE and UNORDERED_ACCESS.
namespace RenderTextureFlag {
enum Bits : std::uint32_t {
    NONE = 0x0,
    RENDER_TARGET = 0x1,
    DEPTH_TARGET = 0x2,
    STORAGE = 0x4,
    UNORDERED_ACCESS = 0x8,
    CUBE = 0x10,
};
} // namespace RenderTextureFlag

// The work that will use a resource next: GRAPHICS is the vertex-to-output pipeline, COMPUTE is
// compute work (and ray tracing and acceleration-structure builds), COPY is transfers and host access.
namespace RenderBarrierStage {
enum Bits : std::uint32_t {
    NONE = 0x0,
    GRAPHICS = 0x1,
    COMPUTE = 0x2,
    COPY = 0x4,
};
} // namespace RenderBarrierStage

namespace RenderBufferAccess {
enum Bits : std::uint32_t {
    NONE = 0x0,
    READ = 0x1,
    WRITE = 0x2,
};
} // namespace RenderBufferAccess

namespace RenderShaderStageFlag {
enum Bits : std::uint32_t {
    NONE = 0x0,
    VERTEX = 0x1,
    GEOMETRY = 0x2,
    PIXEL = 0x4,
    COMPUTE = 0x8,
    RAYGEN = 0x10,
    ANY_HIT = 0x20,
    CLOSEST_HIT = 0x40,
    MISS = 0x80,
    CALLABLE = 0x200,
};
} // namespace RenderShaderStageFlag

// A sample count is its own bit; a set of supported counts is their OR.
namespace RenderSampleCount {
enum Bits : std::uint32_t {
    COUNT_0 = 0x0,
    COUNT_1 = 0x1,
    COUNT_2 = 0x2,
    COUNT_4 = 0x4,
    COUNT_8 = 0x8,
    COUNT_16 = 0x10,
    COUNT_32 = 0x20,
    COUNT_64 = 0x40,
};
} // namespace RenderSampleCount

} // namespace ferrin
