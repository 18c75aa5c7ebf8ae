// Which adapter a device is made on, which adapters are listed, and the capabilities of a device.
#include "ferrin/d3d12/adapter_choice.h"
#include "ferrin/d3d12/d3d12_values.h"

#include <gtest/gtest.h>

#include <vector>

namespace adapter_choice_test {

using ferrin::D3D12AdapterRecord;

// Describes adapters as plain records, with memory sizes in this unit, so that the choice can be
// tested without the machine's real hardware. One test runs the whole choice over lists of
// adapters, and another offers them one at a time to the walk and looks at its state in between.
// The remaining tests cover the flags that rule an adapter out, the accepted results of a shader
// model query, and how feature reports become device capabilities.
constexpr std::uint64_t GiB = 1ull << 30;

// Builds a record that is usable unless told otherwise: no flags, and a device can be made on it.
// The parameters are ordered for short calls, with memory before flags, while the record itself
// takes flags before memory.
D3D12AdapterRecord adapter(const char* name, std::uint64_t memory, std::uint32_t flags = 0,
                           bool device = true) {
    return {name, flags, memory, device};
}

TEST(D3D12AdapterChoice, TheWalk) {
    struct Case {
        const char* what;
        std::vector<D3D12AdapterRecord> adapters;
        std::string preferred;
        // An index into the full list, counting adapters that were passed over, or empty when none
        // can be used.
        std::optional<std::size_t> chosen;
    };
    const std::uint32_t software = ferrin::DxgiAdapterFlag::SOFTWARE;
    const std::uint32_t remote = ferrin::DxgiAdapterFlag::REMOTE;
    // With "B" preferred, A is held first, B replaces it despite its smaller memory, and C with 8
    // GiB no longer counts. "Big " with its trailing space equals neither name, so memory decides
    // and index 1 wins. A preferred adapter on which no device can be made is skipped like an
    // unnamed one, which leaves index 0.
    const Case cases[] = {
        {"only the software adapter", {adapter("Basic Render", 0, software)}, "", std::nullopt},
        {"no adapters", {}, "", std::nullopt},
        {"equal memory: the first", {adapter("A", 4 * GiB), adapter("B", 4 * GiB)}, "", 0},
        {"most memory", {adapter("A", 2 * GiB), adapter("B", 8 * GiB), adapter("C", 4 * GiB)}, "", 1},
        {"empty name matches no named adapter", {adapter("A", GiB), adapter("B", 2 * GiB)}, "", 1},
        {"a name ends the walk before more memory",
         {adapter("A", 4 * GiB), adapter("B", GiB), adapter("C", 8 * GiB)},
         "B",
         1},
        {"a name is matched whole", {adapter("Big", GiB), adapter("Bigger", 2 * GiB)}, "Big ", 1},
        {"software and remote are passed over even by name",
         {adapter("S", 8 * GiB, software), adapter("R", 8 * GiB, remote), adapter("H", GiB)},
         "S",
         2},
        {"no device on the largest", {adapter("A", GiB), adapter("B", 8 * GiB, 0, false)}, "", 0},
        {"no device on the named one", {adapter("A", GiB), adapter("B", 8 * GiB, 0, false)}, "B", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ferrin::chooseAdapter(c.adapters, c.preferred), c.chosen) << c.what;
}

TEST(D3D12AdapterChoice, TheWalkReleasesWhatItReplaces) {
    ferrin::D3D12AdapterWalk walk("B");
    // The answer is true when the offered adapter becomes the one held, as the first usable one
    // does.
    EXPECT_TRUE(walk.offer(0, adapter("A", 4 * GiB)));
    // B has less memory but its name: A is given up in its favour and the walk ends.
    EXPECT_TRUE(walk.offer(1, adapter("B", GiB)));
    EXPECT_TRUE(walk.finished());
    // Once the named adapter is found, later offers are refused whatever their memory, and the
    // index held stays 1.
    EXPECT_FALSE(walk.offer(2, adapter("C", 8 * GiB)));
    EXPECT_EQ(walk.taken(), 1u);
}

TEST(D3D12AdapterChoice, UsableAdaptersAndShaderModelAnswers) {
    EXPECT_TRUE(ferrin::isUsableAdapter(0));
    EXPECT_FALSE(ferrin::isUsableAdapter(ferrin::DxgiAdapterFlag::SOFTWARE));
    EXPECT_FALSE(ferrin::isUsableAdapter(ferrin::DxgiAdapterFlag::REMOTE));
    EXPECT_TRUE(ferrin::isUsableAdapter(0x4)); // a flag we do not know
    EXPECT_TRUE(ferrin::shaderModelQueryAccepted(0));
    EXPECT_TRUE(ferrin::shaderModelQueryAccepted(1)); // S_FALSE succeeds
    // This is a failure code, yet it is accepted where E_FAIL is not: the runtime gives it for a
    // shader model it does not know, which does not mean that the device is unusable.
    EXPECT_TRUE(ferrin::shaderModelQueryAccepted(ferrin::hresultInvalidArgument));
    EXPECT_FALSE(ferrin::shaderModelQueryAccepted(0x80004005)); // E_FAIL
}

TEST(D3D12AdapterChoice, CapabilitiesFromTheFeatureReports) {
    // The same reports object is changed step by step, so each check builds on the fields set
    // before it; reordering the blocks can change what they prove.
    ferrin::D3D12FeatureReports reports;
    ferrin::RenderDeviceCapabilities capabilities = ferrin::d3d12DeviceCapabilities(reports);
    // With nothing reported, the optional features are off, while geometry shaders and present
    // wait are on without needing any report.
    EXPECT_FALSE(capabilities.raytracing);
    EXPECT_FALSE(capabilities.sampleLocations);
    EXPECT_FALSE(capabilities.textureRegionResolve);
    EXPECT_FALSE(capabilities.unifiedMemory);
    EXPECT_TRUE(capabilities.geometryShader);
    EXPECT_TRUE(capabilities.presentWait);
    EXPECT_FALSE(capabilities.displayTiming);
    EXPECT_EQ(capabilities.maxTextureSize, 16384u);
    EXPECT_EQ(capabilities.maxBoundlessTextures, 1000000u);

    reports.options5 = true;
    // Tiers are written as ten times their version: 10 is tier 1.0, enough for ray tracing, and 11
    // is tier 1.1, which state updates need.
    reports.raytracingTier = 10;
    capabilities = ferrin::d3d12DeviceCapabilities(reports);
    EXPECT_TRUE(capabilities.raytracing);
    EXPECT_FALSE(capabilities.raytracingStateUpdate);
    reports.raytracingTier = 11;
    EXPECT_TRUE(ferrin::d3d12DeviceCapabilities(reports).raytracingStateUpdate);
    reports.options5 = false; // a failed query says nothing, whatever its fields hold
    EXPECT_FALSE(ferrin::d3d12DeviceCapabilities(reports).raytracing);

    // The successful query alone gives region resolves; sample locations also need a tier of at
    // least 1.
    reports.options2 = true;
    capabilities = ferrin::d3d12DeviceCapabilities(reports);
    EXPECT_TRUE(capabilities.textureRegionResolve);
    EXPECT_FALSE(capabilities.sampleLocations);
    reports.programmableSamplePositionsTier = 1;
    EXPECT_TRUE(ferrin::d3d12DeviceCapabilities(reports).sampleLocations);

    // The uma field counts only once architecture1 is set too, so a value without its query is
    // ignored.
    reports.uma = true;
    EXPECT_FALSE(ferrin::d3d12DeviceCapabilities(reports).unifiedMemory);
    reports.architecture1 = true;
    EXPECT_TRUE(ferrin::d3d12DeviceCapabilities(reports).unifiedMemory);

    // The limit is exclusive: exactly 512 MiB does not prefer HDR, and one byte more does.
    reports.dedicatedVideoMemory = 512ull << 20;
    EXPECT_FALSE(ferrin::d3d12DeviceCapabilities(reports).preferHDR);
    reports.dedicatedVideoMemory += 1;
    EXPECT_TRUE(ferrin::d3d12DeviceCapabilities(reports).preferHDR);

    EXPECT_EQ(ferrin::d3d12AllocatorFlags, 0x1Cu);
}

} // namespace adapter_choice_test
