// The enumerations of the render interface. All are 32-bit; 0 means unknown or none unless a member
// says otherwise. A back end maps only the listed values.
#pragma once

#include <cstdint>

namespace ferrin {

enum class RenderTextureDimension : std::uint32_t { UNKNOWN = 0, TEXTURE_1D, TEXTURE_2D, TEXTURE_3D };

// 1D and 2D views of more than one layer are array views; cube views of 7 or more layers are cube
// arrays.
enum class RenderTextureViewDimension : std::uint32_t {
    UNKNOWN = 0,
    TEXTURE_1D,
    TEXTURE_2D,
    TEXTURE_3D,
    TEXTURE_CUBE
};

enum class RenderHeapType : std::uint32_t {
    UNKNOWN = 0,
    DEFAULT,   // device-local
    UPLOAD,    // host-visible, written sequentially by the CPU
    READBACK,  // host-visible, read randomly by the CPU
    GPU_UPLOAD // device-local and host-visible
};

enum class RenderTextureArrangement : std::uint32_t {
    UNKNOWN = 0, // the driver's optimal tiling
    ROW_MAJOR    // linear
};

enum class RenderCommandListType : std::uint32_t { UNKNOWN = 0, DIRECT, COMPUTE, COPY };

enum class RenderShaderFormat : std::uint32_t { UNKNOWN = 0, DXIL, SPIRV };

enum class RenderPipelineType : std::uint32_t { UNKNOWN = 0, COMPUTE, GRAPHICS, RAYTRACING };

enum class RenderDeviceType : std::uint32_t { UNKNOWN = 0, INTEGRATED, DISCRETE, VIRTUAL, CPU };

enum class RenderTextureLayout : std::uint32_t {
    UNKNOWN = 0,
    GENERAL,
    SHADER_READ,
    COLOR_WRITE,
    DEPTH_WRITE,
    DEPTH_READ,
    COPY_SOURCE,
    COPY_DEST,
    RESOLVE_SOURCE,
    RESOLVE_DEST,
    PRESENT
};

enum class RenderFilter : std::uint32_t { UNKNOWN = 0, NEAREST, LINEAR };

enum class RenderMipmapMode : std::uint32_t { UNKNOWN = 0, NEAREST, LINEAR };

enum class RenderTextureAddressMode : std::uint32_t { UNKNOWN = 0, WRAP, MIRROR, CLAMP, BORDER, MIRROR_ONCE };

enum class RenderBorderColor : std::uint32_t { UNKNOWN = 0, TRANSPARENT_BLACK, OPAQUE_BLACK, OPAQUE_WHITE };

enum class RenderComparisonFunction : std::uint32_t {
    UNKNOWN = 0,
    NEVER,
    LESS,
    EQUAL,
    LESS_EQUAL,
    GREATER,
    NOT_EQUAL,
    GREATER_EQUAL,
    ALWAYS
};

// 0 is the identity here, not unknown. Stored as bytes in RenderComponentMapping.
enum class RenderSwizzle : std::uint8_t { IDENTITY = 0, ZERO, ONE, R, G, B, A };

enum class RenderPrimitiveTopology : std::uint32_t {
    UNKNOWN = 0,
    POINT_LIST,
    LINE_LIST,
    LINE_STRIP,
    TRIANGLE_LIST,
    TRIANGLE_STRIP,
    TRIANGLE_FAN
};

enum class RenderCullMode : std::uint32_t { UNKNOWN = 0, NONE, FRONT, BACK };

// Every value but COUNTER_CLOCKWISE is treated as clockwise.
enum class RenderFrontFace : std::uint32_t { UNKNOWN = 0, CLOCKWISE, COUNTER_CLOCKWISE };

enum class RenderBlend : std::uint32_t {
    UNKNOWN = 0,
    ZERO,
    ONE,
    SRC_COLOR,
    INV_SRC_COLOR,
    SRC_ALPHA,
    INV_SRC_ALPHA,
    DEST_ALPHA,
    INV_DEST_ALPHA,
    DEST_COLOR,
    INV_DEST_COLOR,
    SRC_ALPHA_SAT,
    BLEND_FACTOR,
    INV_BLEND_FACTOR,
    SRC1_COLOR,
    INV_SRC1_COLOR,
    SRC1_ALPHA,
    INV_SRC1_ALPHA
};

enum class RenderBlendOperation : std::uint32_t { UNKNOWN = 0, ADD, SUBTRACT, REV_SUBTRACT, MIN, MAX };

enum class RenderLogicOperation : std::uint32_t {
    UNKNOWN = 0,
    CLEAR,
    SET,
    COPY,
    COPY_INVERTED,
    NOOP,
    INVERT,
    AND,
    NAND,
    OR,
    NOR,
    XOR,
    EQUIV,
    AND_REVERSE,
    AND_INVERTED,
    OR_REVERSE,
    OR_INVERTED
};

enum class RenderStencilOp : std::uint32_t {
    UNKNOWN = 0,
    KEEP,
    ZERO,
    REPLACE,
    INCREMENT_AND_CLAMP,
    DECREMENT_AND_CLAMP,
    INVERT,
    INCREMENT_AND_WRAP,
    DECREMENT_AND_WRAP
};

enum class RenderInputSlotClassification : std::uint32_t { UNKNOWN = 0, PER_VERTEX_DATA, PER_INSTANCE_DATA };

enum class RenderDescriptorRangeType : std::uint32_t {
    UNKNOWN = 0,
    CONSTANT_BUFFER,
    FORMATTED_BUFFER,
    READ_WRITE_FORMATTED_BUFFER,
    TEXTURE,
    READ_WRITE_TEXTURE,
    SAMPLER,
    STRUCTURED_BUFFER,
    READ_WRITE_STRUCTURED_BUFFER,
    BYTE_ADDRESS_BUFFER,
    READ_WRITE_BYTE_ADDRESS_BUFFER,
    ACCELERATION_STRUCTURE
};

enum class RenderRootDescriptorType : std::uint32_t {
    UNKNOWN = 0,
    CONSTANT_BUFFER,
    SHADER_RESOURCE,
    UNORDERED_ACCESS
};

enum class RenderAccelerationStructureType : std::uint32_t { UNKNOWN = 0, TOP_LEVEL, BOTTOM_LEVEL };

enum class RenderRaytracingShaderType : std::uint32_t {
    UNKNOWN = 0,
    RAYGEN,
    MISS,
    CLOSEST_HIT,
    ANY_HIT,
    INTERSECTION,
    CALLABLE
};

// 0 is MIN here, not unknown; values from 3 up count as AVERAGE.
enum class RenderResolveMode : std::uint32_t { MIN = 0, MAX, AVERAGE };

enum class RenderTextureCopyType : std::uint32_t { UNKNOWN = 0, SUBRESOURCE, PLACED_FOOTPRINT };

} // namespace ferrin
