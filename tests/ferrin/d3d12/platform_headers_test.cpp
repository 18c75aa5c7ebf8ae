// Our numbers for Direct3D 12 and DXGI against the platform's own headers (Debian's copy, with its
// Linux stand-ins for the Windows types): every format of the table, the states, filters and other
// values the rules produce, and the layouts of the records the rules write in the platform's form.
// Almost all of it is checked at compile time; the instance record's bit fields at run time.
#include <wsl/winadapter.h>

#include <directx/d3d12.h>
#include <directx/dxgiformat.h>

#include "ferrin/d3d12/acceleration_structure_records.h"
#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/d3d12/descriptor_heap_allocator.h"
#include "ferrin/d3d12/dxgi_formats.h"
#include "ferrin/d3d12/root_signature_layout.h"
#include "ferrin/d3d12/sampler.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace platform_headers_test {

using ferrin::RenderFormat;

// Equal numbers, whatever the two enumerations.
template <typename Ours, typename Theirs> constexpr bool same(Ours ours, Theirs theirs) {
    // Scoped enumerations do not convert by themselves, and comparing two different enumerations
    // directly is an error or a warning, so both sides go to one wide unsigned type. A negative
    // signed value would be widened with its sign, so such constants need a cast to 32 bits before
    // they come here.
    return static_cast<unsigned long long>(ours) == static_cast<unsigned long long>(theirs);
}

// Every render format maps to the DXGI format of its name; the combined depth-stencil format is
// made typeless.
static_assert(same(ferrin::toDxgiFormat(RenderFormat::UNKNOWN), DXGI_FORMAT_UNKNOWN));
// The static assertions need toDxgiFormat to be usable in constant expressions. If it loses that,
// this file stops compiling, even when the numbers are still right.
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32G32B32A32_TYPELESS),
                   DXGI_FORMAT_R32G32B32A32_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32G32B32A32_FLOAT), DXGI_FORMAT_R32G32B32A32_FLOAT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32G32B32A32_UINT), DXGI_FORMAT_R32G32B32A32_UINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32G32B32A32_SINT), DXGI_FORMAT_R32G32B32A32_SINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32G32B32_TYPELESS), DXGI_FORMAT_R32G32B32_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32G32B32_FLOAT), DXGI_FORMAT_R32G32B32_FLOAT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32G32B32_UINT), DXGI_FORMAT_R32G32B32_UINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32G32B32_SINT), DXGI_FORMAT_R32G32B32_SINT));
// The typeless, float, normalised and integer forms are checked one by one, because neighbouring
// numbers in the DXGI enumeration are easy to swap and a swap would still give a valid format of
// the same size.
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16G16B16A16_TYPELESS),
                   DXGI_FORMAT_R16G16B16A16_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16G16B16A16_FLOAT), DXGI_FORMAT_R16G16B16A16_FLOAT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16G16B16A16_UNORM), DXGI_FORMAT_R16G16B16A16_UNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16G16B16A16_UINT), DXGI_FORMAT_R16G16B16A16_UINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16G16B16A16_SNORM), DXGI_FORMAT_R16G16B16A16_SNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16G16B16A16_SINT), DXGI_FORMAT_R16G16B16A16_SINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32G32_TYPELESS), DXGI_FORMAT_R32G32_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32G32_FLOAT), DXGI_FORMAT_R32G32_FLOAT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32G32_UINT), DXGI_FORMAT_R32G32_UINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32G32_SINT), DXGI_FORMAT_R32G32_SINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R8G8B8A8_TYPELESS), DXGI_FORMAT_R8G8B8A8_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R8G8B8A8_UNORM), DXGI_FORMAT_R8G8B8A8_UNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R8G8B8A8_UINT), DXGI_FORMAT_R8G8B8A8_UINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R8G8B8A8_SNORM), DXGI_FORMAT_R8G8B8A8_SNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R8G8B8A8_SINT), DXGI_FORMAT_R8G8B8A8_SINT));
