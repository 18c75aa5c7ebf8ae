// The render interface's pipeline enumerations as the platform's, for graphics pipeline states.
// Values outside a list take the fallback each function names.
#pragma once

#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/render_enums.h"
#include "ferrin/render_records.h"

#include <cstdint>
#include <optional>

namespace ferrin {

// Same order and numbers; NEVER.
D3D12ComparisonFunc toD3D12ComparisonFunc(RenderComparisonFunction function);
// KEEP.
D3D12StencilOp toD3D12StencilOp(RenderStencilOp op);
// ZERO.
D3D12Blend toD3D12Blend(RenderBlend blend);
// ADD.
D3D12BlendOp toD3D12BlendOp(RenderBlendOperation op);
// The operation of the same name, numbered one lower; CLEAR.
D3D12LogicOp toD3D12LogicOp(RenderLogicOperation op);
// Empty for any other mode: such a pipeline gets no pipeline state.
std::optional<D3D12CullMode> toD3D12CullMode(RenderCullMode mode);
// UNDEFINED for unknown topologies.
D3D12PrimitiveTopologyType toD3D12PrimitiveTopologyType(RenderPrimitiveTopology topology);
// The topology draws use; fans have none on this platform (UNDEFINED).
D3D12PrimitiveTopology toD3D12PrimitiveTopology(RenderPrimitiveTopology topology);
// Strips restart at index 0xFFFF; other topologies do not restart.
D3D12IndexBufferStripCutValue stripCutValue(RenderPrimitiveTopology topology);

// How an input element of slotIndex steps: per instance (with a step rate of 1) when the first of
// the slots with that index is per-instance, else per vertex (step rate 0).
struct D3D12InputStepping {
    D3D12InputClassification classification = D3D12InputClassification::PER_VERTEX_DATA;
    std::uint32_t instanceDataStepRate = 0;
};

D3D12InputStepping inputStepping(const RenderInputSlot* inputSlots, std::uint32_t inputSlotsCount,
                                 std::uint32_t slotIndex);

} // namespace ferrin
