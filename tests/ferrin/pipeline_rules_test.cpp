// The rules of Vulkan pipelines and framebuffers that need no device: viewport counts, depth bias,
// sample positions, specialisation records, attachment descriptions and timestamp conversion.
#include "ferrin/vulkan/graphics_pipeline.h"
#include "ferrin/vulkan/pipeline.h"
#include "ferrin/vulkan/query_pool.h"
#include "ferrin/vulkan/render_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pipeline_rules_test {

// The count follows the number of colour targets but never falls below one, as a pipeline that
// only writes depth still needs a viewport.
TEST(PipelineRules, EveryPipelineHasAtLeastOneViewport) {
    ferrin::RenderGraphicsPipelineDesc desc;
    EXPECT_EQ(ferrin::graphicsViewportCount(desc), 1u);
    desc.depthTargetFormat = ferrin::RenderFormat::D32_FLOAT;
    EXPECT_EQ(ferrin::graphicsViewportCount(desc), 1u);
    desc.renderTargetCount = 3;
    // The depth format set above is still in place and adds nothing: three colour targets give 3,
    // not 4.
    EXPECT_EQ(ferrin::graphicsViewportCount(desc), 3u);
}

// Values are compared with zero as floats. Negative zero equals zero and leaves the bias off,
// while NaN is unequal to everything and turns it on; a test of the bits or of the sign would get
// one of these wrong.
TEST(PipelineRules, DepthBiasIsOnWhenDynamicOrAnyValueIsNotZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        bool dynamic;
        std::int32_t bias;
        float clamp, slope;
        bool enabled;
    } cases[] = {
        {false, 0, 0.0f, 0.0f, false}, {false, 0, 0.0f, -0.0f, false}, {false, 0, -0.0f, 0.0f, false},
        {true, 0, 0.0f, 0.0f, true},   {false, -1, 0.0f, 0.0f, true},  {false, 0, 0.5f, 0.0f, true},
        {false, 0, 0.0f, 2.0f, true},  {false, 0, 0.0f, nan, true},    {false, 0, nan, 0.0f, true},
    };
    for (const auto& c : cases) {
        ferrin::RenderGraphicsPipelineDesc desc;
        // A dynamic bias is enabled even with all values zero, since the real values are set while
        // recording and Vulkan ignores them if the pipeline has depth bias disabled.
        desc.dynamicDepthBias = c.dynamic;
        desc.depthBias = c.bias;
        desc.depthBiasClamp = c.clamp;
        desc.slopeScaledDepthBias = c.slope;
        EXPECT_EQ(ferrin::depthBiasEnabled(desc), c.enabled)
            << c.dynamic << " " << c.bias << " " << c.clamp << " " << c.slope;
    }
}

// Positions run from -8 to 7, which is 15 steps. Over 0 to 0.9375 a step is 0.0625, so position 0
// lies eight steps up, at 0.5.
TEST(PipelineRules, SampleLocationsSpreadOverTheDevicesRange) {
    EXPECT_FLOAT_EQ(ferrin::sampleLocationCoordinate(-8, 0.0f, 0.9375f), 0.0f);
    EXPECT_FLOAT_EQ(ferrin::sampleLocationCoordinate(7, 0.0f, 0.9375f), 0.9375f);
    EXPECT_FLOAT_EQ(ferrin::sampleLocationCoordinate(0, 0.0f, 0.9375f), 0.5f);
    // On a device with a narrower range the outermost positions must land on its limits; plain
    // sixteenths would give 0 and 0.9375, both outside.
    EXPECT_FLOAT_EQ(ferrin::sampleLocationCoordinate(-8, 0.25f, 0.75f), 0.25f);
    EXPECT_FLOAT_EQ(ferrin::sampleLocationCoordinate(7, 0.25f, 0.75f), 0.75f);
}

TEST(PipelineRules, SpecialisationConstantsAreWordsInOrder) {
    ferrin::SpecializationConstants specialization;
    // Without constants info() is null, which Vulkan accepts as a shader stage that specialises
    // nothing.
    specialization.assign(nullptr, 0);
    EXPECT_EQ(specialization.info(), nullptr);

    // The ids are deliberately not ascending, so sorting the entries would be noticed.
    const ferrin::RenderSpecConstant constants[] = {{7, 0x3F000000}, {3, 42}, {100, 0xFFFFFFFF}};
    specialization.assign(constants, 3);
    const VkSpecializationInfo* info = specialization.info();
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->mapEntryCount, 3u);
    EXPECT_EQ(info->dataSize, 12u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(info->pMapEntries[i].constantID, constants[i].index);
        // Each value takes one 4-byte word, giving offsets 0, 4 and 8 and the 12 bytes in total.
        EXPECT_EQ(info->pMapEntries[i].offset, 4 * i);
        EXPECT_EQ(info->pMapEntries[i].size, 4u);
        EXPECT_EQ(static_cast<const std::uint32_t*>(info->pData)[i], constants[i].value);
    }
    // Assigned again, nothing of the earlier constants is left.
    specialization.assign(constants, 1);
    // info() is asked again because the pointer taken before belongs to the earlier assignment.
    EXPECT_EQ(specialization.info()->mapEntryCount, 1u);
}