// Blue comes first in this format, so mapping it to the R8G8B8A8 number would keep the size right
// and swap the red and blue channels.
static_assert(same(ferrin::toDxgiFormat(RenderFormat::B8G8R8A8_UNORM), DXGI_FORMAT_B8G8R8A8_UNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16G16_TYPELESS), DXGI_FORMAT_R16G16_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16G16_FLOAT), DXGI_FORMAT_R16G16_FLOAT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16G16_UNORM), DXGI_FORMAT_R16G16_UNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16G16_UINT), DXGI_FORMAT_R16G16_UINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16G16_SNORM), DXGI_FORMAT_R16G16_SNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16G16_SINT), DXGI_FORMAT_R16G16_SINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32_TYPELESS), DXGI_FORMAT_R32_TYPELESS));
// The depth-only format keeps its own DXGI number, while the combined one below becomes typeless.
// A change that treats the two alike would fail at one of these lines.
static_assert(same(ferrin::toDxgiFormat(RenderFormat::D32_FLOAT), DXGI_FORMAT_D32_FLOAT));
// Typeless storage lets the same resource be viewed in two ways, once as depth-stencil and once as
// a shader input. The formats for those two views are checked further down.
static_assert(same(ferrin::toDxgiFormat(RenderFormat::D32_FLOAT_S8_UINT), DXGI_FORMAT_R32G8X24_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32_FLOAT), DXGI_FORMAT_R32_FLOAT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32_UINT), DXGI_FORMAT_R32_UINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R32_SINT), DXGI_FORMAT_R32_SINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R8G8_TYPELESS), DXGI_FORMAT_R8G8_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R8G8_UNORM), DXGI_FORMAT_R8G8_UNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R8G8_UINT), DXGI_FORMAT_R8G8_UINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R8G8_SNORM), DXGI_FORMAT_R8G8_SNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R8G8_SINT), DXGI_FORMAT_R8G8_SINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16_TYPELESS), DXGI_FORMAT_R16_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16_FLOAT), DXGI_FORMAT_R16_FLOAT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::D16_UNORM), DXGI_FORMAT_D16_UNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16_UNORM), DXGI_FORMAT_R16_UNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16_UINT), DXGI_FORMAT_R16_UINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16_SNORM), DXGI_FORMAT_R16_SNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R16_SINT), DXGI_FORMAT_R16_SINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R8_TYPELESS), DXGI_FORMAT_R8_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R8_UNORM), DXGI_FORMAT_R8_UNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R8_UINT), DXGI_FORMAT_R8_UINT));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R8_SNORM), DXGI_FORMAT_R8_SNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::R8_SINT), DXGI_FORMAT_R8_SINT));
// Block-compressed formats do not share one pattern: BC1, BC2, BC3 and BC7 have an sRGB form, BC4
// and BC5 a signed one, and BC6H has unsigned and signed half floats. Adding a fixed offset per
// family would therefore not work for all of them.
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC1_TYPELESS), DXGI_FORMAT_BC1_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC1_UNORM), DXGI_FORMAT_BC1_UNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC1_UNORM_SRGB), DXGI_FORMAT_BC1_UNORM_SRGB));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC2_TYPELESS), DXGI_FORMAT_BC2_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC2_UNORM), DXGI_FORMAT_BC2_UNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC2_UNORM_SRGB), DXGI_FORMAT_BC2_UNORM_SRGB));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC3_TYPELESS), DXGI_FORMAT_BC3_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC3_UNORM), DXGI_FORMAT_BC3_UNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC3_UNORM_SRGB), DXGI_FORMAT_BC3_UNORM_SRGB));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC4_TYPELESS), DXGI_FORMAT_BC4_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC4_UNORM), DXGI_FORMAT_BC4_UNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC4_SNORM), DXGI_FORMAT_BC4_SNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC5_TYPELESS), DXGI_FORMAT_BC5_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC5_UNORM), DXGI_FORMAT_BC5_UNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC5_SNORM), DXGI_FORMAT_BC5_SNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC6H_TYPELESS), DXGI_FORMAT_BC6H_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC6H_UF16), DXGI_FORMAT_BC6H_UF16));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC6H_SF16), DXGI_FORMAT_BC6H_SF16));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC7_TYPELESS), DXGI_FORMAT_BC7_TYPELESS));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC7_UNORM), DXGI_FORMAT_BC7_UNORM));
static_assert(same(ferrin::toDxgiFormat(RenderFormat::BC7_UNORM_SRGB), DXGI_FORMAT_BC7_UNORM_SRGB));

// These are our own names for DXGI numbers, checked directly and not through a render format. The
// depth formats need them, as the typeless, depth and readable forms all differ.
static_assert(same(ferrin::DxgiFormat::R32G8X24_TYPELESS, DXGI_FORMAT_R32G8X24_TYPELESS));
static_assert(same(ferrin::DxgiFormat::D32_FLOAT_S8X24_UINT, DXGI_FORMAT_D32_FLOAT_S8X24_UINT));
static_assert(same(ferrin::DxgiFormat::R32_FLOAT_X8X24_TYPELESS, DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS));
static_assert(same(ferrin::DxgiFormat::R32_TYPELESS, DXGI_FORMAT_R32_TYPELESS));
static_assert(same(ferrin::DxgiFormat::D32_FLOAT, DXGI_FORMAT_D32_FLOAT));
static_assert(same(ferrin::DxgiFormat::R32_FLOAT, DXGI_FORMAT_R32_FLOAT));
// Reading the combined format in a shader gives the depth part as a float and leaves the stencil
// bits out, so the view format differs from both the resource format and the depth-stencil format.
static_assert(same(ferrin::toDxgiShaderReadFormat(RenderFormat::D32_FLOAT_S8_UINT),
                   DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS));
// The same render format thus has three DXGI forms: typeless for the resource, this one for
// depth-stencil views, and the one above for shader reads. Using one in another's place makes the
// view creation fail.
static_assert(same(ferrin::toDxgiDepthStencilFormat(RenderFormat::D32_FLOAT_S8_UINT),
                   DXGI_FORMAT_D32_FLOAT_S8X24_UINT));

