// One queue the device fetched from the driver, shared by the command queues placed on it. Its mutex
// serialises every submission and presentation on it.
#pragma once

#include "ferrin/vulkan/vulkan_includes.h"

#include <memory>
#include <mutex>
#include <set>

namespace ferrin {

class VulkanCommandQueue;

struct VulkanPlatformQueue {
    VkQueue queue = VK_NULL_HANDLE;
    // Made when the first command queue is placed here; kept until the device goes.
    std::unique_ptr<std::mutex> mutex;
    // The command queues placed here; their number is the queue's load.
    std::set<VulkanCommandQueue*> users;
};

} // namespace ferrin
