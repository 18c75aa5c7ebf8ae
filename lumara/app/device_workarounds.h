// Which known driver faults the renderer steers around: some Direct3D 12 drivers are sent to Vulkan,
// hardware resolve is turned off on NVIDIA drivers that resolve multisampled targets wrongly, and a
// device that is the CPU itself gets no idle work.
#pragma once

#include "ferrin/render_enums.h"
#include "lumara/app/user_configuration.h"

#include <cstdint>
#include <string_view>

namespace Lumara {

// A driver version a.b.c.d packed as the device reports it: (a << 48) | (b << 32) | (c << 16) | d.
constexpr std::uint64_t driverVersion(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
    return (a << 48) | (b << 32) | (c << 16) | d;
}

struct DeviceWorkaroundInput {
    UserConfiguration::GraphicsAPI chosenAPI = UserConfiguration::GraphicsAPI::Vulkan;
    UserConfiguration::GraphicsAPI configuredAPI = UserConfiguration::GraphicsAPI::Automatic;
    std::uint32_t vendorId = 0;
    std::uint64_t driverVersion = 0;
    std::string_view deviceName;
    ferrin::RenderDeviceType deviceType = ferrin::RenderDeviceType::UNKNOWN;
    UserConfiguration::HardwareResolve hardwareResolve = UserConfiguration::HardwareResolve::Automatic;
    UserConfiguration::InternalColorFormat internalColorFormat = UserConfiguration::InternalColorFormat::Automatic;
    bool preferHDR = false;
};

struct DeviceWorkarounds {
    bool fallBackToVulkan = false;
    bool hardwareResolve = true;
    // The idle dispatch keeps a GPU's clocks up between frames. A software rasteriser has no clocks to
    // keep up: there each dispatch is a submission and a wait that take the CPU the frames need.
    bool idleWork = true;
};

// Only a Direct3D 12 device is ever sent to Vulkan; the hardware-resolve and idle-work switches are
// decided on any API.
DeviceWorkarounds decideDeviceWorkarounds(const DeviceWorkaroundInput& input);

} // namespace Lumara
