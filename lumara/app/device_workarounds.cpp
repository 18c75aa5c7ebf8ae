/*
 * Turns a device's vendor, driver version and name into three switches. Hardware resolve and idle
 * work get their general values first; on Direct3D 12 the vendor's case may then replace the
 * resolve value and set the fallback, while any other API returns before that.
 */
#include "lumara/app/device_workarounds.h"

namespace Lumara {

namespace {

constexpr std::uint32_t VendorAMD = 0x1002;
constexpr std::uint32_t VendorIntel = 0x8086;
constexpr std::uint32_t VendorNVIDIA = 0x10DE;

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// An old driver falls back even when Direct3D 12 was configured by name; the tests after it apply
// only to an automatic choice.
bool amdFallsBack(const DeviceWorkaroundInput& input, bool automatic) {
    const bool rx90 = contains(input.deviceName, "AMD Radeon RX 90");
    // Packed versions compare as plain numbers, as the first part sits in the highest bits. An RX
    // 90 on driver 32.0.21000.1 passes the first bound but not the second, so it counts as old.
    const bool old = input.driverVersion < driverVersion(24, 20, 11016, 5) ||
                     (rx90 && input.driverVersion < driverVersion(32, 0, 31041, 1005));
    if (old) return true;
    if (!automatic) return false;
    if (rx90) return true;
    const bool rx7 = contains(input.deviceName, "AMD Radeon RX 7") || contains(input.deviceName, "AMD Radeon(TM) RX 7");
    return rx7 && input.internalColorFormat == UserConfiguration::InternalColorFormat::Automatic && input.preferHDR;
}

} // namespace

DeviceWorkarounds decideDeviceWorkarounds(const DeviceWorkaroundInput& input) {
    using API = UserConfiguration::GraphicsAPI;
    using Resolve = UserConfiguration::HardwareResolve;
    DeviceWorkarounds result;
    result.hardwareResolve = input.hardwareResolve != Resolve::Disabled;
    result.idleWork = input.deviceType != ferrin::RenderDeviceType::CPU;
    if (input.chosenAPI != API::D3D12) return result;
    const bool automatic = input.configuredAPI == API::Automatic;
    switch (input.vendorId) {
    case VendorAMD:
        result.fallBackToVulkan = amdFallsBack(input, automatic);
        break;
    case VendorIntel:
        result.fallBackToVulkan = input.driverVersion < driverVersion(31, 0, 101, 2116);
        break;
    case VendorNVIDIA:
        // Drivers before 32.0.15.6590 resolve correctly in hardware; later ones do not.
        result.hardwareResolve = input.hardwareResolve == Resolve::Enabled ||
                                 (input.hardwareResolve == Resolve::Automatic &&
                                  input.driverVersion < driverVersion(32, 0, 15, 6590));
        result.fallBackToVulkan = automatic && input.driverVersion < driverVersion(30, 0, 14, 7515);
        break;
    default:
        break;
    }
    return result;
}

} // namespace Lumara
