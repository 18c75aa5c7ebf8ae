/*
 * Places a command queue on one of the device's platform queues and carries work to it. The
 * constructor picks the platform queue and registers as one of its users, and the destructor takes
 * that registration back. Submissions are gathered in per-thread arrays, so only the vkQueueSubmit
 * call itself holds the platform queue's mutex. A fence links the two halves: executeCommandLists
 * marks it as submitted, and waitForCommandFence takes that mark, waits and resets the fence for
 * its next use.
 */
#include "ferrin/vulkan/command_queue.h"

#include "ferrin/render_command_list.h"
#include "ferrin/render_swap_chain.h"
#include "ferrin/vulkan/command_fence.h"
#include "ferrin/vulkan/command_list.h"
#include "ferrin/vulkan/command_semaphore.h"
#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/device_choice.h"
#include "ferrin/vulkan/swap_chain.h"
#include "ferrin/vulkan/vulkan_failure.h"

#include <vector>

namespace ferrin {

namespace {

// A bounded slice of a fence wait: a device that stops answering shows up as an error between
// slices instead of one wait that never returns.
constexpr std::uint64_t fenceWaitSliceNs = 1'000'000'000;

// Per-thread arrays for building submissions, cleared and refilled on every call.
struct SubmitScratch {
    std::vector<VkSemaphore> waitSemaphores;
    // One stage for each entry of waitSemaphores, in the same order, because Vulkan reads the two
    // arrays in parallel.
    std::vector<VkPipelineStageFlags> waitStages;
    std::vector<VkCommandBuffer> commandBuffers;
    std::vector<VkSemaphore> signalSemaphores;
};

thread_local SubmitScratch submitScratch;

// Failed semaphores have no handle; the driver is never handed a null one.
void appendSemaphores(std::vector<VkSemaphore>& handles, RenderCommandSemaphore* const* semaphores,
                      std::uint32_t count) {
    // Clearing keeps the vector's capacity, so repeated submissions on a thread seldom allocate.
    // Entries can be skipped below, so callers must take the count from the list and not from the
    // count they passed.
    handles.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto* semaphore = static_cast<const VulkanCommandSemaphore*>(semaphores[i]);
        if (semaphore && semaphore->vk() != VK_NULL_HANDLE) handles.push_back(semaphore->vk());
    }
}

} // namespace

// Leaves queue_ null when the family has no queues; isValid() then answers false, the create
// methods return null and submissions are refused.
VulkanCommandQueue::VulkanCommandQueue(VulkanDevice& device, RenderCommandListType type)
    : device_(device), type_(type), familyIndex_(device.queueFamilyIndex(type)) {
    // Counting users, choosing a queue and joining it form one step under this lock; otherwise two
    // command queues made at once could both see the same queue as the emptiest.
    std::lock_guard lock(device_.queuePlacementMutex());
    std::vector<VulkanPlatformQueue>* family = device_.queueFamily(familyIndex_);
    if (!family || family->empty()) return;
    std::vector<VulkanPlatformQueue>& queues = *family;
    std::vector<std::size_t> loads;
    // The load is the number of command queues placed there, not the work pending: with 2, 0 and 1
    // users the second platform queue is taken.
    for (const VulkanPlatformQueue& queue : queues) loads.push_back(queue.users.size());
    queueIndex_ = static_cast<std::uint32_t>(leastLoadedQueue(loads));
    // Points into the device's vector, so that vector must not reallocate while this command queue
    // lives.
    queue_ = &queues[queueIndex_];
    // The first command queue placed here makes the mutex and later ones reuse it; replacing it
    // would break the exclusion between them.
    if (!queue_->mutex) queue_->mutex = std::make_unique<std::mutex>();
    queue_->users.insert(this);
}

VulkanCommandQueue::~VulkanCommandQueue() {
    if (!queue_) return;
    std::lock_guard lock(device_.queuePlacementMutex());
    // Only the registration goes; the mutex stays for the other users and for later placements.
    queue_->users.erase(this);
}

std::unique_ptr<RenderCommandList> VulkanCommandQueue::createCommandList() {
    if (!queue_) return nullptr;
    auto commandList = std::make_unique<VulkanCommandList>(*this);
    if (!commandList->isValid()) return nullptr;
    return commandList;
}

std::unique_ptr<RenderSwapChain> VulkanCommandQueue::createSwapChain(const RenderSwapChainDesc& desc) {
    if (!queue_) return nullptr;
    auto swapChain = std::make_unique<VulkanSwapChain>(*this, desc);
    if (!swapChain->isValid()) return nullptr;
    return swapChain;
}

