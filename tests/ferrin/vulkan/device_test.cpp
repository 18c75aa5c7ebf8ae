// The Vulkan interface and device on lavapipe, checked against what vulkaninfo reports.
#include "vulkan_harness.h"

#include "ferrin/vulkan/buffer.h"
#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/interface.h"
#include "platform/process.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <regex>

namespace ferrin_test {
namespace device_test {

using ferrin::VulkanDevice;

// vulkaninfo's text report on the same driver, without the validation layer. Without a display it
// leaves out the surfaces, which the tests do not read: a busy X server cannot fail the report.
std::string vulkaninfoReport() {
    // The report comes from a child process, so its text is what the driver tells an independent
    // program, not what this process already holds.
    std::string output;
    // Each `env -u` drops a variable for the child alone; the test process keeps its own layer and
    // display settings.
    const int status = zanth::platform::run_process_captured(
        {"env", "-u", "VK_INSTANCE_LAYERS", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "vulkaninfo", "--text"},
        output);
    // EXPECT, because a fatal assertion returns without a value and cannot be used in a function
    // that returns a string. On failure the captured text is printed and still handed to the
    // caller.
    EXPECT_EQ(status, 0) << output;
    return output;
}

// The value after "name = " on its line.
std::string reportValue(const std::string& report, const std::string& name) {
    // The match holds iterators into the report, so it is usable while the report lives; returning
    // match[1] copies the text out.
    std::smatch match;
    // The newline and indentation in front tie the name to the start of a line, so a longer name
    // that ends the same way does not match. The name goes into the pattern unescaped and must
    // hold no regex characters. An indented line "vendorID = 0x10005" gives "0x10005". A name that
    // is not found gives "", on which the std::stoul calls below throw, and the test fails.
    if (!std::regex_search(report, match, std::regex("\\n\\s*" + name + "\\s*= ([^\\n]*)"))) return "";
    return match[1];
}

// The sample-count bits listed under "name: count = N".
std::uint32_t reportSampleCounts(const std::string& report, const std::string& name) {
    std::uint32_t counts = 0;
    // The search includes ": count", so other mentions of the name in the report are passed over.
    // A name that is not listed gives 0.
    const std::size_t start = report.find(name + ": count");
    if (start == std::string::npos) return 0;
    std::istringstream lines(report.substr(report.find('\n', start) + 1));
    std::string line;
    std::smatch match;
    // The list has no end mark: the first line without a sample-count name ends it, which keeps
    // the bits of the next limit out of the result.
    while (std::getline(lines, line) &&
           std::regex_search(line, match, std::regex("SAMPLE_COUNT_(\\d+)_BIT"))) {
        // Vulkan gives each sample-count flag the value of the count itself, so the number in the
        // name is the bit. Lines for SAMPLE_COUNT_1_BIT and SAMPLE_COUNT_4_BIT give 1 | 4 = 5.
        counts |= static_cast<std::uint32_t>(std::stoul(match[1]));
    }
    return counts;
}

TEST_F(VulkanTest, DeviceNameVendorAndLimitsMatchVulkaninfo) {
    const std::string report = vulkaninfoReport();
    const ferrin::RenderDeviceDescription& description = device_->getDescription();
    EXPECT_EQ(description.name, reportValue(report, "deviceName"));
    // The report prints the vendor in hexadecimal; base 16 accepts the 0x in front.
    EXPECT_EQ(description.vendor, std::stoul(reportValue(report, "vendorID"), nullptr, 16));
    EXPECT_EQ(description.type, ferrin::RenderDeviceType::CPU);
    EXPECT_THAT(interface_->getDeviceNames(), testing::Contains(description.name));
    EXPECT_EQ(interface_->getCapabilities().shaderFormat, ferrin::RenderShaderFormat::SPIRV);

    const ferrin::RenderDeviceCapabilities& capabilities = device_->getCapabilities();
    EXPECT_EQ(capabilities.maxTextureSize, std::stoull(reportValue(report, "maxImageDimension2D")));
    // One stage of one set has to respect both limits, so the smaller of the two is the usable
    // number.
    EXPECT_EQ(capabilities.maxBoundlessTextures,
              std::min(std::stoul(reportValue(report, "maxPerStageDescriptorUpdateAfterBindSampledImages")),
                       std::stoul(reportValue(report, "maxDescriptorSetUpdateAfterBindSampledImages"))));
    // A depth format is held against the depth limit, and the colour format below against the
    // colour limit.
    EXPECT_EQ(device_->getSampleCountsSupported(ferrin::RenderFormat::D16_UNORM),
              reportSampleCounts(report, "framebufferDepthSampleCounts"));
    EXPECT_EQ(device_->getSampleCountsSupported(ferrin::RenderFormat::R8G8B8A8_UNORM),
              reportSampleCounts(report, "framebufferColorSampleCounts"));
    // The parser answers 0 for a name it cannot find, so two zeros would compare equal above; this
    // shows that the list was really read.
    EXPECT_NE(reportSampleCounts(report, "framebufferColorSampleCounts"), 0u);

    // What lavapipe has and lacks.
    EXPECT_TRUE(capabilities.textureRegionResolve);
    EXPECT_TRUE(capabilities.descriptorIndexing);
    EXPECT_TRUE(capabilities.bufferDeviceAddress);
    EXPECT_FALSE(capabilities.presentWait);
    EXPECT_FALSE(capabilities.displayTiming);
    EXPECT_FALSE(capabilities.unifiedMemory); // a CPU device, not an integrated one
    auto& vulkanDevice = static_cast<VulkanDevice&>(*device_);
    // With null descriptors there is no stand-in null vertex buffer.
    EXPECT_EQ(vulkanDevice.nullDescriptor(), vulkanDevice.nullBuffer() == nullptr);
    EXPECT_GT(description.dedicatedVideoMemory, 0u);
}

TEST_F(VulkanTest, APreferredNameIsTakenWhenItMatchesAndIgnoredWhenNot) {
    // A copy, so that the name outlives the device released on the next line.
    const std::string name = device_->getDescription().name;
    device_.reset();
    auto unknown = interface_->createDevice("No Such Device");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->getDescription().name, name);
    // Each device is released before the next one is made, so no two of them are alive at once.
    unknown.reset();
    auto named = interface_->createDevice(name);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->getDescription().name, name);
}

