// Plain Vulkan command buffers for the tests of the objects that command lists use: the test
// records one, it is submitted on the device's direct queue (under that queue's lock) and waited for.
#pragma once

#include "ferrin/render_command_queue.h"
#include "ferrin/render_device.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <functional>
#include <memory>

namespace ferrin_test {

class OneShotCommands {
public:
    explicit OneShotCommands(ferrin::RenderDevice& device);
    ~OneShotCommands();

    // Records through `record`, submits and waits until the work is done.
    void run(const std::function<void(VkCommandBuffer)>& record);

private:
    VkDevice device_ = VK_NULL_HANDLE;
    std::unique_ptr<ferrin::RenderCommandQueue> queue_;
    VkCommandPool pool_ = VK_NULL_HANDLE;
    VkFence fence_ = VK_NULL_HANDLE;
};

// A barrier that moves every level and layer of an image of the given aspect from one layout to
// another, after all earlier work and before all later work.
void transitionImage(VkCommandBuffer commandBuffer, VkImage image, VkImageAspectFlags aspect,
                     VkImageLayout from, VkImageLayout to);

// A barrier between all earlier and all later memory accesses.
void memoryBarrier(VkCommandBuffer commandBuffer);

} // namespace ferrin_test
