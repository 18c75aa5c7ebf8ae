/*
 * Derives swap chain flags once from tearing support, then reads those same flags back for each
 * present's parameters.
 */
#include "ferrin/d3d12/present_rules.h"

#include "ferrin/d3d12/d3d12_values.h"

namespace ferrin {

std::uint32_t d3d12SwapChainFlags(bool tearingSupported) {
    std::uint32_t flags = DxgiSwapChainFlag::FRAME_LATENCY_WAITABLE_OBJECT;
    if (tearingSupported) flags |= DxgiSwapChainFlag::ALLOW_TEARING;
    return flags;
}

D3D12PresentParameters d3d12PresentParameters(bool vsyncEnabled, bool presentWaitEnabled,
                                              std::uint32_t swapChainFlags) {
    D3D12PresentParameters parameters;
    // Vsync with present waits also gives interval 0, but the tearing test below looks at vsync
    // alone, so that case never tears.
    parameters.syncInterval = vsyncEnabled && !presentWaitEnabled ? 1 : 0;
    if ((swapChainFlags & DxgiSwapChainFlag::ALLOW_TEARING) && !vsyncEnabled) {
        parameters.flags = DxgiPresentFlag::ALLOW_TEARING;
    }
    return parameters;
}

} // namespace ferrin
