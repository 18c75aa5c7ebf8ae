/*
 * Turns the stages, access and layouts of barriers into platform resource states and decides what
 * a command list must record to reach them. A barrier first gets its target state from the buffer
 * or texture function, then trackResourceState compares that with the state kept for the resource
 * and updates it. The caller owns the tracked state and passes it by reference, so calls must
 * follow the order in which barriers are recorded.
 */
#include "ferrin/d3d12/resource_states.h"

#include "ferrin/d3d12/d3d12_values.h"

namespace ferrin {

std::uint32_t bufferBarrierState(std::uint32_t stages, std::uint32_t access, std::uint32_t bufferFlags) {
    using namespace D3D12ResourceState;
    // This comes before every other rule because the platform never lets an acceleration-structure
    // buffer leave this state.
    if (bufferFlags & RenderBufferFlag::ACCELERATION_STRUCTURE) return RAYTRACING_ACCELERATION_STRUCTURE;
    // These are equality tests: COPY combined with another stage, or READ combined with WRITE,
    // falls through to the later rules.
    if (stages == RenderBarrierStage::COPY && access == RenderBufferAccess::WRITE) return COPY_DEST;
    if (stages == RenderBarrierStage::COPY && access == RenderBufferAccess::READ) return COPY_SOURCE;
    // Only the WRITE bit is tested, so READ and WRITE together also land here. A pure copy write
    // to the same buffer has already returned COPY_DEST.
    if ((access & RenderBufferAccess::WRITE) && (bufferFlags & RenderBufferFlag::UNORDERED_ACCESS)) {
        return UNORDERED_ACCESS;
    }
    if (stages == (RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE) &&
        access == RenderBufferAccess::READ) {
        return NON_PIXEL_SHADER_RESOURCE | PIXEL_SHADER_RESOURCE;
    }
    if (stages == RenderBarrierStage::GRAPHICS && access == RenderBufferAccess::READ) {
        if (bufferFlags & (RenderBufferFlag::VERTEX | RenderBufferFlag::CONSTANT))
            return VERTEX_AND_CONSTANT_BUFFER;
        if (bufferFlags & RenderBufferFlag::INDEX) return INDEX_BUFFER;
        return PIXEL_SHADER_RESOURCE;
    }
    return COMMON;
}

std::uint32_t textureBarrierState(RenderTextureLayout layout, std::uint32_t stages,
                                  std::uint32_t textureFlags) {
    using namespace D3D12ResourceState;
    switch (layout) {
    case RenderTextureLayout::GENERAL:
        return (textureFlags & RenderTextureFlag::UNORDERED_ACCESS) ? UNORDERED_ACCESS : COMMON;
    case RenderTextureLayout::SHADER_READ:
        if (stages == RenderBarrierStage::GRAPHICS) return PIXEL_SHADER_RESOURCE;
        if (stages == RenderBarrierStage::COMPUTE) return NON_PIXEL_SHADER_RESOURCE;
        // Both shader states are joined for any stages other than exactly graphics or exactly
        // compute.
        return NON_PIXEL_SHADER_RESOURCE | PIXEL_SHADER_RESOURCE;
    case RenderTextureLayout::COLOR_WRITE:
        return RENDER_TARGET;
    case RenderTextureLayout::DEPTH_WRITE:
        return DEPTH_WRITE;
    case RenderTextureLayout::DEPTH_READ:
        // The read states are combined so that shaders can sample the texture while it is bound
        // for read-only depth testing.
        return DEPTH_READ | NON_PIXEL_SHADER_RESOURCE | PIXEL_SHADER_RESOURCE;
    case RenderTextureLayout::COPY_SOURCE:
        return COPY_SOURCE;
    case RenderTextureLayout::COPY_DEST:
        return COPY_DEST;
    case RenderTextureLayout::RESOLVE_SOURCE:
        return RESOLVE_SOURCE;
    case RenderTextureLayout::RESOLVE_DEST:
        return RESOLVE_DEST;
    default:
        return COMMON;
    }
}

bool bufferAllowsUnorderedAccess(std::uint32_t bufferFlags) {
    return (bufferFlags & (RenderBufferFlag::ACCELERATION_STRUCTURE | RenderBufferFlag::UNORDERED_ACCESS)) !=
           0;
}

bool textureAllowsUnorderedAccess(std::uint32_t textureFlags) {
    return (textureFlags & RenderTextureFlag::UNORDERED_ACCESS) != 0;
}

D3D12BarrierRecord trackResourceState(std::uint32_t& currentState, std::uint32_t newState,
                                      bool allowsUnorderedAccess, bool copyQueue) {
    D3D12BarrierRecord record;
    if (!copyQueue) {
        // The record takes currentState as its before state, so it must be filled in before the
        // assignment below.
        if (newState != currentState) {
            record = {D3D12BarrierKind::TRANSITION, currentState, newState};
        } else if (allowsUnorderedAccess) {
            record = {D3D12BarrierKind::UAV, currentState, newState};
        }
    }
    // The state moves even when a copy queue records nothing, so the next barrier compares against
    // the newest state.
    currentState = newState;
    return record;
}

} // namespace ferrin
