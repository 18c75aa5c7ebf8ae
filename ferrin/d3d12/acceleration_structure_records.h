// The platform's byte records of acceleration-structure builds, which the build information carries:
// one 56-byte geometry record per triangle mesh of a bottom level, one 64-byte instance record per
// instance of a top level, and the build flags.
#pragma once

#include "ferrin/render_records.h"

#include <cstdint>

namespace ferrin {

inline constexpr std::uint32_t d3d12GeometryRecordSize = 56;
inline constexpr std::uint32_t d3d12InstanceRecordSize = 64;

// Where the fields sit in a geometry record (after its type and flags, the triangle description).
struct D3D12GeometryRecordOffsets {
    static constexpr std::uint32_t type = 0;
    static constexpr std::uint32_t flags = 4;
    static constexpr std::uint32_t transform = 8;
    static constexpr std::uint32_t indexFormat = 16;
    static constexpr std::uint32_t vertexFormat = 20;
    static constexpr std::uint32_t indexCount = 24;
    static constexpr std::uint32_t vertexCount = 28;
    static constexpr std::uint32_t indexBuffer = 32;
    static constexpr std::uint32_t vertexBuffer = 40;
    static constexpr std::uint32_t vertexStride = 48;
};

// Where the fields sit in an instance record; the id and the hit-group index share their 32-bit
// word with the mask and the flags, in its top 8 bits.
struct D3D12InstanceRecordOffsets {
    static constexpr std::uint32_t transform = 0;
    static constexpr std::uint32_t instanceIdAndMask = 48;
    static constexpr std::uint32_t hitGroupIndexAndFlags = 52;
    static constexpr std::uint32_t accelerationStructure = 56;
};

// PREFER_FAST_BUILD and PREFER_FAST_TRACE as asked.
std::uint32_t d3d12BuildFlags(bool preferFastBuild, bool preferFastTrace);

// A triangle geometry without a transform, which any-hit shaders see once per primitive, opaque when
// the mesh is. The addresses are those of the mesh's index and vertex data (0 without a buffer).
void writeD3D12GeometryRecord(std::uint8_t* record, const RenderBottomLevelASMesh& mesh,
                              std::uint64_t indexAddress, std::uint64_t vertexAddress);

// The bytes of instanceCount instance records, rounded up to a multiple of 256.
std::uint64_t d3d12InstanceArraySize(std::uint32_t instanceCount);

// One instance: the transform copied, id and hit-group index cut to 24 bits, mask and flags to 8,
// and the address of the bottom level it places.
void writeD3D12InstanceRecord(std::uint8_t* record, const RenderTopLevelASInstance& instance,
                              std::uint64_t bottomLevelAddress);

} // namespace ferrin