namespace State = ferrin::D3D12ResourceState;
// Resource states are bit flags that can be combined, so each value has to match exactly; a wrong
// bit would name a different state and not just an unknown one.
static_assert(same(State::COMMON, D3D12_RESOURCE_STATE_COMMON));
static_assert(same(State::VERTEX_AND_CONSTANT_BUFFER, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER));
static_assert(same(State::INDEX_BUFFER, D3D12_RESOURCE_STATE_INDEX_BUFFER));
static_assert(same(State::RENDER_TARGET, D3D12_RESOURCE_STATE_RENDER_TARGET));
static_assert(same(State::UNORDERED_ACCESS, D3D12_RESOURCE_STATE_UNORDERED_ACCESS));
static_assert(same(State::DEPTH_WRITE, D3D12_RESOURCE_STATE_DEPTH_WRITE));
static_assert(same(State::DEPTH_READ, D3D12_RESOURCE_STATE_DEPTH_READ));
// Shader reads are split into two bits, one for the pixel stage and one for the other stages. A
// resource read by both needs both bits.
static_assert(same(State::NON_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE));
static_assert(same(State::PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE));
static_assert(same(State::COPY_DEST, D3D12_RESOURCE_STATE_COPY_DEST));
static_assert(same(State::COPY_SOURCE, D3D12_RESOURCE_STATE_COPY_SOURCE));
static_assert(same(State::RESOLVE_DEST, D3D12_RESOURCE_STATE_RESOLVE_DEST));
static_assert(same(State::RESOLVE_SOURCE, D3D12_RESOURCE_STATE_RESOLVE_SOURCE));
static_assert(same(State::RAYTRACING_ACCELERATION_STRUCTURE,
                   D3D12_RESOURCE_STATE_RAYTRACING_ACCELERATION_STRUCTURE));
// The platform defines this value as several read states joined together, so it matches only if
// the whole combination is right.
static_assert(same(State::GENERIC_READ, D3D12_RESOURCE_STATE_GENERIC_READ));
// PRESENT has the same number as COMMON on the platform, so the two cannot be told apart by value.
static_assert(same(State::PRESENT, D3D12_RESOURCE_STATE_PRESENT));

// Heap types start at 1 in the platform header, so a zeroed heap type is not DEFAULT.
static_assert(same(ferrin::D3D12HeapType::DEFAULT, D3D12_HEAP_TYPE_DEFAULT));
static_assert(same(ferrin::D3D12HeapType::UPLOAD, D3D12_HEAP_TYPE_UPLOAD));
static_assert(same(ferrin::D3D12HeapType::READBACK, D3D12_HEAP_TYPE_READBACK));
static_assert(same(ferrin::D3D12HeapType::CUSTOM, D3D12_HEAP_TYPE_CUSTOM));
// Despite its name this is not a single bit: the platform builds it from the flags that deny the
// texture kinds.
static_assert(same(ferrin::D3D12HeapFlag::ALLOW_ONLY_BUFFERS, D3D12_HEAP_FLAG_ALLOW_ONLY_BUFFERS));

// Buffers and textures share one dimension enumeration here, and it is separate from the view
// dimensions checked below, whose numbers must not be used in its place.
static_assert(same(ferrin::D3D12ResourceDimension::BUFFER, D3D12_RESOURCE_DIMENSION_BUFFER));
static_assert(same(ferrin::D3D12ResourceDimension::TEXTURE1D, D3D12_RESOURCE_DIMENSION_TEXTURE1D));
static_assert(same(ferrin::D3D12ResourceDimension::TEXTURE2D, D3D12_RESOURCE_DIMENSION_TEXTURE2D));
static_assert(same(ferrin::D3D12ResourceDimension::TEXTURE3D, D3D12_RESOURCE_DIMENSION_TEXTURE3D));
// Direct3D 12 requires the row-major layout for buffer resources, so a wrong number here would
// make buffer creation fail.
static_assert(same(ferrin::D3D12TextureLayout::ROW_MAJOR, D3D12_TEXTURE_LAYOUT_ROW_MAJOR));
// These flags are joined with a bitwise or when a resource allows several uses, so each must be
// the platform's own bit.
static_assert(same(ferrin::D3D12ResourceFlag::ALLOW_RENDER_TARGET, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET));
static_assert(same(ferrin::D3D12ResourceFlag::ALLOW_DEPTH_STENCIL, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL));
static_assert(same(ferrin::D3D12ResourceFlag::ALLOW_UNORDERED_ACCESS,
                   D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS));

// A heap's type decides which descriptors fit in it. The four shapes are checked through their
// type field, so a shape given another heap's number fails here and not at the first descriptor
// write.
static_assert(same(ferrin::d3d12ViewHeapShape.type, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV));
static_assert(same(ferrin::d3d12SamplerHeapShape.type, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER));
static_assert(same(ferrin::d3d12ColorTargetHeapShape.type, D3D12_DESCRIPTOR_HEAP_TYPE_RTV));
static_assert(same(ferrin::d3d12DepthTargetHeapShape.type, D3D12_DESCRIPTOR_HEAP_TYPE_DSV));

// Range types and root parameter types list the same views in a different order: a range counts
// SRV, UAV, CBV from 0, while the parameters below have CBV, SRV, UAV from 2. One must not be cast
// to the other.
static_assert(same(ferrin::D3D12DescriptorRangeType::SRV, D3D12_DESCRIPTOR_RANGE_TYPE_SRV));
static_assert(same(ferrin::D3D12DescriptorRangeType::UAV, D3D12_DESCRIPTOR_RANGE_TYPE_UAV));
static_assert(same(ferrin::D3D12DescriptorRangeType::CBV, D3D12_DESCRIPTOR_RANGE_TYPE_CBV));
static_assert(same(ferrin::D3D12DescriptorRangeType::SAMPLER, D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER));
// The largest 32-bit value marks a range without an upper bound, so it must not enter arithmetic
// as an ordinary count; adding 1 to it in 32 bits would give 0.
static_assert(same(ferrin::d3d12UnboundedDescriptorCount, UINT_MAX));
static_assert(same(ferrin::D3D12RootParameterType::DESCRIPTOR_TABLE,
                   D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE));
