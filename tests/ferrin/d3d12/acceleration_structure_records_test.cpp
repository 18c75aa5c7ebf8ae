// Acceleration-structure build records: flags, the size of instance arrays, and the fields of the
// records (whose layout the platform-header test checks).
#include "ferrin/d3d12/acceleration_structure_records.h"
#include "ferrin/d3d12/d3d12_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace acceleration_structure_records_test {

// Reads one field back out of a record written as raw bytes, copying it with memcpy because an
// offset into a byte vector promises no alignment for the wider type. The tests write a geometry
// and an instance record into such vectors, then check fields at the offsets the library
// publishes. Flag values and the rounded size of instance arrays are checked on their own first.
template <typename Value> Value at(const std::vector<std::uint8_t>& bytes, std::uint32_t offset) {
    Value value;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

TEST(D3D12AccelerationStructures, FlagsAndInstanceArraySizes) {
    EXPECT_EQ(ferrin::d3d12BuildFlags(false, false), 0u);
    // The first argument contributes 8 and the second 4, independently, so both together give 12.
    EXPECT_EQ(ferrin::d3d12BuildFlags(true, false), 8u);
    EXPECT_EQ(ferrin::d3d12BuildFlags(false, true), 4u);
    EXPECT_EQ(ferrin::d3d12BuildFlags(true, true), 12u);
    EXPECT_EQ(ferrin::d3d12InstanceArraySize(0), 0u);
    EXPECT_EQ(ferrin::d3d12InstanceArraySize(1), 256u);
    // Records of 64 bytes are rounded up to a multiple of 256: four fill 256 exactly, while five
    // need 320 and get 512.
    EXPECT_EQ(ferrin::d3d12InstanceArraySize(4), 256u);
    EXPECT_EQ(ferrin::d3d12InstanceArraySize(5), 512u);
}

TEST(D3D12AccelerationStructures, ARecordOfEachKind) {
    using G = ferrin::D3D12GeometryRecordOffsets;
    ferrin::RenderBottomLevelASMesh mesh;
    mesh.vertexFormat = ferrin::RenderFormat::R32G32B32_FLOAT;
    mesh.vertexCount = 3;
    mesh.vertexStride = 16;
    // The 0xEE filling proves that the zero fields checked below were written and not merely left
    // alone.
    std::vector<std::uint8_t> geometry(ferrin::d3d12GeometryRecordSize, 0xEE);
    ferrin::writeD3D12GeometryRecord(geometry.data(), mesh, 0, 0x4000);
    EXPECT_EQ(at<std::uint32_t>(geometry, G::flags),
              ferrin::D3D12RaytracingGeometryFlag::NO_DUPLICATE_ANYHIT_INVOCATION);
    EXPECT_EQ(at<std::uint32_t>(geometry, G::indexFormat), 0u);
    // DXGI numbers the three-channel 32-bit float format 6.
    EXPECT_EQ(at<std::uint32_t>(geometry, G::vertexFormat), 6u);
    EXPECT_EQ(at<std::uint64_t>(geometry, G::indexBuffer), 0u);
    EXPECT_EQ(at<std::uint64_t>(geometry, G::vertexBuffer), 0x4000u);
    EXPECT_EQ(at<std::uint64_t>(geometry, G::vertexStride), 16u);

    using I = ferrin::D3D12InstanceRecordOffsets;
    ferrin::RenderTopLevelASInstance instance;
    // The ID has 24 bits in the record and the mask 8, so both values here are too wide. They are
    // cut to 0xFFFFFF and 0xFF, which together fill the 32-bit word.
    instance.instanceID = 0xFFFFFFFF;
    instance.instanceMask = 0x1FF;
    instance.instanceContributionToHitGroupIndex = 2;
    instance.flags = 1;
    instance.transform[1][1] = 2.0f;
    std::vector<std::uint8_t> record(ferrin::d3d12InstanceRecordSize, 0);
    ferrin::writeD3D12InstanceRecord(record.data(), instance, 0xABC00);
    EXPECT_EQ(at<std::uint32_t>(record, I::instanceIdAndMask), 0xFFFFFFFFu);
    // The contribution sits in the low 24 bits and the flags in the top 8: (1 << 24) | 2.
    EXPECT_EQ(at<std::uint32_t>(record, I::hitGroupIndexAndFlags), 0x01000002u);
    // The matrix is stored in rows of four floats, so element [1][1] is number 1 * 4 + 1 = 5, at
    // byte 20.
    EXPECT_EQ(at<float>(record, I::transform + 5 * 4), 2.0f);
    EXPECT_EQ(at<std::uint64_t>(record, I::accelerationStructure), 0xABC00u);
}

} // namespace acceleration_structure_records_test
