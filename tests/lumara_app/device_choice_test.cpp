/*
 * Checks the renderer's start-up decisions as plain functions on made-up values, so no graphics
 * device is needed. Vendor, driver version, device name and settings go into one input record, and
 * the decision says whether to leave D3D12 for Vulkan, whether to use hardware resolve and whether
 * to do idle work. Further tests cover how worker threads and the replacement pool are sized from
 * the machine's resources, and which graphics APIs are accepted. The expected values sit mostly at
 * or beside a limit, so moving a limit means changing the matching numbers here.
 */
#include "lumara/app/device_workarounds.h"
#include "lumara/app/graphics_api_check.h"
#include "lumara/app/resource_budgets.h"

#include <gtest/gtest.h>

namespace device_choice_test {

using API = Lumara::UserConfiguration::GraphicsAPI;
using Resolve = Lumara::UserConfiguration::HardwareResolve;
using Lumara::driverVersion;

// One row of the table: the device and settings that go in, then the two decisions expected.
// `what` names the row when a check fails.
struct WorkaroundCase {
    const char* what;
    API configured;
    std::uint32_t vendor;
    std::uint64_t driver;
    const char* name;
    Resolve resolve;
    bool fallBack;
    bool hardwareResolve;
};

TEST(DeviceWorkarounds, DecidesByVendorDriverAndConfiguredAPI) {
    // Most rows come in pairs around one condition. Intel driver 31.0.101.2115 falls back and 2116
    // does not; NVIDIA 32.0.15.6589 keeps hardware resolve and 6590 loses it unless it is forced
    // on. Others differ only in Automatic against explicit D3D12, since an explicit choice is
    // overridden in fewer cases.
    const WorkaroundCase cases[] = {
        {"intel old driver, explicit", API::D3D12, 0x8086, driverVersion(31, 0, 101, 2115), "Intel Arc", Resolve::Automatic, true, true},
        {"intel fixed driver", API::D3D12, 0x8086, driverVersion(31, 0, 101, 2116), "Intel Arc", Resolve::Automatic, false, true},
        {"nvidia first bad resolve", API::D3D12, 0x10DE, driverVersion(32, 0, 15, 6590), "RTX", Resolve::Automatic, false, false},
        {"nvidia last good resolve", API::D3D12, 0x10DE, driverVersion(32, 0, 15, 6589), "RTX", Resolve::Automatic, false, true},
        {"nvidia forced on", API::D3D12, 0x10DE, driverVersion(33, 0, 0, 0), "RTX", Resolve::Enabled, false, true},
        {"nvidia disabled stays off", API::D3D12, 0x10DE, driverVersion(30, 0, 0, 0), "RTX", Resolve::Disabled, false, false},
        {"nvidia ancient under automatic", API::Automatic, 0x10DE, driverVersion(30, 0, 14, 7514), "RTX", Resolve::Automatic, true, true},
        {"nvidia ancient, explicit", API::D3D12, 0x10DE, driverVersion(30, 0, 14, 7514), "RTX", Resolve::Automatic, false, true},
        {"rx 90 under automatic, new driver", API::Automatic, 0x1002, driverVersion(40, 0, 0, 0), "AMD Radeon RX 9070", Resolve::Automatic, true, true},
        {"rx 90 explicit, new driver", API::D3D12, 0x1002, driverVersion(40, 0, 0, 0), "AMD Radeon RX 9070", Resolve::Automatic, false, true},
        {"rx 90 explicit, old driver", API::D3D12, 0x1002, driverVersion(32, 0, 31041, 1004), "AMD Radeon RX 9070", Resolve::Automatic, true, true},
        {"amd below the floor", API::D3D12, 0x1002, driverVersion(24, 20, 11016, 4), "AMD Radeon RX 6800", Resolve::Automatic, true, true},
        {"amd at the floor", API::D3D12, 0x1002, driverVersion(24, 20, 11016, 5), "AMD Radeon RX 6800", Resolve::Automatic, false, true},
    };
    for (const auto& c : cases) {
        Lumara::DeviceWorkaroundInput input;
        // D3D12 is the API in use in every row, even where the user configured Automatic; the
        // decision looks at both.
        input.chosenAPI = API::D3D12;
        input.configuredAPI = c.configured;
        input.vendorId = c.vendor;
        input.driverVersion = c.driver;
        input.deviceName = c.name;
        input.hardwareResolve = c.resolve;
        const auto result = Lumara::decideDeviceWorkarounds(input);
        EXPECT_EQ(result.fallBackToVulkan, c.fallBack) << c.what;
        EXPECT_EQ(result.hardwareResolve, c.hardwareResolve) << c.what;
    }
}

TEST(DeviceWorkarounds, Rx7FallsBackOnlyWhenItWouldPickHdrItself) {
    Lumara::DeviceWorkaroundInput input;
    input.chosenAPI = API::D3D12;
    input.configuredAPI = API::Automatic;
    input.vendorId = 0x1002;
    // This version is far above the AMD floor in the table, so the fallback cannot come from an
    // old driver.
    input.driverVersion = driverVersion(40, 0, 0, 0);
    input.deviceName = "AMD Radeon(TM) RX 7600";
    input.preferHDR = true;
    EXPECT_TRUE(Lumara::decideDeviceWorkarounds(input).fallBackToVulkan);
    // HDR is still preferred here, but a fixed Standard format means Automatic no longer picks the
    // HDR one, and the reason to fall back is gone.
    input.internalColorFormat = Lumara::UserConfiguration::InternalColorFormat::Standard;
    EXPECT_FALSE(Lumara::decideDeviceWorkarounds(input).fallBackToVulkan);
}

TEST(DeviceWorkarounds, VulkanDevicesAreNeverSentElsewhere) {
    Lumara::DeviceWorkaroundInput input;
    input.chosenAPI = API::Vulkan;
    input.vendorId = 0x8086;
    // Version 0 is below the Intel limit, which would matter on D3D12; with Vulkan already chosen
    // there is nothing to fall back to.
    input.driverVersion = 0;
    EXPECT_FALSE(Lumara::decideDeviceWorkarounds(input).fallBackToVulkan);
    // The user's own switch still counts on Vulkan.
    input.hardwareResolve = Resolve::Disabled;
    EXPECT_FALSE(Lumara::decideDeviceWorkarounds(input).hardwareResolve);
}

TEST(DeviceWorkarounds, OnlyADeviceThatIsTheCpuGoesWithoutIdleWork) {
    using Type = ferrin::RenderDeviceType;
    // All five device types are tried with both APIs, so the result is shown to depend on the type
    // alone.
    for (const Type type : {Type::UNKNOWN, Type::INTEGRATED, Type::DISCRETE, Type::VIRTUAL, Type::CPU}) {
        for (const API api : {API::Vulkan, API::D3D12}) {
            Lumara::DeviceWorkaroundInput input;
            input.chosenAPI = api;
            input.deviceType = type;
            EXPECT_EQ(Lumara::decideDeviceWorkarounds(input).idleWork, type != Type::CPU)
                << static_cast<int>(type) << " on API " << static_cast<int>(api);
        }
    }
}

TEST(ResourceBudgets, WorkerCountsFollowTheThreadCount) {
    // 24 threads give half, all but two, and a quarter: 12, 22 and 6.
    const auto many = Lumara::workerCounts(24);
    EXPECT_EQ(many.shaderCacheFirst, 12u);
    EXPECT_EQ(many.shaderCacheSecond, 22u);
    EXPECT_EQ(many.textureStreaming, 6u);
    // Each count has a floor of one worker. Without it, taking two from an unsigned 0 or 1 would
    // wrap to a huge number.
    for (std::uint32_t n : {0u, 1u}) {
        const auto one = Lumara::workerCounts(n);
        EXPECT_EQ(one.shaderCacheFirst, 1u);
        EXPECT_EQ(one.shaderCacheSecond, 1u);
        EXPECT_EQ(one.textureStreaming, 1u);
    }
    // Half of 3 rounds down to 1, and 3 - 2 is 1 as well.
    const auto three = Lumara::workerCounts(3);
    EXPECT_EQ(three.shaderCacheFirst, 1u);
    EXPECT_EQ(three.shaderCacheSecond, 1u);
}

TEST(ResourceBudgets, PoolIsTwoThirdsOfVideoMemoryWithAFloor) {
    constexpr std::uint64_t MiB = 1ull << 20;
    EXPECT_EQ(Lumara::replacementPoolBudget(3072 * MiB), 2048 * MiB);
    // Two thirds of 512 MiB would be about 341 MiB, so the floor of 512 MiB applies, as it does
    // for 0 and for 1000 bytes.
    EXPECT_EQ(Lumara::replacementPoolBudget(512 * MiB), 512 * MiB);
    EXPECT_EQ(Lumara::replacementPoolBudget(0), 512 * MiB);
    EXPECT_EQ(Lumara::replacementPoolBudget(1000), 512 * MiB);
    // Multiplying by two comes before dividing by three: the other order would round earlier and
    // come out one byte smaller here.
    EXPECT_EQ(Lumara::replacementPoolBudget(1001 * MiB), 2002 * MiB / 3);
}

// An empty message means the API is accepted. Automatic is refused too, so it has to be turned
// into a real API before this check.
TEST(GraphicsAPICheck, OnlyDirect3DAndVulkanPass) {
    EXPECT_TRUE(Lumara::unsupportedGraphicsAPIMessage(API::Vulkan).empty());
    EXPECT_TRUE(Lumara::unsupportedGraphicsAPIMessage(API::D3D12).empty());
    EXPECT_EQ(Lumara::unsupportedGraphicsAPIMessage(API::Metal),
              "Metal is not supported on this platform. Please select a different Graphics API.\n");
    EXPECT_EQ(Lumara::unsupportedGraphicsAPIMessage(API::Automatic), "Unknown Graphics API specified in configuration.\n");
}

} // namespace device_choice_test
