// The device's acceleration-structure build sizes.
#include "ferrin/vulkan/acceleration_structure_rules.h"
#include "ferrin/vulkan/buffer.h"
#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/translations.h"
#include "ferrin/vulkan/vulkan_failure.h"

#include <cstring>
#include <optional>
#include <vector>

namespace ferrin {

namespace {

// Acceleration structures take 32-bit or 16-bit indices, or none.
std::optional<VkIndexType> asIndexType(const RenderBottomLevelASMesh& mesh) {
    // Tested before the format, so a mesh without an index buffer is accepted whatever its
    // indexFormat says.
    if (!mesh.indexBuffer.buffer) return VK_INDEX_TYPE_NONE_KHR;
    if (mesh.indexFormat == RenderFormat::R32_UINT) return VK_INDEX_TYPE_UINT32;
    if (mesh.indexFormat == RenderFormat::R16_UINT) return VK_INDEX_TYPE_UINT16;
    // Distinct from the "none" type above: an empty result makes the caller refuse the mesh.
    return std::nullopt;
}

} // namespace

// Translates the meshes to Vulkan geometry, asks the driver for the sizes, and only then writes
// buildInfo. On either refusal buildInfo therefore keeps its earlier contents, and the failure is
// only reported, not returned.
void VulkanDevice::setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& buildInfo,
                                             const RenderBottomLevelASMesh* meshes, std::uint32_t meshCount,
                                             bool preferFastBuild, bool preferFastTrace) {
    constexpr const char* call = "vkGetAccelerationStructureBuildSizesKHR";
    if (!capabilities_.raytracing) {
        reportVulkanFailure(call, VK_ERROR_FEATURE_NOT_PRESENT);
        return;
    }
    // Sized up front so that entry i of both vectors belongs to mesh i; the driver reads them as
    // parallel arrays.
    std::vector<VkAccelerationStructureGeometryKHR> geometries(meshCount);
    std::vector<std::uint32_t> primitiveCounts(meshCount);
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < meshCount; ++i) {
        const RenderBottomLevelASMesh& mesh = meshes[i];
        const std::optional<VkIndexType> indexType = asIndexType(mesh);
        const VkFormat vertexFormat = toVkFormat(mesh.vertexFormat);
        // One unusable mesh refuses the whole build, as leaving it out would shift the geometry
        // indices of the meshes after it.
        if (!indexType || vertexFormat == VK_FORMAT_UNDEFINED) {
            reportVulkanFailure(call, refusedValueResult);
            return;
        }
        VkAccelerationStructureGeometryKHR& geometry = geometries[i];
        // Resets the record and its union before the triangle part is filled; the nested structure
        // needs a type of its own.
        geometry = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
        geometry.geometryType = VK_GEOMETRY_TYPE_TRIANGLES_KHR;
        // Asks that the any-hit shader run at most once per primitive for a ray. The opaque flag
        // added next turns any-hit shaders off for the mesh by default.
        geometry.flags = VK_GEOMETRY_NO_DUPLICATE_ANY_HIT_INVOCATION_BIT_KHR;
        if (mesh.isOpaque) geometry.flags |= VK_GEOMETRY_OPAQUE_BIT_KHR;
        VkAccelerationStructureGeometryTrianglesDataKHR& triangles = geometry.geometry.triangles;
        triangles = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_TRIANGLES_DATA_KHR};
        triangles.vertexFormat = vertexFormat;
        // The size query itself ignores buffer addresses. They are filled in because these same
        // records are copied to buildData below.
        triangles.vertexData.deviceAddress = deviceAddress(mesh.vertexBuffer);
        triangles.vertexStride = mesh.vertexStride;
        // Vulkan wants the highest vertex index, not the count: 8 vertices give 7. Without the
        // check, 0 vertices would wrap to 4294967295.
        triangles.maxVertex = mesh.vertexCount > 0 ? mesh.vertexCount - 1 : 0;
        triangles.indexType = *indexType;
        if (mesh.indexBuffer.buffer) triangles.indexData.deviceAddress = deviceAddress(mesh.indexBuffer);
        primitiveCounts[i] = meshPrimitiveCount(mesh);
        total += primitiveCounts[i];
    }

    VkAccelerationStructureBuildGeometryInfoKHR geometryInfo{
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    geometryInfo.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    geometryInfo.flags = toVkBuildAccelerationStructureFlags(preferFastBuild, preferFastTrace);
    geometryInfo.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    geometryInfo.geometryCount = meshCount;
    geometryInfo.pGeometries = geometries.data();
    VkAccelerationStructureBuildSizesInfoKHR sizes{
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR};
    // Takes one primitive count per geometry and works from these as upper bounds. It has to run
    // before primitiveCounts is moved into buildInfo.
    vkGetAccelerationStructureBuildSizesKHR(device_, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR,
                                            &geometryInfo, primitiveCounts.data(), &sizes);

    buildInfo.meshCount = meshCount;
    buildInfo.primitiveCount = total;
    buildInfo.meshPrimitiveCounts = std::move(primitiveCounts);
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
    buildInfo.scratchSize = roundBuildSize(sizes.buildScratchSize);
    buildInfo.accelerationStructureSize = roundBuildSize(sizes.accelerationStructureSize);
    // Keeps the geometry records as plain bytes, since the local vector ends with this call. A
    // byte copy is enough because the records hold device addresses and null pNext pointers, with
    // nothing pointing back into this function.
    buildInfo.buildData.resize(geometries.size() * sizeof(VkAccelerationStructureGeometryKHR));
    std::memcpy(buildInfo.buildData.data(), geometries.data(), buildInfo.buildData.size());
}