void VulkanCommandQueue::executeCommandLists(const RenderCommandList* const* commandLists,
                                             std::uint32_t commandListCount,
                                             RenderCommandSemaphore* const* waitSemaphores,
                                             std::uint32_t waitSemaphoreCount,
                                             RenderCommandSemaphore* const* signalSemaphores,
                                             std::uint32_t signalSemaphoreCount,
                                             RenderCommandFence* signalFence) {
    SubmitScratch& scratch = submitScratch;
    scratch.commandBuffers.clear();
    for (std::uint32_t i = 0; i < commandListCount; ++i) {
        const auto* commandList = static_cast<const VulkanCommandList*>(commandLists[i]);
        // One unusable list refuses the whole batch. This happens before the fence is marked, so a
        // later wait does not block on work that was never submitted.
        if (!commandList || !commandList->isValid()) {
            reportVulkanFailure("vkQueueSubmit", refusedValueResult);
            return;
        }
        scratch.commandBuffers.push_back(commandList->vk());
    }
    appendSemaphores(scratch.waitSemaphores, waitSemaphores, waitSemaphoreCount);
    appendSemaphores(scratch.signalSemaphores, signalSemaphores, signalSemaphoreCount);
    // Waits happen where colour output starts; a family without graphics has no such stage, so its
    // waits cover all of its work.
    const bool graphicsFamily = familyIndex_ == device_.queueFamilyIndex(RenderCommandListType::DIRECT);
    scratch.waitStages.assign(scratch.waitSemaphores.size(),
                              graphicsFamily ? VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT
                                             : VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);

    // The structure only points into the scratch arrays, so they must stay unchanged until
    // vkQueueSubmit returns.
    VkSubmitInfo submitInfo{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submitInfo.waitSemaphoreCount = static_cast<std::uint32_t>(scratch.waitSemaphores.size());
    submitInfo.pWaitSemaphores = scratch.waitSemaphores.data();
    submitInfo.pWaitDstStageMask = scratch.waitStages.data();
    submitInfo.commandBufferCount = static_cast<std::uint32_t>(scratch.commandBuffers.size());
    submitInfo.pCommandBuffers = scratch.commandBuffers.data();
    submitInfo.signalSemaphoreCount = static_cast<std::uint32_t>(scratch.signalSemaphores.size());
    submitInfo.pSignalSemaphores = scratch.signalSemaphores.data();

    auto* fence = static_cast<VulkanCommandFence*>(signalFence);
    // Without a usable fence the work is still submitted, but nothing can be waited on afterwards.
    const VkFence fenceHandle = fence ? fence->vk() : VK_NULL_HANDLE;
    if (!queue_) {
        reportVulkanFailure("vkQueueSubmit", VK_ERROR_INITIALIZATION_FAILED);
        return;
    }
    // Marked before the submission so that a wait on another thread, once this call returned,
    // always sees it.
    if (fenceHandle != VK_NULL_HANDLE) fence->markSubmitted();
    VkResult result;
    {
        // Vulkan requires access to a VkQueue to be serialised by the caller, and several command
        // queues may share this one.
        std::lock_guard lock(*queue_->mutex);
        result = vkQueueSubmit(queue_->queue, 1, &submitInfo, fenceHandle);
    }
    if (result != VK_SUCCESS) {
        // A failed submission never signals the fence. With the mark left in place,
        // waitForCommandFence would time out again and again without end.
        if (fenceHandle != VK_NULL_HANDLE) fence->takeSubmitted();
        reportVulkanFailure("vkQueueSubmit", result);
    }
}

void VulkanCommandQueue::waitForCommandFence(RenderCommandFence* fence) {
    auto* vulkanFence = static_cast<VulkanCommandFence*>(fence);
    if (!vulkanFence || vulkanFence->vk() == VK_NULL_HANDLE) return;
    // Nothing submitted since the last wait: the fence would never be signalled.
    if (!vulkanFence->takeSubmitted()) return;
    const VkFence handle = vulkanFence->vk();
    VkResult result;
    do {
        // A timeout only starts the next slice: work that takes 2.5 seconds times out twice and
        // succeeds in the third. Any other result ends the loop.
        result = vkWaitForFences(device_.vk(), 1, &handle, VK_TRUE, fenceWaitSliceNs);
    } while (result == VK_TIMEOUT);
    if (result != VK_SUCCESS) {
        // The fence has not been reset and its work may still be pending, so the mark goes back
        // and a later call can wait again.
        vulkanFence->restoreSubmitted();
        reportVulkanFailure("vkWaitForFences", result);
        return;
    }
    // vkQueueSubmit needs an unsignalled fence, so it is reset here, after the wait has shown that
    // its work is done.
    result = vkResetFences(device_.vk(), 1, &handle);
    if (result != VK_SUCCESS) reportVulkanFailure("vkResetFences", result);
}

} // namespace ferrin
