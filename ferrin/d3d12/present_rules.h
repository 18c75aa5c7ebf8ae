// How the swap chain is made and presents: its flags, and the sync interval and flags of a present.
#pragma once

#include <cstdint>

namespace ferrin {

// A frame-latency waitable swap chain, allowed to tear when the interface reported that it may.
std::uint32_t d3d12SwapChainFlags(bool tearingSupported);

struct D3D12PresentParameters {
    std::uint32_t syncInterval = 0;
    std::uint32_t flags = 0; // DXGI present flags
};

// Interval 1 only with vsync on and present waits off (present waits pace through the waitable
// object instead); tearing only with vsync off on a swap chain made to allow it.
D3D12PresentParameters d3d12PresentParameters(bool vsyncEnabled, bool presentWaitEnabled,
                                              std::uint32_t swapChainFlags);

} // namespace ferrin
