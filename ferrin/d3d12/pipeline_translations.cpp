/*
 * Stateless conversions from the render interface's pipeline values to the platform's. Where the
 * two enumerations share numbers, a value passes one range check and a cast; blend factors and
 * logic operations are shifted as well, while cull modes and topology types are picked case by
 * case. Strip restart and input stepping are worked out from the topology and the slot list rather
 * than from a single matching value.
 */
#include "ferrin/d3d12/pipeline_translations.h"

namespace ferrin {

namespace {

// The value of `value` when it lies in [first, last], else the fallback.
template <typename To, typename From>
To inRange(From value, std::uint32_t first, std::uint32_t last, To fallback) {
    // The number is cast unchanged, so a caller may pass only a range over which both enumerations
    // agree; renumbering either one breaks the result without a compile error.
    const auto number = static_cast<std::uint32_t>(value);
    return number >= first && number <= last ? static_cast<To>(number) : fallback;
}

} // namespace

D3D12ComparisonFunc toD3D12ComparisonFunc(RenderComparisonFunction function) {
    return inRange(function, 1, 8, D3D12ComparisonFunc::NEVER);
}

D3D12StencilOp toD3D12StencilOp(RenderStencilOp op) {
    return inRange(op, 1, 8, D3D12StencilOp::KEEP);
}

D3D12Blend toD3D12Blend(RenderBlend blend) {
    const auto number = static_cast<std::uint32_t>(blend);
    // The platform leaves 12 and 13 unused: BLEND_FACTOR and after are two higher.
    if (number >= static_cast<std::uint32_t>(RenderBlend::BLEND_FACTOR) &&
        number <= static_cast<std::uint32_t>(RenderBlend::INV_SRC1_ALPHA)) {
        // BLEND_FACTOR is 12 here and becomes 14, stepping over the platform's gap. Values up to
        // 11 fall through to the plain cast below.
        return static_cast<D3D12Blend>(number + 2);
    }
    return inRange(blend, 1, 11, D3D12Blend::ZERO);
}

D3D12BlendOp toD3D12BlendOp(RenderBlendOperation op) {
    return inRange(op, 1, 5, D3D12BlendOp::ADD);
}

D3D12LogicOp toD3D12LogicOp(RenderLogicOperation op) {
    const auto number = static_cast<std::uint32_t>(op);
    // The lower bound is tested before subtracting, so 0 cannot wrap round: 1 becomes 0, 16
    // becomes 15, and 0 or 17 gives CLEAR.
    return number >= 1 && number <= 16 ? static_cast<D3D12LogicOp>(number - 1) : D3D12LogicOp::CLEAR;
}

std::optional<D3D12CullMode> toD3D12CullMode(RenderCullMode mode) {
    switch (mode) {
    case RenderCullMode::NONE:
        return D3D12CullMode::NONE;
    case RenderCullMode::FRONT:
        return D3D12CullMode::FRONT;
    case RenderCullMode::BACK:
        return D3D12CullMode::BACK;
    default:
        return std::nullopt;
    }
}

D3D12PrimitiveTopologyType toD3D12PrimitiveTopologyType(RenderPrimitiveTopology topology) {
    switch (topology) {
    case RenderPrimitiveTopology::POINT_LIST:
        return D3D12PrimitiveTopologyType::POINT;
    case RenderPrimitiveTopology::LINE_LIST:
    case RenderPrimitiveTopology::LINE_STRIP:
        return D3D12PrimitiveTopologyType::LINE;
    case RenderPrimitiveTopology::TRIANGLE_LIST:
    case RenderPrimitiveTopology::TRIANGLE_STRIP:
    // Fans count as triangles for the pipeline state, although toD3D12PrimitiveTopology has no
    // draw topology for them.
    case RenderPrimitiveTopology::TRIANGLE_FAN:
        return D3D12PrimitiveTopologyType::TRIANGLE;
    default:
        return D3D12PrimitiveTopologyType::UNDEFINED;
    }
}

D3D12PrimitiveTopology toD3D12PrimitiveTopology(RenderPrimitiveTopology topology) {
    return inRange(topology, 1, 5, D3D12PrimitiveTopology::UNDEFINED);
}

D3D12IndexBufferStripCutValue stripCutValue(RenderPrimitiveTopology topology) {
    return topology == RenderPrimitiveTopology::LINE_STRIP ||
                   topology == RenderPrimitiveTopology::TRIANGLE_STRIP
               ? D3D12IndexBufferStripCutValue::VALUE_0xFFFF
               : D3D12IndexBufferStripCutValue::DISABLED;
}

D3D12InputStepping inputStepping(const RenderInputSlot* inputSlots, std::uint32_t inputSlotsCount,
                                 std::uint32_t slotIndex) {
    for (std::uint32_t i = 0; i < inputSlotsCount; ++i) {
        // The first slot with this index decides, because the loop stops there even if a later
        // duplicate is classified differently.
        if (inputSlots[i].index != slotIndex) continue;
        if (inputSlots[i].classification == RenderInputSlotClassification::PER_INSTANCE_DATA) {
            return {D3D12InputClassification::PER_INSTANCE_DATA, 1};
        }
        break;
    }
    // Reached for a per-vertex slot, an index that no slot has, or an empty list; the defaults
    // mean per vertex with step rate 0.
    return {};
}

} // namespace ferrin
