/*
 * Decides which adapter a device is made on and which capabilities that device reports. The walk
 * remembers the best adapter offered so far, and chooseAdapter drives it over a complete list
 * until a name match ends it. The capability rules are independent of the walk and read only the
 * feature reports.
 */
#include "ferrin/d3d12/adapter_choice.h"

#include "ferrin/d3d12/d3d12_values.h"

namespace ferrin {

bool isUsableAdapter(std::uint32_t adapterFlags) {
    return (adapterFlags & (DxgiAdapterFlag::REMOTE | DxgiAdapterFlag::SOFTWARE)) == 0;
}

bool D3D12AdapterWalk::offer(std::size_t index, const D3D12AdapterRecord& adapter) {
    if (finished_ || !isUsableAdapter(adapter.flags) || !adapter.deviceCreated) return false;
    const bool nameMatches = adapter.name == preferredName_;
    // A tie in memory keeps the earlier adapter: with 8, 8 and 12 GB and no name match, indices 0
    // and 2 are taken in turn. A name match skips this test, so a smaller adapter can replace a
    // larger one.
    if (taken_ && adapter.dedicatedVideoMemory <= takenMemory_ && !nameMatches) return false;
    taken_ = index;
    takenMemory_ = adapter.dedicatedVideoMemory;
    finished_ = nameMatches;
    return true;
}

std::optional<std::size_t> chooseAdapter(const std::vector<D3D12AdapterRecord>& adapters,
                                         const std::string& preferredName) {
    D3D12AdapterWalk walk(preferredName);
    for (std::size_t i = 0; i < adapters.size() && !walk.finished(); ++i) walk.offer(i, adapters[i]);
    return walk.taken();
}

bool shaderModelQueryAccepted(std::uint32_t result) {
    // The top bit of an HRESULT marks failure, so success codes other than 0 pass too.
    return (result & 0x80000000u) == 0 || result == hresultInvalidArgument;
}

RenderDeviceCapabilities d3d12DeviceCapabilities(const D3D12FeatureReports& reports) {
    constexpr auto tier10 = static_cast<std::uint32_t>(D3D12RaytracingTier::TIER_1_0);
    RenderDeviceCapabilities capabilities;
    capabilities.geometryShader = true;
    capabilities.raytracing = reports.options5 && reports.raytracingTier >= tier10;
    // Strictly above tier 1.0: a reported 11 gives both ray-tracing capabilities, 10 only the
    // first.
    capabilities.raytracingStateUpdate = reports.options5 && reports.raytracingTier > tier10;
    capabilities.sampleLocations = reports.options2 && reports.programmableSamplePositionsTier > 0;
    capabilities.textureRegionResolve = reports.options2;
    capabilities.descriptorIndexing = true;
    capabilities.scalarBlockLayout = true;
    capabilities.bufferDeviceAddress = true;
    capabilities.samplerMirrorClampToEdge = true;
    capabilities.presentWait = true;
    capabilities.displayTiming = false;
    capabilities.maxTextureSize = 16384;
    capabilities.maxBoundlessTextures = 1000000; // shader-visible views of resource binding tiers 1 and 2
    // More than 512 MiB; exactly that amount is not enough.
    capabilities.preferHDR = reports.dedicatedVideoMemory > 0x20000000u;
    capabilities.unifiedMemory = reports.architecture1 && reports.uma;
    return capabilities;
}

} // namespace ferrin