// Our name turns the words round because a C++ identifier cannot begin with a digit.
static_assert(same(ferrin::D3D12RootParameterType::CONSTANTS_32BIT,
                   D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS));
static_assert(same(ferrin::D3D12RootParameterType::CBV, D3D12_ROOT_PARAMETER_TYPE_CBV));
static_assert(same(ferrin::D3D12RootParameterType::SRV, D3D12_ROOT_PARAMETER_TYPE_SRV));
static_assert(same(ferrin::D3D12RootParameterType::UAV, D3D12_ROOT_PARAMETER_TYPE_UAV));
// Visibility is a plain number and not a mask, with other stages between VERTEX and GEOMETRY. Two
// stages therefore cannot be joined with a bitwise or; a parameter that several stages read needs
// ALL.
static_assert(same(ferrin::D3D12ShaderVisibility::ALL, D3D12_SHADER_VISIBILITY_ALL));
static_assert(same(ferrin::D3D12ShaderVisibility::VERTEX, D3D12_SHADER_VISIBILITY_VERTEX));
static_assert(same(ferrin::D3D12ShaderVisibility::GEOMETRY, D3D12_SHADER_VISIBILITY_GEOMETRY));
static_assert(same(ferrin::D3D12ShaderVisibility::PIXEL, D3D12_SHADER_VISIBILITY_PIXEL));
static_assert(same(ferrin::D3D12RootSignatureFlag::ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT,
                   D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT));
static_assert(same(ferrin::D3D12RootSignatureFlag::LOCAL_ROOT_SIGNATURE,
                   D3D12_ROOT_SIGNATURE_FLAG_LOCAL_ROOT_SIGNATURE));
// A static sampler can use only the platform's fixed border colours, in contrast to the sampler
// description below, which carries four floats.
static_assert(same(ferrin::D3D12StaticBorderColor::TRANSPARENT_BLACK,
                   D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK));
static_assert(same(ferrin::D3D12StaticBorderColor::OPAQUE_BLACK, D3D12_STATIC_BORDER_COLOR_OPAQUE_BLACK));
static_assert(same(ferrin::D3D12StaticBorderColor::OPAQUE_WHITE, D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE));

// Filters: the two anisotropic ones and the basic encoding over all sixteen combinations we make.
static_assert(same(ferrin::D3D12Filter::ANISOTROPIC, D3D12_FILTER_ANISOTROPIC));
// The comparison form differs from the plain one by a single bit, the same bit that
// encodeBasicFilter sets for its last argument.
static_assert(same(ferrin::D3D12Filter::COMPARISON_ANISOTROPIC, D3D12_FILTER_COMPARISON_ANISOTROPIC));
// The arguments are minification, magnification, mip and comparison, where true means linear for
// the first three. On the platform they add 0x10, 0x4, 0x1 and 0x80, so all false gives 0. The
// eight plain combinations follow, and each swapped pair of arguments would break at least one of
// them.
static_assert(same(ferrin::encodeBasicFilter(false, false, false, false), D3D12_FILTER_MIN_MAG_MIP_POINT));
static_assert(same(ferrin::encodeBasicFilter(false, false, true, false),
                   D3D12_FILTER_MIN_MAG_POINT_MIP_LINEAR));
static_assert(same(ferrin::encodeBasicFilter(false, true, false, false),
                   D3D12_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT));
static_assert(same(ferrin::encodeBasicFilter(false, true, true, false),
                   D3D12_FILTER_MIN_POINT_MAG_MIP_LINEAR));
static_assert(same(ferrin::encodeBasicFilter(true, false, false, false),
                   D3D12_FILTER_MIN_LINEAR_MAG_MIP_POINT));
static_assert(same(ferrin::encodeBasicFilter(true, false, true, false),
                   D3D12_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR));
static_assert(same(ferrin::encodeBasicFilter(true, true, false, false),
                   D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT));
static_assert(same(ferrin::encodeBasicFilter(true, true, true, false), D3D12_FILTER_MIN_MAG_MIP_LINEAR));
// The comparison bit is independent of the others, so these rows check it with all point, all
// linear and one mixed setting.
static_assert(same(ferrin::encodeBasicFilter(false, false, false, true),
                   D3D12_FILTER_COMPARISON_MIN_MAG_MIP_POINT));
static_assert(same(ferrin::encodeBasicFilter(true, true, true, true),
                   D3D12_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR));
// A mixed example: linear minification 0x10, linear mip 0x1 and comparison 0x80 add up to 0x95,
// with nothing added for point magnification.
static_assert(same(ferrin::encodeBasicFilter(true, false, true, true),
                   D3D12_FILTER_COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR));

// Address modes count from 1 on the platform, so a zero-initialised mode is not WRAP and has to be
// set.
static_assert(same(ferrin::D3D12TextureAddressMode::WRAP, D3D12_TEXTURE_ADDRESS_MODE_WRAP));
static_assert(same(ferrin::D3D12TextureAddressMode::MIRROR, D3D12_TEXTURE_ADDRESS_MODE_MIRROR));
static_assert(same(ferrin::D3D12TextureAddressMode::CLAMP, D3D12_TEXTURE_ADDRESS_MODE_CLAMP));
static_assert(same(ferrin::D3D12TextureAddressMode::BORDER, D3D12_TEXTURE_ADDRESS_MODE_BORDER));
static_assert(same(ferrin::D3D12TextureAddressMode::MIRROR_ONCE, D3D12_TEXTURE_ADDRESS_MODE_MIRROR_ONCE));
// Comparison functions also start at 1. The first, one in the middle and the last are compared,
// which fixes both ends of the range that the translation tests use as raw numbers.
static_assert(same(ferrin::D3D12ComparisonFunc::NEVER, D3D12_COMPARISON_FUNC_NEVER));
static_assert(same(ferrin::D3D12ComparisonFunc::LESS_EQUAL, D3D12_COMPARISON_FUNC_LESS_EQUAL));
static_assert(same(ferrin::D3D12ComparisonFunc::ALWAYS, D3D12_COMPARISON_FUNC_ALWAYS));