// Packs the instances into Vulkan's record layout and sizes a structure for that many instances.
// Without ray tracing it reports the failure and leaves buildInfo as it was.
void VulkanDevice::setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& buildInfo,
                                          const RenderTopLevelASInstance* instances,
                                          std::uint32_t instanceCount, bool preferFastBuild,
                                          bool preferFastTrace) {
    if (!capabilities_.raytracing) {
        reportVulkanFailure("vkGetAccelerationStructureBuildSizesKHR", VK_ERROR_FEATURE_NOT_PRESENT);
        return;
    }
    std::vector<VkAccelerationStructureInstanceKHR> records(instanceCount);
    for (std::uint32_t i = 0; i < instanceCount; ++i) {
        const RenderTopLevelASInstance& instance = instances[i];
        VkAccelerationStructureInstanceKHR& record = records[i];
        // Copies 48 bytes, a row-major matrix of 3 rows by 4 floats, so the source transform must
        // have that layout.
        std::memcpy(record.transform.matrix, instance.transform, sizeof(record.transform.matrix));
        // The record's fields are narrower than the sources: 24 bits for the index and the table
        // offset, 8 for mask and flags. Higher bits are dropped without a report, so an instanceID
        // of 0x01000005 arrives as 5.
        record.instanceCustomIndex = instance.instanceID & 0xFFFFFF;
        record.mask = instance.instanceMask & 0xFF;
        record.instanceShaderBindingTableRecordOffset =
            instance.instanceContributionToHitGroupIndex & 0xFFFFFF;
        record.flags = instance.flags & 0xFF;
        // Structures built on the device are referred to by device address, not by handle.
        record.accelerationStructureReference = deviceAddress(instance.bottomLevelAS);
    }

    VkAccelerationStructureGeometryKHR geometry{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
    geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    // No instance address is set, because the size query does not read it.
    geometry.geometry.instances = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR};
    VkAccelerationStructureBuildGeometryInfoKHR geometryInfo{
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    geometryInfo.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    geometryInfo.flags = toVkBuildAccelerationStructureFlags(preferFastBuild, preferFastTrace);
    geometryInfo.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    // A top-level structure has exactly one geometry, the instance array. Its primitive count is
    // the number of instances, which is why the query below gets the address of instanceCount.
    geometryInfo.geometryCount = 1;
    geometryInfo.pGeometries = &geometry;
    VkAccelerationStructureBuildSizesInfoKHR sizes{
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR};
    vkGetAccelerationStructureBuildSizesKHR(device_, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR,
                                            &geometryInfo, &instanceCount, &sizes);

    // Here the instance records are kept, not the geometry as in the bottom-level case. Resizing
    // first replaces what an earlier call left, so buildInfo can be reused.
    buildInfo.instancesBufferData.resize(records.size() * sizeof(VkAccelerationStructureInstanceKHR));
    std::memcpy(buildInfo.instancesBufferData.data(), records.data(), buildInfo.instancesBufferData.size());
    buildInfo.instanceCount = instanceCount;
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
    buildInfo.scratchSize = roundBuildSize(sizes.buildScratchSize);
    buildInfo.accelerationStructureSize = roundBuildSize(sizes.accelerationStructureSize);
}

} // namespace ferrin
