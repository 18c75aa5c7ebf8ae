// Framebuffers and timestamp query pools on lavapipe.
#include "one_shot_commands.h"
#include "vulkan_harness.h"

#include "ferrin/vulkan/framebuffer.h"
#include "ferrin/vulkan/query_pool.h"
#include "ferrin/vulkan/texture_view.h"

namespace ferrin_test {
namespace framebuffer_test {

using ferrin::RenderFormat;

// The default size is the one the depth-only test expects back; a depth texture that goes with
// colour attachments is given their size instead.
ferrin::RenderTextureDesc depthTexture(RenderFormat format, std::uint32_t width = 640,
                                       std::uint32_t height = 480) {
    return textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, width, height, format,
                       ferrin::RenderTextureFlag::DEPTH_TARGET);
}

TEST_F(VulkanTest, DepthOnlyFramebuffersTakeTheDepthTexturesSize) {
    // One format with depth alone and one that also has stencil, each tried writable and
    // read-only: four framebuffers in all.
    for (RenderFormat format : {RenderFormat::D16_UNORM, RenderFormat::D32_FLOAT_S8_UINT}) {
        auto depth = device_->createTexture(depthTexture(format));
        for (bool readOnly : {false, true}) {
            // A fresh description each time, without colour attachments, so the size can come from
            // nowhere but the depth texture.
            ferrin::RenderFramebufferDesc desc;
            desc.depthAttachment = depth.get();
            desc.depthAttachmentReadOnly = readOnly;
            auto framebuffer = device_->createFramebuffer(desc);
            const auto& vulkanFramebuffer = static_cast<ferrin::VulkanFramebuffer&>(*framebuffer);
            ASSERT_TRUE(vulkanFramebuffer.isValid()) << static_cast<int>(format);
            EXPECT_EQ(framebuffer->getWidth(), 640u);
            EXPECT_EQ(framebuffer->getHeight(), 480u);
            EXPECT_TRUE(vulkanFramebuffer.colorAttachments().empty());
            EXPECT_EQ(vulkanFramebuffer.depthAttachmentReadOnly(), readOnly);
            // Only the depth-stencil format gets a view of its own.
            const ferrin::VulkanTextureView* owned = vulkanFramebuffer.ownedDepthView();
            // The comparison works both ways: D16_UNORM must have no view of its own, and
            // D32_FLOAT_S8_UINT must have one.
            EXPECT_EQ(owned != nullptr, format == RenderFormat::D32_FLOAT_S8_UINT);
            if (owned) {
                EXPECT_TRUE(owned->isValid());
            }
        }
    }
}

TEST_F(VulkanTest, ColourAndDepthAttachmentsShareTheFirstColourSize) {
    ferrin::RenderTextureDesc colourDesc =
        textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, 320, 240, RenderFormat::R16G16B16A16_FLOAT,
                    ferrin::RenderTextureFlag::RENDER_TARGET);
    auto first = device_->createTexture(colourDesc);
    auto second = device_->createTexture(colourDesc);
    auto depth = device_->createTexture(depthTexture(RenderFormat::D32_FLOAT, 320, 240));
    // The description points at this array and the array at the textures; neither owns anything,
    // so all of them stay in scope until the framebuffer is made.
    const ferrin::RenderTexture* colours[] = {first.get(), second.get()};
    ferrin::RenderFramebufferDesc desc;
    desc.colorAttachments = colours;
    desc.colorAttachmentsCount = 2;
    desc.depthAttachment = depth.get();
    auto framebuffer = device_->createFramebuffer(desc);
    const auto& vulkanFramebuffer = static_cast<ferrin::VulkanFramebuffer&>(*framebuffer);
    EXPECT_TRUE(vulkanFramebuffer.isValid());
    EXPECT_EQ(vulkanFramebuffer.colorAttachments().size(), 2u);
    EXPECT_EQ(framebuffer->getWidth(), 320u);

    // An attachment that failed has no view: the framebuffer is refused, not made with a null view.
    colourDesc.format = RenderFormat::UNKNOWN;
    // One capture spans both calls, so the expected text also fixes the order: the image fails
    // first, then the framebuffer that uses it.
    testing::internal::CaptureStderr();
    auto broken = device_->createTexture(colourDesc);
    // The good texture comes first and the broken one second, so looking at the first attachment
    // alone would miss it. The count of 2 and the depth attachment stay as set above.
    const ferrin::RenderTexture* withBroken[] = {first.get(), broken.get()};
    desc.colorAttachments = withBroken;
    auto refused = device_->createFramebuffer(desc);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vmaCreateImage failed with error code 0xFFFFFFF3.\n"
              "vkCreateRenderPass failed with error code 0xFFFFFFF3.\n");
    // A refused framebuffer is still an object that can be asked, not a null pointer.
    EXPECT_FALSE(static_cast<ferrin::VulkanFramebuffer&>(*refused).isValid());
}

TEST_F(VulkanTest, TimestampsReadBackAsNanosecondsOnceAllAreWritten) {
    auto pool = device_->createQueryPool(2);
    const auto& vulkanPool = static_cast<ferrin::VulkanQueryPool&>(*pool);
    ASSERT_TRUE(vulkanPool.isValid());
    ASSERT_EQ(pool->getCount(), 2u);
    OneShotCommands commands(*device_);
    commands.run([&](VkCommandBuffer commandBuffer) {
        // Vulkan wants a query reset before it is written. Both are reset here although one is
        // written, which leaves the second in a defined state: unavailable.
        vkCmdResetQueryPool(commandBuffer, vulkanPool.vk(), 0, 2);
        // At the bottom of the pipe the time is taken once the commands before it have finished.
        vkCmdWriteTimestamp(commandBuffer, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, vulkanPool.vk(), 0);
    });
    // The second query is not written yet: not ready, and the results stay as they were.
    testing::internal::CaptureStderr();
    pool->queryResults();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vkGetQueryPoolResults failed with error code 0x1.\n");
    // The first query was already written, yet its result is still 0: one missing timestamp holds
    // back the whole read.
    EXPECT_EQ(pool->getResults()[0], 0u);
    EXPECT_EQ(pool->getResults()[1], 0u);

    commands.run([&](VkCommandBuffer commandBuffer) {
        // No reset this time: it would throw away the first timestamp, and the read below would
        // again find one missing.
        vkCmdWriteTimestamp(commandBuffer, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, vulkanPool.vk(), 1);
    });
    pool->queryResults();
    EXPECT_GT(pool->getResults()[0], 0u);
    // Equal is allowed, because two timestamps can fall on the same tick of the device's clock.
    EXPECT_GE(pool->getResults()[1], pool->getResults()[0]);

    // Vulkan has no query pool with zero queries. The call still returns an object, and its count
    // is 0.
    testing::internal::CaptureStderr();
    auto empty = device_->createQueryPool(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vkCreateQueryPool failed with error code 0xFFFFFFF3.\n");
    EXPECT_EQ(empty->getCount(), 0u);
}

} // namespace framebuffer_test
} // namespace ferrin_test