// KEEP is 1, the value that the translation test expects as the fallback for an unknown stencil
// operation.
static_assert(same(ferrin::D3D12StencilOp::KEEP, D3D12_STENCIL_OP_KEEP));
static_assert(same(ferrin::D3D12StencilOp::INCR_SAT, D3D12_STENCIL_OP_INCR_SAT));
// On the platform the bare DECR wraps around, while the saturating form has its own name. This is
// the 8 expected for DECREMENT_AND_WRAP in the translation test.
static_assert(same(ferrin::D3D12StencilOp::DECR, D3D12_STENCIL_OP_DECR));
static_assert(same(ferrin::D3D12Blend::ZERO, D3D12_BLEND_ZERO));
// This value and the next stand on the two sides of the gap in the platform's numbering: 11 is
// followed by 14. They confirm the shift by two that the blend translation applies.
static_assert(same(ferrin::D3D12Blend::SRC_ALPHA_SAT, D3D12_BLEND_SRC_ALPHA_SAT));
static_assert(same(ferrin::D3D12Blend::BLEND_FACTOR, D3D12_BLEND_BLEND_FACTOR));
static_assert(same(ferrin::D3D12Blend::INV_SRC1_ALPHA, D3D12_BLEND_INV_SRC1_ALPHA));
static_assert(same(ferrin::D3D12BlendOp::ADD, D3D12_BLEND_OP_ADD));
static_assert(same(ferrin::D3D12BlendOp::MAX, D3D12_BLEND_OP_MAX));
// Logic operations begin at 0, unlike the blend and stencil enumerations, and that is why their
// translation subtracts one.
static_assert(same(ferrin::D3D12LogicOp::CLEAR, D3D12_LOGIC_OP_CLEAR));
static_assert(same(ferrin::D3D12LogicOp::NOOP, D3D12_LOGIC_OP_NOOP));
static_assert(same(ferrin::D3D12LogicOp::OR_INVERTED, D3D12_LOGIC_OP_OR_INVERTED));
static_assert(same(ferrin::D3D12CullMode::NONE, D3D12_CULL_MODE_NONE));
static_assert(same(ferrin::D3D12CullMode::BACK, D3D12_CULL_MODE_BACK));
// The topology type goes into the pipeline state, and the exact topology further down is set on
// the command list. They are separate enumerations with separate numbers: a triangle strip is 5 as
// a topology and 3 as a type.
static_assert(same(ferrin::D3D12PrimitiveTopologyType::TRIANGLE, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE));
static_assert(same(ferrin::D3D12PrimitiveTopologyType::UNDEFINED, D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED));
static_assert(same(ferrin::D3D12PrimitiveTopology::POINTLIST, D3D_PRIMITIVE_TOPOLOGY_POINTLIST));
static_assert(same(ferrin::D3D12PrimitiveTopology::TRIANGLESTRIP, D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP));
// The cut value setting is an enumeration member with a small number, not the index 0xFFFF itself,
// so the two must not be compared or exchanged.
static_assert(same(ferrin::D3D12IndexBufferStripCutValue::VALUE_0xFFFF,
                   D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_0xFFFF));
static_assert(same(ferrin::D3D12InputClassification::PER_INSTANCE_DATA,
                   D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA));

// DIRECT is 0 but COMPUTE is 2, because the platform puts bundles between them. Counting our three
// types from 0 would give the wrong lists.
static_assert(same(ferrin::D3D12CommandListType::DIRECT, D3D12_COMMAND_LIST_TYPE_DIRECT));
static_assert(same(ferrin::D3D12CommandListType::COMPUTE, D3D12_COMMAND_LIST_TYPE_COMPUTE));
static_assert(same(ferrin::D3D12CommandListType::COPY, D3D12_COMMAND_LIST_TYPE_COPY));
static_assert(same(ferrin::D3D12ResolveMode::MIN, D3D12_RESOLVE_MODE_MIN));
static_assert(same(ferrin::D3D12ResolveMode::MAX, D3D12_RESOLVE_MODE_MAX));
static_assert(same(ferrin::D3D12ResolveMode::AVERAGE, D3D12_RESOLVE_MODE_AVERAGE));

// The ends and the last multisampled entry are compared. As the enumeration is in order, a missing
// or extra member before one of them would move it and break the match.
static_assert(same(ferrin::D3D12SrvDimension::BUFFER, D3D12_SRV_DIMENSION_BUFFER));
static_assert(same(ferrin::D3D12SrvDimension::TEXTURE2DMSARRAY, D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY));
static_assert(same(ferrin::D3D12SrvDimension::TEXTURECUBEARRAY, D3D12_SRV_DIMENSION_TEXTURECUBEARRAY));
static_assert(same(ferrin::D3D12SrvDimension::RAYTRACING_ACCELERATION_STRUCTURE,
                   D3D12_SRV_DIMENSION_RAYTRACING_ACCELERATION_STRUCTURE));