// The load and store operations are skipped only when the depth is read-only and the device also
// offers the "none" operations; either one alone keeps load and store. The layout depends on
// read-only alone.
TEST(PipelineRules, AttachmentsAreLoadedAndStoredUnlessReadOnlyDepthCanSkipBoth) {
    const VkAttachmentDescription colour =
        ferrin::colorAttachmentDescription(VK_FORMAT_R8G8B8A8_UNORM, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(colour.samples, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(colour.loadOp, VK_ATTACHMENT_LOAD_OP_LOAD);
    EXPECT_EQ(colour.storeOp, VK_ATTACHMENT_STORE_OP_STORE);
    EXPECT_EQ(colour.stencilLoadOp, VK_ATTACHMENT_LOAD_OP_DONT_CARE);
    // Equal initial and final layouts mean the render pass changes no layout, so the image must
    // already be in this one when the pass begins.
    EXPECT_EQ(colour.initialLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(colour.finalLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);

    const struct {
        bool readOnly, loadStoreOpNone;
        VkAttachmentLoadOp load;
        VkAttachmentStoreOp store;
        VkImageLayout layout;
    } cases[] = {
        {false, false, VK_ATTACHMENT_LOAD_OP_LOAD, VK_ATTACHMENT_STORE_OP_STORE,
         VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL},
        {false, true, VK_ATTACHMENT_LOAD_OP_LOAD, VK_ATTACHMENT_STORE_OP_STORE,
         VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL},
        {true, false, VK_ATTACHMENT_LOAD_OP_LOAD, VK_ATTACHMENT_STORE_OP_STORE,
         VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL},
        {true, true, VK_ATTACHMENT_LOAD_OP_NONE_EXT, VK_ATTACHMENT_STORE_OP_NONE_EXT,
         VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL},
    };
    for (const auto& c : cases) {
        const VkAttachmentDescription depth = ferrin::depthAttachmentDescription(
            VK_FORMAT_D32_SFLOAT_S8_UINT, VK_SAMPLE_COUNT_1_BIT, c.readOnly, c.loadStoreOpNone);
        EXPECT_EQ(depth.loadOp, c.load) << c.readOnly << c.loadStoreOpNone;
        // The format has both depth and stencil, so the stencil operations must match the depth
        // ones, or stencil contents could be lost.
        EXPECT_EQ(depth.stencilLoadOp, c.load) << c.readOnly << c.loadStoreOpNone;
        EXPECT_EQ(depth.storeOp, c.store) << c.readOnly << c.loadStoreOpNone;
        EXPECT_EQ(depth.stencilStoreOp, c.store) << c.readOnly << c.loadStoreOpNone;
        EXPECT_EQ(depth.initialLayout, c.layout);
        EXPECT_EQ(depth.finalLayout, c.layout);
    }
}

// The factor is the period in nanoseconds times 65536, and the product with the ticks is divided
// by 65536 again. For a third, 21845.33 becomes 21845; 3000 ticks then give 65535000 / 65536 =
// 999.98, cut to 999 rather than 1000.
TEST(PipelineRules, TimestampsBecomeNanosecondsThroughAFixedPointFactor) {
    const float third = 1.0f / 3.0f;
    EXPECT_EQ(ferrin::timestampFactor(1.0f), 65536u);
    EXPECT_EQ(ferrin::timestampFactor(0.5f), 32768u);
    EXPECT_EQ(ferrin::timestampFactor(third), 21845u);
    const struct {
        float period;
        std::uint64_t ticks, nanoseconds;
    } cases[] = {
        {1.0f, 1000, 1000},
        {0.5f, 1000, 500},
        {third, 3000, 999},
        // Products of more than 64 bits: 2^64 - 1 times 65536; 2^50 times 3413115 (52.08 ns a tick).
        {1.0f, UINT64_MAX, UINT64_MAX},
        {52.08f, std::uint64_t(1) << 50, 58636869209948160},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ferrin::ticksToNanoseconds(c.ticks, ferrin::timestampFactor(c.period)), c.nanoseconds)
            << c.period << " x " << c.ticks;
    }
}

} // namespace pipeline_rules_test
