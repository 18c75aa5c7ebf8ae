// The pure rules of device creation on this back end: which adapters are listed, which one the
// device is made on, and the capabilities its feature reports give.
#pragma once

#include "ferrin/render_capabilities.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ferrin {

// What the adapter walk learns of one adapter: its UTF-8 name, its DXGI adapter flags, its dedicated
// video memory, and whether a device with the required features could be made on it.
struct D3D12AdapterRecord {
    std::string name;
    std::uint32_t flags = 0;
    std::uint64_t dedicatedVideoMemory = 0;
    bool deviceCreated = true;
};

// Remote and software adapters are neither listed nor used.
bool isUsableAdapter(std::uint32_t adapterFlags);

// The adapter walk, one adapter at a time in enumeration order: an adapter is taken when none is yet,
// when it has strictly more dedicated memory than the one taken, or when its name equals the
// preferred name byte for byte, which also ends the walk. The caller keeps the device of a taken
// adapter and releases the one it replaces.
class D3D12AdapterWalk {
public:
    explicit D3D12AdapterWalk(std::string preferredName) : preferredName_(std::move(preferredName)) {}

    // True when the adapter (the index-th enumerated) is taken. Unusable adapters and adapters
    // without a device are passed over; so is everything offered after the walk ended.
    bool offer(std::size_t index, const D3D12AdapterRecord& adapter);
    bool finished() const { return finished_; }
    std::optional<std::size_t> taken() const { return taken_; }

private:
    std::string preferredName_;
    std::optional<std::size_t> taken_;
    std::uint64_t takenMemory_ = 0;
    bool finished_ = false;
};

// The walk over a whole list: the index of the adapter the device is made on, or empty when none
// could be taken.
std::optional<std::size_t> chooseAdapter(const std::vector<D3D12AdapterRecord>& adapters,
                                         const std::string& preferredName);

// A shader-model query that fails with E_INVALIDARG (a runtime that does not know the model asked
// for) still leaves shader model 6.0; every other failure passes the adapter over.
bool shaderModelQueryAccepted(std::uint32_t result);

// The device's feature reports: whether each query succeeded and the fields the capabilities read.
struct D3D12FeatureReports {
    bool options2 = false;
    std::uint32_t programmableSamplePositionsTier = 0;
    bool options5 = false;
    std::uint32_t raytracingTier = 0;
    bool architecture1 = false;
    bool uma = false;
    std::uint64_t dedicatedVideoMemory = 0;
};

// The capabilities of a device with these reports; the fixed ones as this back end always sets them.
RenderDeviceCapabilities d3d12DeviceCapabilities(const D3D12FeatureReports& reports);

// The memory allocator's flags: default pools not zeroed, multisampled textures always committed,
// small buffers not preferred committed.
inline constexpr std::uint32_t d3d12AllocatorFlags = 0x4 | 0x8 | 0x10;

} // namespace ferrin