// Read-write views use their own enumeration, which has no cube entries. That is why a cube view
// in a read-write slot has no dimension to return.
static_assert(same(ferrin::D3D12UavDimension::TEXTURE2DARRAY, D3D12_UAV_DIMENSION_TEXTURE2DARRAY));
static_assert(same(ferrin::D3D12UavDimension::TEXTURE3D, D3D12_UAV_DIMENSION_TEXTURE3D));
static_assert(same(ferrin::D3D12RtvDimension::TEXTURE1D, D3D12_RTV_DIMENSION_TEXTURE1D));
static_assert(same(ferrin::D3D12RtvDimension::TEXTURE2DMSARRAY, D3D12_RTV_DIMENSION_TEXTURE2DMSARRAY));
static_assert(same(ferrin::D3D12RtvDimension::TEXTURE3D, D3D12_RTV_DIMENSION_TEXTURE3D));
// Depth-stencil dimensions have no buffer entry, so their numbers are one lower than those of
// render targets: TEXTURE1D is 1 here and 2 there. A dimension taken from the other enumeration
// would silently name another shape.
static_assert(same(ferrin::D3D12DsvDimension::TEXTURE1D, D3D12_DSV_DIMENSION_TEXTURE1D));
static_assert(same(ferrin::D3D12DsvDimension::TEXTURE2D, D3D12_DSV_DIMENSION_TEXTURE2D));
static_assert(same(ferrin::D3D12DsvDimension::TEXTURE2DMSARRAY, D3D12_DSV_DIMENSION_TEXTURE2DMSARRAY));
static_assert(same(ferrin::D3D12DsvFlag::READ_ONLY_DEPTH, D3D12_DSV_FLAG_READ_ONLY_DEPTH));
// One constant of ours serves both read and read-write byte-address views. That works only while
// the platform gives both flags the same number, so it is compared with each of them.
static_assert(same(ferrin::D3D12BufferViewFlag::RAW, D3D12_BUFFER_SRV_FLAG_RAW));
static_assert(same(ferrin::D3D12BufferViewFlag::RAW, D3D12_BUFFER_UAV_FLAG_RAW));
// Buffer read views carry this mapping, which passes the four components through in order. A zero
// here would not mean the default: it would read the first component four times.
static_assert(same(ferrin::d3d12DefaultComponentMapping, D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING));

// Geometry flags are bits that may be joined; the run-time test below expects both of them in one
// record.
static_assert(same(ferrin::D3D12RaytracingGeometryFlag::OPAQUE, D3D12_RAYTRACING_GEOMETRY_FLAG_OPAQUE));
static_assert(same(ferrin::D3D12RaytracingGeometryFlag::NO_DUPLICATE_ANYHIT_INVOCATION,
                   D3D12_RAYTRACING_GEOMETRY_FLAG_NO_DUPLICATE_ANYHIT_INVOCATION));
// Asking for a fast trace and asking for a fast build are separate bits here, though the platform
// does not allow the two together in one build.
static_assert(same(ferrin::D3D12RaytracingBuildFlag::PREFER_FAST_TRACE,
                   D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_PREFER_FAST_TRACE));
static_assert(same(ferrin::D3D12RaytracingBuildFlag::PREFER_FAST_BUILD,
                   D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_PREFER_FAST_BUILD));
// Tier numbers are ten times the version, 10 and 11, so they can be compared with less-than to
// test for support.
static_assert(same(ferrin::D3D12RaytracingTier::TIER_1_0, D3D12_RAYTRACING_TIER_1_0));
static_assert(same(ferrin::D3D12RaytracingTier::TIER_1_1, D3D12_RAYTRACING_TIER_1_1));
// Shader table layouts are worked out from the identifier size and the table alignment, so a
// mismatch would place records where the hardware does not look for them.
static_assert(same(ferrin::d3d12ShaderIdentifierSize, D3D12_SHADER_IDENTIFIER_SIZE_IN_BYTES));
static_assert(same(ferrin::d3d12ShaderTableAlignment, D3D12_RAYTRACING_SHADER_TABLE_BYTE_ALIGNMENT));
// This is the 256 behind the rounded constant buffer sizes, such as 1000 bytes becoming 1024.
static_assert(same(ferrin::d3d12ConstantBufferAlignment, D3D12_CONSTANT_BUFFER_DATA_PLACEMENT_ALIGNMENT));
static_assert(same(ferrin::d3d12ShaderModel60, D3D_SHADER_MODEL_6_0));
// The platform's error codes are negative 32-bit numbers. Without the cast they would be widened
// with ones in the upper half and would not equal our unsigned value.
static_assert(same(ferrin::hresultInvalidArgument, static_cast<std::uint32_t>(E_INVALIDARG)));
static_assert(same(ferrin::dxgiErrorNotFound, static_cast<std::uint32_t>(DXGI_ERROR_NOT_FOUND)));

// The sampler description is written into descriptor heaps as it stands.
static_assert(same(sizeof(ferrin::D3D12SamplerDescription), sizeof(D3D12_SAMPLER_DESC)));
// Equal sizes would not reveal two swapped fields of the same width, so the offsets are compared
// as well. Together they allow the plain memory copy in the run-time test.
static_assert(same(offsetof(ferrin::D3D12SamplerDescription, filter), offsetof(D3D12_SAMPLER_DESC, Filter)));
static_assert(same(offsetof(ferrin::D3D12SamplerDescription, addressW),
                   offsetof(D3D12_SAMPLER_DESC, AddressW)));