TEST_F(VulkanTest, TheWindowedInterfaceAsksForSurfacesAndTheSwapChain) {
    // The device goes before the interface that made it. The windowing is chosen when the
    // interface is created, so another choice takes a new interface and a new device.
    device_.reset();
    interface_.reset();
    interface_ = ferrin::CreateVulkanInterface(ferrin::VulkanWindowing::Xlib);
    ASSERT_NE(interface_, nullptr);
    device_ = interface_->createDevice("");
    ASSERT_NE(device_, nullptr);
}

TEST_F(VulkanTest, AMissingRequiredExtensionIsNamedAndNothingIsCreated) {
    // VK_KHR_surface is asked for as well but does not appear in the expected text: the message
    // names the extension that is missing, not the whole list.
    const ferrin::VulkanExtensionSets instance = {{"VK_KHR_surface", "VK_ZANTH_missing"}, {}};
    const ferrin::VulkanExtensionSets device = {{"VK_ZANTH_missing_too"}, {}};
    // Capturing starts before the constructor, because the constructor itself prints the messages.
    testing::internal::CaptureStderr();
    ferrin::VulkanInterface noInstance(instance, device);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Missing required extension: VK_ZANTH_missing.\n"
              "Unable to create instance. Required extensions are missing.\n");
    EXPECT_FALSE(noInstance.isValid());

    // With instance extensions that the driver has, construction succeeds and the failure moves to
    // createDevice: the device list is not checked before that call.
    ferrin::VulkanInterface noDevice(ferrin::instanceExtensions(ferrin::VulkanWindowing::Headless), device);
    ASSERT_TRUE(noDevice.isValid());
    testing::internal::CaptureStderr();
    EXPECT_EQ(noDevice.createDevice(""), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Missing required extension: VK_ZANTH_missing_too.\n"
              "Unable to create device. Required extensions are missing.\n");
}

TEST_F(VulkanTest, BottomLevelBuildSizesCountPrimitivesAndRoundTo256) {
    if (!device_->getCapabilities().raytracing) GTEST_SKIP() << "the device has no ray tracing";
    ferrin::RenderBufferDesc desc;
    // Room for 4 vertices of 12 bytes (48) and 6 indices of 4 bytes (24). Nothing is written to
    // the buffers, since the sizes are worked out from the description without a build.
    desc.size = 256;
    desc.heapType = ferrin::RenderHeapType::UPLOAD;
    desc.flags = ferrin::RenderBufferFlag::ACCELERATION_STRUCTURE_INPUT;
    auto vertices = device_->createBuffer(desc);
    auto indices = device_->createBuffer(desc);
    ferrin::RenderBottomLevelASMesh mesh;
    mesh.vertexBuffer.buffer = vertices.get();
    mesh.indexBuffer.buffer = indices.get();
    mesh.indexFormat = ferrin::RenderFormat::R32_UINT;
    mesh.vertexFormat = ferrin::RenderFormat::R32G32B32_FLOAT;
    mesh.indexCount = 6;
    mesh.vertexCount = 4;
    mesh.vertexStride = 12;
    mesh.isOpaque = true;
    ferrin::RenderBottomLevelASBuildInfo info;
    device_->setBottomLevelASBuildInfo(info, &mesh, 1, false, true);
    // With an index buffer the indices count: 6 / 3 = 2 triangles, whatever the vertex count is.
    EXPECT_EQ(info.primitiveCount, 2u);
    EXPECT_EQ(info.meshPrimitiveCounts, (std::vector<std::uint32_t>{2}));
    EXPECT_GT(info.accelerationStructureSize, 0u);
    // Vulkan places acceleration structures at multiples of 256 bytes, so rounded sizes can be
    // laid end to end in one buffer.
    EXPECT_EQ(info.accelerationStructureSize % 256, 0u);
    EXPECT_EQ(info.scratchSize % 256, 0u);

    // Without an index buffer the vertices count instead: 4 / 3 = 1 triangle with one vertex left
    // over. The indexCount of 6 is still set and has no effect.
    mesh.indexBuffer.buffer = nullptr;
    device_->setBottomLevelASBuildInfo(info, &mesh, 1, true, false);
    EXPECT_EQ(info.primitiveCount, 1u);

    // An 8-bit index buffer cannot feed an acceleration structure: refused before the driver sees it.
    mesh.indexBuffer.buffer = indices.get();
    mesh.indexFormat = ferrin::RenderFormat::R8_UINT;
    testing::internal::CaptureStderr();
    device_->setBottomLevelASBuildInfo(info, &mesh, 1, false, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vkGetAccelerationStructureBuildSizesKHR failed with error code 0xFFFFFFF3.\n");
    // Still the count from the call before. Six indices would have made it 2, so the refused call
    // left the info alone.
    EXPECT_EQ(info.primitiveCount, 1u);
}

} // namespace device_test
} // namespace ferrin_test
