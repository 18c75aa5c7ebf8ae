// The numbers of Direct3D 12 and DXGI that the back end's rules produce, written out here so that the
// rules build without the platform's headers. Names follow the platform's enumerations without their
// prefixes; a test compiled against the platform's Direct3D 12 headers checks them (all but DXGI's
// adapter, swap-chain and present values and GPU_UPLOAD, which those headers do not have).
#pragma once

#include <cstdint>

namespace ferrin {

namespace D3D12ResourceState {
enum Bits : std::uint32_t {
    COMMON = 0x0,
    VERTEX_AND_CONSTANT_BUFFER = 0x1,
    INDEX_BUFFER = 0x2,
    RENDER_TARGET = 0x4,
    UNORDERED_ACCESS = 0x8,
    DEPTH_WRITE = 0x10,
    DEPTH_READ = 0x20,
    NON_PIXEL_SHADER_RESOURCE = 0x40,
    PIXEL_SHADER_RESOURCE = 0x80,
    COPY_DEST = 0x400,
    COPY_SOURCE = 0x800,
    RESOLVE_DEST = 0x1000,
    RESOLVE_SOURCE = 0x2000,
    RAYTRACING_ACCELERATION_STRUCTURE = 0x400000,
    GENERIC_READ = 0xAC3,
    PRESENT = 0x0,
};
} // namespace D3D12ResourceState

enum class D3D12HeapType : std::uint32_t {
    DEFAULT = 1,
    UPLOAD = 2,
    READBACK = 3,
    CUSTOM = 4,
    GPU_UPLOAD = 5
};

namespace D3D12HeapFlag {
enum Bits : std::uint32_t { NONE = 0x0, ALLOW_ONLY_BUFFERS = 0xC0 };
} // namespace D3D12HeapFlag

enum class D3D12ResourceDimension : std::uint32_t { UNKNOWN = 0, BUFFER, TEXTURE1D, TEXTURE2D, TEXTURE3D };

enum class D3D12TextureLayout : std::uint32_t { UNKNOWN = 0, ROW_MAJOR = 1 };

namespace D3D12ResourceFlag {
enum Bits : std::uint32_t {
    NONE = 0x0,
    ALLOW_RENDER_TARGET = 0x1,
    ALLOW_DEPTH_STENCIL = 0x2,
    ALLOW_UNORDERED_ACCESS = 0x4,
};
} // namespace D3D12ResourceFlag

enum class D3D12DescriptorHeapType : std::uint32_t { CBV_SRV_UAV = 0, SAMPLER, RTV, DSV };

enum class D3D12DescriptorRangeType : std::uint32_t { SRV = 0, UAV, CBV, SAMPLER };

enum class D3D12RootParameterType : std::uint32_t { DESCRIPTOR_TABLE = 0, CONSTANTS_32BIT, CBV, SRV, UAV };

enum class D3D12ShaderVisibility : std::uint32_t { ALL = 0, VERTEX, HULL, DOMAIN, GEOMETRY, PIXEL };

namespace D3D12RootSignatureFlag {
enum Bits : std::uint32_t {
    NONE = 0x0,
    ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT = 0x1,
    LOCAL_ROOT_SIGNATURE = 0x80,
};
} // namespace D3D12RootSignatureFlag

enum class D3D12StaticBorderColor : std::uint32_t { TRANSPARENT_BLACK = 0, OPAQUE_BLACK, OPAQUE_WHITE };

enum class D3D12TextureAddressMode : std::uint32_t { WRAP = 1, MIRROR, CLAMP, BORDER, MIRROR_ONCE };

enum class D3D12ComparisonFunc : std::uint32_t {
    NEVER = 1,
    LESS,
    EQUAL,
    LESS_EQUAL,
    GREATER,
    NOT_EQUAL,
    GREATER_EQUAL,
    ALWAYS
};

// A filter is an encoding (see encodeBasicFilter); these two are the anisotropic ones.
namespace D3D12Filter {
enum Bits : std::uint32_t { ANISOTROPIC = 0x55, COMPARISON_ANISOTROPIC = 0xD5 };
} // namespace D3D12Filter

enum class D3D12StencilOp : std::uint32_t { KEEP = 1, ZERO, REPLACE, INCR_SAT, DECR_SAT, INVERT, INCR, DECR };

enum class D3D12Blend : std::uint32_t {
    ZERO = 1,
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
    BLEND_FACTOR = 14,
    INV_BLEND_FACTOR,
    SRC1_COLOR,
    INV_SRC1_COLOR,
    SRC1_ALPHA,
    INV_SRC1_ALPHA
};

enum class D3D12BlendOp : std::uint32_t { ADD = 1, SUBTRACT, REV_SUBTRACT, MIN, MAX };

enum class D3D12LogicOp : std::uint32_t {
    CLEAR = 0,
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

enum class D3D12CullMode : std::uint32_t { NONE = 1, FRONT, BACK };

enum class D3D12PrimitiveTopologyType : std::uint32_t { UNDEFINED = 0, POINT, LINE, TRIANGLE };

enum class D3D12PrimitiveTopology : std::uint32_t {
    UNDEFINED = 0,
    POINTLIST,
    LINELIST,
    LINESTRIP,
    TRIANGLELIST,
    TRIANGLESTRIP
};

enum class D3D12IndexBufferStripCutValue : std::uint32_t { DISABLED = 0, VALUE_0xFFFF = 1 };

enum class D3D12InputClassification : std::uint32_t { PER_VERTEX_DATA = 0, PER_INSTANCE_DATA = 1 };

enum class D3D12CommandListType : std::uint32_t { DIRECT = 0, COMPUTE = 2, COPY = 3 };

enum class D3D12ResolveMode : std::uint32_t { MIN = 1, MAX = 2, AVERAGE = 3 };

enum class D3D12SrvDimension : std::uint32_t {
    UNKNOWN = 0,
    BUFFER,
    TEXTURE1D,
    TEXTURE1DARRAY,
    TEXTURE2D,
    TEXTURE2DARRAY,
    TEXTURE2DMS,
    TEXTURE2DMSARRAY,
    TEXTURE3D,
    TEXTURECUBE,
    TEXTURECUBEARRAY,
    RAYTRACING_ACCELERATION_STRUCTURE
};

enum class D3D12UavDimension : std::uint32_t {
    UNKNOWN = 0,
    BUFFER,
    TEXTURE1D,
    TEXTURE1DARRAY,
    TEXTURE2D,
    TEXTURE2DARRAY,
    TEXTURE3D = 8
};

enum class D3D12RtvDimension : std::uint32_t {
    UNKNOWN = 0,
    BUFFER,
    TEXTURE1D,
    TEXTURE1DARRAY,
    TEXTURE2D,
    TEXTURE2DARRAY,
    TEXTURE2DMS,
    TEXTURE2DMSARRAY,
    TEXTURE3D
};

enum class D3D12DsvDimension : std::uint32_t {
    UNKNOWN = 0,
    TEXTURE1D,
    TEXTURE1DARRAY,
    TEXTURE2D,
    TEXTURE2DARRAY,
    TEXTURE2DMS,
    TEXTURE2DMSARRAY
};

namespace D3D12DsvFlag {
enum Bits : std::uint32_t { NONE = 0x0, READ_ONLY_DEPTH = 0x1 };
} // namespace D3D12DsvFlag

// RAW is 0x1 for both shader-resource and unordered-access buffer views.
namespace D3D12BufferViewFlag {
enum Bits : std::uint32_t { NONE = 0x0, RAW = 0x1 };
} // namespace D3D12BufferViewFlag

// r | g << 3 | b << 6 | a << 9 | 0x1000 with each channel reading itself.
inline constexpr std::uint32_t d3d12DefaultComponentMapping = 0x1688;

namespace D3D12RaytracingGeometryFlag {
enum Bits : std::uint32_t { NONE = 0x0, OPAQUE = 0x1, NO_DUPLICATE_ANYHIT_INVOCATION = 0x2 };
} // namespace D3D12RaytracingGeometryFlag

namespace D3D12RaytracingBuildFlag {
enum Bits : std::uint32_t { NONE = 0x0, PREFER_FAST_TRACE = 0x4, PREFER_FAST_BUILD = 0x8 };
} // namespace D3D12RaytracingBuildFlag

enum class D3D12RaytracingTier : std::uint32_t { NOT_SUPPORTED = 0, TIER_1_0 = 10, TIER_1_1 = 11 };

inline constexpr std::uint32_t d3d12ShaderIdentifierSize = 32;
inline constexpr std::uint32_t d3d12ShaderTableAlignment = 64;
inline constexpr std::uint32_t d3d12ConstantBufferAlignment = 256;
inline constexpr std::uint32_t d3d12ShaderModel60 = 0x60;

// DXGI's adapter, swap-chain and present values.
namespace DxgiAdapterFlag {
enum Bits : std::uint32_t { NONE = 0x0, REMOTE = 0x1, SOFTWARE = 0x2 };
} // namespace DxgiAdapterFlag

namespace DxgiSwapChainFlag {
enum Bits : std::uint32_t { NONE = 0x0, FRAME_LATENCY_WAITABLE_OBJECT = 0x40, ALLOW_TEARING = 0x800 };
} // namespace DxgiSwapChainFlag

namespace DxgiPresentFlag {
enum Bits : std::uint32_t { NONE = 0x0, ALLOW_TEARING = 0x200 };
} // namespace DxgiPresentFlag

// The platform's result codes, as unsigned 32-bit values.
inline constexpr std::uint32_t hresultInvalidArgument = 0x80070057;
inline constexpr std::uint32_t dxgiErrorNotFound = 0x887A0002;

} // namespace ferrin