static_assert(same(offsetof(ferrin::D3D12SamplerDescription, mipLODBias),
                   offsetof(D3D12_SAMPLER_DESC, MipLODBias)));
static_assert(same(offsetof(ferrin::D3D12SamplerDescription, maxAnisotropy),
                   offsetof(D3D12_SAMPLER_DESC, MaxAnisotropy)));
static_assert(same(offsetof(ferrin::D3D12SamplerDescription, comparisonFunc),
                   offsetof(D3D12_SAMPLER_DESC, ComparisonFunc)));
// The border colour is an array of four floats in the middle of the record; a different length
// would move the two level-of-detail limits after it.
static_assert(same(offsetof(ferrin::D3D12SamplerDescription, borderColor),
                   offsetof(D3D12_SAMPLER_DESC, BorderColor)));
static_assert(same(offsetof(ferrin::D3D12SamplerDescription, minLOD), offsetof(D3D12_SAMPLER_DESC, MinLOD)));
static_assert(same(offsetof(ferrin::D3D12SamplerDescription, maxLOD), offsetof(D3D12_SAMPLER_DESC, MaxLOD)));

// The acceleration-structure records.
using Geometry = ferrin::D3D12GeometryRecordOffsets;
// The triangle data sits in a union after the type and the flags. Offsets inside it count from its
// own start, so this base is added to each of them to get the offset in the whole record.
constexpr std::size_t triangles = offsetof(D3D12_RAYTRACING_GEOMETRY_DESC, Triangles);
static_assert(same(ferrin::d3d12GeometryRecordSize, sizeof(D3D12_RAYTRACING_GEOMETRY_DESC)));
static_assert(same(Geometry::type, offsetof(D3D12_RAYTRACING_GEOMETRY_DESC, Type)));
static_assert(same(Geometry::flags, offsetof(D3D12_RAYTRACING_GEOMETRY_DESC, Flags)));
// Triangles are geometry type 0. The platform constant is compared with the bare number, as there
// is no name of ours for it.
static_assert(same(D3D12_RAYTRACING_GEOMETRY_TYPE_TRIANGLES, 0));
// The offset is built in two steps, the union's base plus the place within the triangle
// description. On a 64-bit layout the base is 8 and the transform comes first, so the result is 8.
static_assert(same(Geometry::transform,
                   triangles + offsetof(D3D12_RAYTRACING_GEOMETRY_TRIANGLES_DESC, Transform3x4)));
static_assert(same(Geometry::indexFormat,
                   triangles + offsetof(D3D12_RAYTRACING_GEOMETRY_TRIANGLES_DESC, IndexFormat)));
static_assert(same(Geometry::vertexFormat,
                   triangles + offsetof(D3D12_RAYTRACING_GEOMETRY_TRIANGLES_DESC, VertexFormat)));
static_assert(same(Geometry::indexCount,
                   triangles + offsetof(D3D12_RAYTRACING_GEOMETRY_TRIANGLES_DESC, IndexCount)));
static_assert(same(Geometry::vertexCount,
                   triangles + offsetof(D3D12_RAYTRACING_GEOMETRY_TRIANGLES_DESC, VertexCount)));
static_assert(same(Geometry::indexBuffer,
                   triangles + offsetof(D3D12_RAYTRACING_GEOMETRY_TRIANGLES_DESC, IndexBuffer)));
// The vertex buffer is itself a small structure of an address and a stride, so a third offset is
// added. With the base at 8 and the structure at 32, the address is at 40 and the stride at 48.
static_assert(same(Geometry::vertexBuffer,
                   triangles + offsetof(D3D12_RAYTRACING_GEOMETRY_TRIANGLES_DESC, VertexBuffer) +
                       offsetof(D3D12_GPU_VIRTUAL_ADDRESS_AND_STRIDE, StartAddress)));
static_assert(same(Geometry::vertexStride,
                   triangles + offsetof(D3D12_RAYTRACING_GEOMETRY_TRIANGLES_DESC, VertexBuffer) +
                       offsetof(D3D12_GPU_VIRTUAL_ADDRESS_AND_STRIDE, StrideInBytes)));
// Geometry and instance records lie one after another in arrays that the build reads, so the size
// is also the step from one record to the next; a wrong size would spoil each record after the
// first.
static_assert(same(ferrin::d3d12InstanceRecordSize, sizeof(D3D12_RAYTRACING_INSTANCE_DESC)));
// The identifier, mask, hit-group index and flags are bit fields, and offsetof cannot be applied
// to those. Only the address is checked here, and the rest is read back in the test below.
static_assert(same(ferrin::D3D12InstanceRecordOffsets::accelerationStructure,
                   offsetof(D3D12_RAYTRACING_INSTANCE_DESC, AccelerationStructure)));

