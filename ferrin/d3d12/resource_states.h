// Resource-state tracking for barriers: the state a buffer or texture moves to for the stages and
// access (or layout) a barrier names, and what the command list records to get it there.
#pragma once

#include "ferrin/render_enums.h"
#include "ferrin/render_flags.h"

#include <cstdint>

namespace ferrin {

// The first rule that holds: acceleration-structure buffers stay in their state; copy reads and
// writes take the copy states (only for an access of exactly READ or WRITE); a write to an
// unordered-access buffer is UNORDERED_ACCESS; a read by graphics and compute together reads in
// every shader; a graphics read is a vertex/constant, index or pixel-shader read by the buffer's
// flags; anything else is COMMON.
std::uint32_t bufferBarrierState(std::uint32_t stages, std::uint32_t access, std::uint32_t bufferFlags);

// The state of a texture layout; SHADER_READ takes the shader stages from the barrier's stages.
std::uint32_t textureBarrierState(RenderTextureLayout layout, std::uint32_t stages,
                                  std::uint32_t textureFlags);

// Whether two barriers to one state need a UAV barrier between them.
bool bufferAllowsUnorderedAccess(std::uint32_t bufferFlags);
bool textureAllowsUnorderedAccess(std::uint32_t textureFlags);

enum class D3D12BarrierKind { NONE, TRANSITION, UAV };

struct D3D12BarrierRecord {
    D3D12BarrierKind kind = D3D12BarrierKind::NONE;
    std::uint32_t stateBefore = 0;
    std::uint32_t stateAfter = 0;
};

// Moves a tracked state to newState and says what to record: a transition when the state changes, a
// UAV barrier between two unordered-access uses of a resource that allows them, else nothing. A
// copy queue records nothing, but the state still moves.
D3D12BarrierRecord trackResourceState(std::uint32_t& currentState, std::uint32_t newState,
                                      bool allowsUnorderedAccess, bool copyQueue);

} // namespace ferrin
