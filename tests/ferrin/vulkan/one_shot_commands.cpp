/*
 * Runs commands that a test records and returns once the device has finished them. The constructor
 * makes a queue, a command pool for that queue's family and one fence; each run takes a command
 * buffer from the pool, lets the callback fill it, submits it and blocks on the fence. The pool
 * and the fence are shared between runs, so runs on one object must follow one another. The two
 * barrier functions record into such a buffer, to order the commands inside it.
 */
#include "one_shot_commands.h"

#include "ferrin/vulkan/command_queue.h"
#include "ferrin/vulkan/device.h"

#include <gtest/gtest.h>

namespace ferrin_test {

// The casts are unchecked: the device must be a Vulkan one and outlive this object.
OneShotCommands::OneShotCommands(ferrin::RenderDevice& device)
    : device_(static_cast<ferrin::VulkanDevice&>(device).vk()),
      queue_(device.createCommandQueue(ferrin::RenderCommandListType::DIRECT)) {
    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // A command buffer may be submitted only to a queue of the family its pool was made for.
    poolInfo.queueFamilyIndex = static_cast<ferrin::VulkanCommandQueue&>(*queue_).familyIndex();
    EXPECT_EQ(vkCreateCommandPool(device_, &poolInfo, nullptr, &pool_), VK_SUCCESS);
    VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    EXPECT_EQ(vkCreateFence(device_, &fenceInfo, nullptr, &fence_), VK_SUCCESS);
}

// Nothing is waited for here, because a run that succeeded has already seen its work finish.
OneShotCommands::~OneShotCommands() {
    vkDestroyFence(device_, fence_, nullptr);
    vkDestroyCommandPool(device_, pool_, nullptr);
}

// A failed ASSERT leaves this function, not the test that called it: the failure is recorded and
// the caller goes on.
void OneShotCommands::run(const std::function<void(VkCommandBuffer)>& record) {
    VkCommandBufferAllocateInfo allocateInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocateInfo.commandPool = pool_;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = 1;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    ASSERT_EQ(vkAllocateCommandBuffers(device_, &allocateInfo, &commandBuffer), VK_SUCCESS);
    VkCommandBufferBeginInfo beginInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(commandBuffer, &beginInfo);
    record(commandBuffer);
    ASSERT_EQ(vkEndCommandBuffer(commandBuffer), VK_SUCCESS);

    VkSubmitInfo submitInfo{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submitInfo.commandBufferCount = 1;
    submitInfo.pCommandBuffers = &commandBuffer;
    ferrin::VulkanPlatformQueue& queue = *static_cast<ferrin::VulkanCommandQueue&>(*queue_).platformQueue();
    {
        // Vulkan wants access to a queue serialised by the caller. The lock covers the submission
        // alone, so others can submit during the wait.
        std::lock_guard lock(*queue.mutex);
        ASSERT_EQ(vkQueueSubmit(queue.queue, 1, &submitInfo, fence_), VK_SUCCESS);
    }
    ASSERT_EQ(vkWaitForFences(device_, 1, &fence_, VK_TRUE, UINT64_MAX), VK_SUCCESS);
    // After the wait, and not before: a fence or a command buffer in use by the device may not be
    // reset or freed. The next submission needs the fence unsignalled again.
    vkResetFences(device_, 1, &fence_);
    vkFreeCommandBuffers(device_, pool_, 1, &commandBuffer);
}

void transitionImage(VkCommandBuffer commandBuffer, VkImage image, VkImageAspectFlags aspect,
                     VkImageLayout from, VkImageLayout to) {
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    // Both families are ignored, so the barrier changes the layout without handing the image to
    // another queue family.
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                         VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

void memoryBarrier(VkCommandBuffer commandBuffer) {
    VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                         VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier, 0, nullptr, 0, nullptr);
}

} // namespace ferrin_test