// Our functions write raw bytes into the platform's own structures, and the values are then read
// through the platform's field names. This tests the writing code too, which comparing offsets
// alone cannot do.
TEST(D3D12PlatformHeaders, RecordsReadBackThroughThePlatformsStructures) {
    ferrin::RenderTopLevelASInstance instance;
    instance.instanceID = 0x12345678; // cut to 24 bits
    instance.instanceMask = 0xA5;
    // Only the low 24 bits fit, so 0xFEDCBA98 becomes 0xDCBA98. The upper byte of the same 32-bit
    // word belongs to the flags, and the uncut 0xFE would overwrite the 0x3C expected there.
    instance.instanceContributionToHitGroupIndex = 0xFEDCBA98;
    instance.flags = 0x3C;
    // The first and the last element of the 3 by 4 matrix are set. Reading them back at the same
    // row and column shows that the matrix is not transposed.
    instance.transform[0][0] = 1.0f;
    instance.transform[2][3] = -4.5f;
    D3D12_RAYTRACING_INSTANCE_DESC platformInstance;
    // The target is deliberately a platform structure with no initial values, so each field
    // checked below must have been written by this call. The address uses a different value in
    // each byte, which exposes a wrong byte order or a cut to 32 bits.
    ferrin::writeD3D12InstanceRecord(reinterpret_cast<std::uint8_t*>(&platformInstance), instance,
                                     0x0123456789ABCDEFull);
    EXPECT_EQ(platformInstance.InstanceID, 0x345678u);
    EXPECT_EQ(platformInstance.InstanceMask, 0xA5u);
    EXPECT_EQ(platformInstance.InstanceContributionToHitGroupIndex, 0xDCBA98u);
    EXPECT_EQ(platformInstance.Flags, 0x3Cu);
    EXPECT_EQ(platformInstance.Transform[0][0], 1.0f);
    EXPECT_EQ(platformInstance.Transform[2][3], -4.5f);
    EXPECT_EQ(platformInstance.AccelerationStructure, 0x0123456789ABCDEFull);

    ferrin::RenderBottomLevelASMesh mesh;
    mesh.indexFormat = RenderFormat::R16_UINT;
    mesh.vertexFormat = RenderFormat::R32G32B32_FLOAT;
    // The index count, vertex count and stride are all different, so that values written into each
    // other's places are noticed.
    mesh.indexCount = 36;
    mesh.vertexCount = 24;
    mesh.vertexStride = 12;
    mesh.isOpaque = true;
    D3D12_RAYTRACING_GEOMETRY_DESC geometry;
    // The index address comes before the vertex address in the call. The two values differ, so the
    // checks below would catch a swap.
    ferrin::writeD3D12GeometryRecord(reinterpret_cast<std::uint8_t*>(&geometry), mesh, 0x1000, 0x2000);
    EXPECT_EQ(geometry.Type, D3D12_RAYTRACING_GEOMETRY_TYPE_TRIANGLES);
    // The mesh only says that it is opaque, but the record is expected to carry the second flag as
    // well.
    EXPECT_EQ(geometry.Flags, D3D12_RAYTRACING_GEOMETRY_FLAG_OPAQUE |
                                  D3D12_RAYTRACING_GEOMETRY_FLAG_NO_DUPLICATE_ANYHIT_INVOCATION);
    // The mesh gives no transform, and the platform reads a zero address as none. The field must
    // be written explicitly, as the structure starts without defined contents.
    EXPECT_EQ(geometry.Triangles.Transform3x4, 0u);
    EXPECT_EQ(geometry.Triangles.IndexFormat, DXGI_FORMAT_R16_UINT);
    EXPECT_EQ(geometry.Triangles.VertexFormat, DXGI_FORMAT_R32G32B32_FLOAT);
    EXPECT_EQ(geometry.Triangles.IndexCount, 36u);
    EXPECT_EQ(geometry.Triangles.VertexCount, 24u);
    EXPECT_EQ(geometry.Triangles.IndexBuffer, 0x1000u);
    EXPECT_EQ(geometry.Triangles.VertexBuffer.StartAddress, 0x2000u);
    EXPECT_EQ(geometry.Triangles.VertexBuffer.StrideInBytes, 12u);

    // Only some fields are set; the others keep their defaults, and several checks below depend on
    // those defaults.
    ferrin::RenderSamplerDesc samplerDesc;
    samplerDesc.addressU = ferrin::RenderTextureAddressMode::BORDER;
    samplerDesc.borderColor = ferrin::RenderBorderColor::OPAQUE_WHITE;
    samplerDesc.comparisonEnabled = true;
    samplerDesc.comparisonFunc = ferrin::RenderComparisonFunction::GREATER;
    const ferrin::D3D12SamplerDescription ours = ferrin::samplerDescription(samplerDesc);
    D3D12_SAMPLER_DESC sampler;
    // The copy is valid because the sizes and offsets were compared at compile time. It treats our
    // description as the platform's in the same way as writing it into a heap.
    std::memcpy(&sampler, &ours, sizeof(sampler));
    // Comparison was switched on and the filters were left alone, so this also shows that the
    // default filters are linear for minification, magnification and mips.
    EXPECT_EQ(sampler.Filter, D3D12_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR);
    EXPECT_EQ(sampler.AddressU, D3D12_TEXTURE_ADDRESS_MODE_BORDER);
    // The V address was not set, so it must keep its default, while the U address changed to
    // BORDER.
    EXPECT_EQ(sampler.AddressV, D3D12_TEXTURE_ADDRESS_MODE_WRAP);
    EXPECT_EQ(sampler.ComparisonFunc, D3D12_COMPARISON_FUNC_GREATER);
    // The named border colour is expanded to four floats; the first and the last are checked, so
    // colour and alpha are both covered.
    EXPECT_EQ(sampler.BorderColor[0], 1.0f);
    EXPECT_EQ(sampler.BorderColor[3], 1.0f);
    // By default the upper level-of-detail limit is the largest float, which leaves all mips
    // available.
    EXPECT_EQ(sampler.MaxLOD, FLT_MAX);
}

} // namespace platform_headers_test
