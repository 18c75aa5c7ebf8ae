/*
 * Fills the raw byte records that Direct3D 12 reads when it builds acceleration structures, and
 * combines the matching build flags. Both record writers place their fields at fixed offsets in a
 * buffer the caller provides, large enough for one record. They keep no state, and the caller
 * passes in the GPU addresses already resolved.
 */
#include "ferrin/d3d12/acceleration_structure_records.h"

#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/d3d12/dxgi_formats.h"
#include "ferrin/render_alignment.h"

#include <cstring>

namespace ferrin {

namespace {

// Copies as many bytes as the argument's type has, so a 64-bit field needs a 64-bit argument; this
// is why some callers cast. Using memcpy also lets the record start at any alignment.
template <typename Value> void put(std::uint8_t* record, std::uint32_t offset, Value value) {
    std::memcpy(record + offset, &value, sizeof(value));
}

} // namespace

std::uint32_t d3d12BuildFlags(bool preferFastBuild, bool preferFastTrace) {
    std::uint32_t flags = D3D12RaytracingBuildFlag::NONE;
    if (preferFastBuild) flags |= D3D12RaytracingBuildFlag::PREFER_FAST_BUILD;
    if (preferFastTrace) flags |= D3D12RaytracingBuildFlag::PREFER_FAST_TRACE;
    return flags;
}

void writeD3D12GeometryRecord(std::uint8_t* record, const RenderBottomLevelASMesh& mesh,
                              std::uint64_t indexAddress, std::uint64_t vertexAddress) {
    using Offsets = D3D12GeometryRecordOffsets;
    std::memset(record, 0, d3d12GeometryRecordSize);
    std::uint32_t flags = D3D12RaytracingGeometryFlag::NO_DUPLICATE_ANYHIT_INVOCATION;
    if (mesh.isOpaque) flags |= D3D12RaytracingGeometryFlag::OPAQUE;
    put(record, Offsets::type, std::uint32_t(0)); // triangles
    put(record, Offsets::flags, flags);
    put(record, Offsets::transform, std::uint64_t(0));
    put(record, Offsets::indexFormat, toDxgiFormat(mesh.indexFormat));
    put(record, Offsets::vertexFormat, toDxgiFormat(mesh.vertexFormat));
    put(record, Offsets::indexCount, mesh.indexCount);
    put(record, Offsets::vertexCount, mesh.vertexCount);
    put(record, Offsets::indexBuffer, indexAddress);
    put(record, Offsets::vertexBuffer, vertexAddress);
    put(record, Offsets::vertexStride, std::uint64_t(mesh.vertexStride));
}

std::uint64_t d3d12InstanceArraySize(std::uint32_t instanceCount) {
    // Widened before multiplying, since 2^26 instances of 64 bytes would already wrap 32 bits.
    // Five instances take 320 bytes, which rounds up to 512.
    return roundBuildSize(std::uint64_t(instanceCount) * d3d12InstanceRecordSize);
}

void writeD3D12InstanceRecord(std::uint8_t* record, const RenderTopLevelASInstance& instance,
                              std::uint64_t bottomLevelAddress) {
    using Offsets = D3D12InstanceRecordOffsets;
    // The record has room for 48 bytes here, up to the id word.
    std::memcpy(record + Offsets::transform, instance.transform, sizeof(instance.transform));
    // An id of 0x01000005 with mask 0xFF gives 0xFF000005: the id's bits above 24 are dropped so
    // that they cannot leak into the mask.
    put(record, Offsets::instanceIdAndMask,
        (instance.instanceID & 0xFFFFFFu) | (instance.instanceMask << 24));
    put(record, Offsets::hitGroupIndexAndFlags,
        (instance.instanceContributionToHitGroupIndex & 0xFFFFFFu) | (instance.flags << 24));
    put(record, Offsets::accelerationStructure, bottomLevelAddress);
}

} // namespace ferrin
