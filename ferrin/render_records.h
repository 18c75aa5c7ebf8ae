// The small records that command-list and device operations take: buffer references and views,
// viewports and rectangles, barriers, copy locations, multisampling, and the ray-tracing build and
// shader-binding-table records.
#pragma once

#include "ferrin/render_enums.h"
#include "ferrin/render_flags.h"
#include "ferrin/render_format.h"
#include "ferrin/render_forward.h"

#include <cstdint>
#include <vector>

namespace ferrin {

// A place in a buffer. The buffer may be null where an operation allows it.
struct RenderBufferReference {
    const RenderBuffer* buffer = nullptr;
    std::uint64_t offset = 0;
};

// A byte range [begin, end) of a buffer.
struct RenderRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

struct RenderBufferStructuredView {
    std::uint32_t structureByteStride = 0;
    std::uint32_t firstElement = 0;
};

// The stride of a bound vertex buffer comes from the input slots handed to setVertexBuffers.
struct RenderVertexBufferView {
    RenderBufferReference buffer;
    std::uint32_t size = 0;
};

// format is R32_UINT, R16_UINT or R8_UINT.
struct RenderIndexBufferView {
    RenderBufferReference buffer;
    std::uint32_t size = 0;
    RenderFormat format = RenderFormat::UNKNOWN;
};

struct RenderInputSlot {
    std::uint32_t index = 0;
    std::uint32_t stride = 0;
    RenderInputSlotClassification classification = RenderInputSlotClassification::PER_VERTEX_DATA;
};

struct RenderInputElement {
    const char* semanticName = nullptr;
    std::uint32_t semanticIndex = 0;
    std::uint32_t location = 0;
    RenderFormat format = RenderFormat::UNKNOWN;
    std::uint32_t slotIndex = 0;
    std::uint32_t alignedByteOffset = 0;
};

// Passed to the platform unchanged.
struct RenderViewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
};

// Width is right - left, height bottom - top.
struct RenderRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// A source region of a texture copy.
struct RenderBox {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t front = 0;
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;
    std::uint32_t back = 0;
};

struct RenderColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

struct RenderBufferBarrier {
    RenderBuffer* buffer = nullptr;
    std::uint32_t access = RenderBufferAccess::NONE; // RenderBufferAccess set
};

// layout is the layout to change to; the texture remembers the one it is in.
struct RenderTextureBarrier {
    RenderTexture* texture = nullptr;
    RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;
};

// One end of a texture copy: a texture subresource, or a placed footprint in a buffer.
struct RenderTextureCopyLocation {
    const RenderTexture* texture = nullptr;
    const RenderBuffer* buffer = nullptr;
    RenderTextureCopyType type = RenderTextureCopyType::UNKNOWN;

    // SUBRESOURCE: the Vulkan back end reads the mip level only.
    struct Subresource {
        std::uint32_t mipLevel = 0;
        std::uint32_t arrayIndex = 0;
    } subresource;

    // PLACED_FOOTPRINT: rowWidth is in texels, offset in bytes into the buffer.
    struct PlacedFootprint {
        RenderFormat format = RenderFormat::UNKNOWN;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t depth = 0;
        std::uint32_t rowWidth = 0;
        std::uint64_t offset = 0;
    } placedFootprint;
};

// One sample position in sixteenths of a pixel from the pixel centre, -8 to 7.
struct RenderSampleLocation {
    std::int8_t x = 0;
    std::int8_t y = 0;
};

struct RenderMultisampling {
    std::uint32_t sampleCount = RenderSampleCount::COUNT_1; // one RenderSampleCount bit
    RenderSampleLocation sampleLocations[16] = {};
    bool sampleLocationsEnabled = false;
};

// A colour of four floats, or a depth followed by an 8-bit stencil value. Only the Direct3D 12 back
// end uses it.
struct RenderClearValue {
    RenderFormat format = RenderFormat::UNKNOWN;
    union {
        float color[4];
        struct {
            float depth;
            std::uint8_t stencil;
        } depthStencil;
    };

