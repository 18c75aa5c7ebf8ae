// What a command list of this back end remembers between calls (the topology and stencil reference
// last set, whether custom sample positions are set and whether the framebuffer's are applied) and
// the commands that memory makes it record: set only what changed, and apply a multisampled depth
// target's programmable sample positions before the commands that touch it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ferrin {

enum class D3D12ListCommandKind {
    SET_TOPOLOGY,            // IASetPrimitiveTopology(value)
    SET_STENCIL_REF,         // OMSetStencilRef(value)
    SET_SAMPLE_POSITIONS,    // SetSamplePositions with the positions of texture `value`
    REMOVE_SAMPLE_POSITIONS, // SetSamplePositions with none
    BARRIER,                 // a ResourceBarrier call of its own for barrier `value`
    BARRIER_BATCH,           // one ResourceBarrier call for the barriers in `batch`
};

struct D3D12ListCommand {
    D3D12ListCommandKind kind = D3D12ListCommandKind::SET_TOPOLOGY;
    std::uint32_t value = 0;
    std::vector<std::uint32_t> batch;

    bool operator==(const D3D12ListCommand&) const = default;
};

// One barrier of a `barriers` call, buffers first, as the state tracking left it.
struct D3D12BarrierSampleInfo {
    bool recorded = false;     // a transition or UAV barrier was produced
    std::uint32_t texture = 0; // the texture whose positions apply, for the list's caller
    bool depthTarget = false;  // a texture with the depth-target flag
    std::uint32_t sampleCount = 1;
    bool sampleLocationsEnabled = false;
};

class D3D12CommandListState {
public:
    // A draw: the pipeline's topology and stencil reference when they differ from the last set, then
    // the framebuffer's depth sample positions once per framebuffer (also for a clear, with no
    // pipeline: see prepareTarget).
    void prepareDraw(std::uint32_t pipelineTopology, std::uint32_t pipelineStencilRef, bool hasDepth,
                     std::uint32_t depthTexture, bool depthLocationsEnabled,
                     std::vector<D3D12ListCommand>& out);
    void prepareTarget(bool hasDepth, std::uint32_t depthTexture, bool depthLocationsEnabled,
                       std::vector<D3D12ListCommand>& out);
    // A framebuffer was set: its positions are applied again before its next draw or clear.
    void setFramebuffer() { targetPositionsSet_ = false; }
    // A texture's positions: set when its sample locations are enabled, else removed.
    void applySamplePositions(std::uint32_t texture, bool locationsEnabled,
                              std::vector<D3D12ListCommand>& out);
    // Removes custom positions when they are set (forgetting the framebuffer's too).
    void removeSamplePositions(std::vector<D3D12ListCommand>& out);
    // The calls of one `barriers` call: each recorded barrier of a multisampled depth target with
    // programmable locations goes alone after its positions; the others go together at the end,
    // after the custom positions were removed again.
    void barriers(std::span<const D3D12BarrierSampleInfo> infos, std::vector<D3D12ListCommand>& out);
    // The end of a recording: positions removed, everything forgotten.
    void end(std::vector<D3D12ListCommand>& out);

    std::uint32_t activeTopology() const { return activeTopology_; }
    std::uint32_t activeStencilRef() const { return activeStencilRef_; }
    bool customSamplePositionsSet() const { return customPositionsSet_; }
    bool targetSamplePositionsSet() const { return targetPositionsSet_; }

private:
    std::uint32_t activeTopology_ = 0;
    std::uint32_t activeStencilRef_ = 0;
    bool customPositionsSet_ = false;
    bool targetPositionsSet_ = false;
};

} // namespace ferrin
