/*
 * Tracks what a command list has already set and appends to `out` only the commands still needed,
 * in the order they are to be recorded. A draw applies the framebuffer's sample positions once;
 * barriers can replace and then remove them, which makes the next draw or clear apply them again.
 * Two flags link these paths, so the caller must report each framebuffer change through
 * setFramebuffer.
 */
#include "ferrin/d3d12/command_list_state.h"

namespace ferrin {

void D3D12CommandListState::prepareDraw(std::uint32_t pipelineTopology, std::uint32_t pipelineStencilRef,
                                        bool hasDepth, std::uint32_t depthTexture, bool depthLocationsEnabled,
                                        std::vector<D3D12ListCommand>& out) {
    // Both remembered values start at 0, so a pipeline that asks for 0 records nothing on a fresh
    // list.
    if (pipelineTopology != activeTopology_) {
        out.push_back({D3D12ListCommandKind::SET_TOPOLOGY, pipelineTopology, {}});
        activeTopology_ = pipelineTopology;
    }
    if (pipelineStencilRef != activeStencilRef_) {
        out.push_back({D3D12ListCommandKind::SET_STENCIL_REF, pipelineStencilRef, {}});
        activeStencilRef_ = pipelineStencilRef;
    }
    prepareTarget(hasDepth, depthTexture, depthLocationsEnabled, out);
}

void D3D12CommandListState::prepareTarget(bool hasDepth, std::uint32_t depthTexture,
                                          bool depthLocationsEnabled, std::vector<D3D12ListCommand>& out) {
    if (targetPositionsSet_) return;
    if (hasDepth) applySamplePositions(depthTexture, depthLocationsEnabled, out);
    // Set last, because applySamplePositions may end in removeSamplePositions, which clears this
    // flag. It is also set without a depth target, so later draws return early.
    targetPositionsSet_ = true;
}

void D3D12CommandListState::applySamplePositions(std::uint32_t texture, bool locationsEnabled,
                                                 std::vector<D3D12ListCommand>& out) {
    if (!locationsEnabled) {
        removeSamplePositions(out);
        return;
    }
    out.push_back({D3D12ListCommandKind::SET_SAMPLE_POSITIONS, texture, {}});
    customPositionsSet_ = true;
}

void D3D12CommandListState::removeSamplePositions(std::vector<D3D12ListCommand>& out) {
    if (!customPositionsSet_) return;
    out.push_back({D3D12ListCommandKind::REMOVE_SAMPLE_POSITIONS, 0, {}});
    customPositionsSet_ = false;
    targetPositionsSet_ = false;
}

void D3D12CommandListState::barriers(std::span<const D3D12BarrierSampleInfo> infos,
                                     std::vector<D3D12ListCommand>& out) {
    std::vector<std::uint32_t> batch;
    bool programmableMet = false;
    for (std::uint32_t i = 0; i < infos.size(); ++i) {
        const D3D12BarrierSampleInfo& info = infos[i];
        // Skipped entries still count in i, so the recorded values index the caller's span. With 0
        // ordinary, 1 not recorded and 2 a programmable depth target, the output is positions,
        // barrier 2, removal, then a batch holding 0.
        if (!info.recorded) continue;
        if (info.depthTarget && info.sampleCount >= 2 && info.sampleLocationsEnabled) {
            applySamplePositions(info.texture, true, out);
            out.push_back({D3D12ListCommandKind::BARRIER, i, {}});
            programmableMet = true;
        } else {
            batch.push_back(i);
        }
    }
    if (programmableMet) removeSamplePositions(out);
    if (!batch.empty()) out.push_back({D3D12ListCommandKind::BARRIER_BATCH, 0, std::move(batch)});
}

void D3D12CommandListState::end(std::vector<D3D12ListCommand>& out) {
    // Must come before the reset, which clears the flag that tells whether a removal has to be
    // recorded.
    removeSamplePositions(out);
    *this = D3D12CommandListState{};
}

} // namespace ferrin