    RenderClearValue() : color{0.0f, 0.0f, 0.0f, 0.0f} {}
};

struct RenderComponentMapping {
    RenderSwizzle r = RenderSwizzle::IDENTITY;
    RenderSwizzle g = RenderSwizzle::IDENTITY;
    RenderSwizzle b = RenderSwizzle::IDENTITY;
    RenderSwizzle a = RenderSwizzle::IDENTITY;
};

// A specialisation constant: its id and its 32-bit value.
struct RenderSpecConstant {
    std::uint32_t index = 0;
    std::uint32_t value = 0;
};

// A program of a pipeline: 0 for compute and graphics pipelines, the shader-group index for ray
// tracing.
struct RenderPipelineProgram {
    std::uint32_t index = 0;
};

struct RenderBottomLevelASMesh {
    RenderBufferReference indexBuffer;
    RenderBufferReference vertexBuffer;
    RenderFormat indexFormat = RenderFormat::UNKNOWN;
    RenderFormat vertexFormat = RenderFormat::UNKNOWN;
    std::uint32_t indexCount = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t vertexStride = 0;
    bool isOpaque = false;
};

// Instance flags as both platforms define them (bit 0x1 disables triangle culling). The fields use
// their low 24 or 8 bits as noted.
struct RenderTopLevelASInstance {
    RenderBufferReference bottomLevelAS;                   // the bottom-level structure's buffer
    std::uint32_t instanceID = 0;                          // low 24 bits
    std::uint32_t instanceMask = 0;                        // low 8 bits
    std::uint32_t instanceContributionToHitGroupIndex = 0; // low 24 bits
    std::uint32_t flags = 0;                               // low 8 bits
    float transform[3][4] = {};                            // row-major
};

// Filled by RenderDevice::setBottomLevelASBuildInfo; sizes are multiples of 256.
struct RenderBottomLevelASBuildInfo {
    std::uint32_t meshCount = 0;
    std::uint32_t primitiveCount = 0;
    std::vector<std::uint32_t> meshPrimitiveCounts;
    bool preferFastBuild = false;
    bool preferFastTrace = false;
    std::uint64_t scratchSize = 0;
    std::uint64_t accelerationStructureSize = 0;
    std::vector<std::uint8_t> buildData; // the back end's geometry records
};

// Filled by RenderDevice::setTopLevelASBuildInfo; the caller uploads instancesBufferData.
struct RenderTopLevelASBuildInfo {
    std::vector<std::uint8_t> instancesBufferData; // the platform's instance records
    std::uint32_t instanceCount = 0;
    bool preferFastBuild = false;
    bool preferFastTrace = false;
    std::uint64_t scratchSize = 0;
    std::uint64_t accelerationStructureSize = 0;
};

// A list of program indices (as getProgram answers them).
struct RenderShaderBindingGroup {
    const std::uint32_t* pipelinePrograms = nullptr;
    std::uint32_t pipelineProgramsCount = 0;
};

struct RenderShaderBindingGroups {
    RenderShaderBindingGroup rayGen;
    RenderShaderBindingGroup miss;
    RenderShaderBindingGroup hitGroup;
    RenderShaderBindingGroup callable;
};

struct RenderShaderBindingGroupInfo {
    std::uint64_t offset = 0;     // of the group's records in the table
    std::uint64_t size = 0;       // bytes
    std::uint32_t stride = 0;     // bytes per record
    std::uint32_t startIndex = 0; // record to start from when tracing
};

struct RenderShaderBindingGroupsInfo {
    RenderShaderBindingGroupInfo rayGen;
    RenderShaderBindingGroupInfo miss;
    RenderShaderBindingGroupInfo hitGroup;
    RenderShaderBindingGroupInfo callable;
};

// Filled by RenderDevice::setShaderBindingTableInfo; the caller uploads tableBufferData.
struct RenderShaderBindingTableInfo {
    std::vector<std::uint8_t> tableBufferData;
    RenderShaderBindingGroupsInfo groups;
};

} // namespace ferrin
