/*
 * Runs Dear ImGui's Vulkan back end on objects borrowed from the renderer: its instance, its
 * device and the swap chain's queue. The factory casts the generic device and swap chain, builds
 * the back end and hands it out only after initialise has made the render pass, the descriptor
 * pool and the font texture. After that newFrame and draw mostly forward to ImGui, and the
 * destructor waits for the queue before it frees anything. Direct uses of the queue here take its
 * platform mutex, because Vulkan wants access to a queue synchronised by the caller.
 */
#include "lumara/inspector/inspector_vulkan_backend.h"

#include "ferrin/vulkan/command_list.h"
#include "ferrin/vulkan/command_queue.h"
#include "ferrin/vulkan/descriptor_set.h"
#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/graphics_pipeline.h"
#include "ferrin/vulkan/interface.h"
#include "ferrin/vulkan/platform_queue.h"
#include "ferrin/vulkan/swap_chain.h"
#include "ferrin/vulkan/translations.h"

#include <imgui_impl_vulkan.h>

#include <cstdio>
#include <mutex>

namespace Lumara {

namespace InspectorVulkan {

void checkVulkanResult(std::int32_t result) {
    // VK_SUCCESS is 0. Everything else is printed, positive status codes included, and negative
    // ones appear in two's complement: VK_ERROR_DEVICE_LOST, -4, prints as 0xFFFFFFFC.
    if (result == 0) return;
    std::fprintf(stderr, "ImGui Vulkan Backend failed with error code 0x%X.\n", static_cast<unsigned>(result));
}

void (*loadVulkanFunction(const char* functionName, void* userData))() {
    return vkGetInstanceProcAddr(*static_cast<VkInstance*>(userData), functionName);
}

} // namespace InspectorVulkan

namespace {

void checkResult(VkResult result) { InspectorVulkan::checkVulkanResult(static_cast<std::int32_t>(result)); }

class VulkanInspectorBackend final : public InspectorRenderBackend {
public:
    // Only stores references and the instance handle, so the device and the queue must outlive
    // this object. The Vulkan objects are made in initialise, which can report failure.
    VulkanInspectorBackend(ferrin::VulkanDevice& device, ferrin::VulkanSwapChain& swapChain)
        : device_(device), queue_(swapChain.commandQueue()), instance_(device.interface().instance()) {}

    ~VulkanInspectorBackend() override {
        // Also set when ImGui's set-up succeeded but the font upload failed, so a back end the
        // factory rejects is still shut down properly.
        if (initialised_) {
            // Frames already submitted still read the back end's buffers and pipeline.
            waitForQueue();
            ImGui_ImplVulkan_Shutdown();
        }
        // Either handle can be null when initialise stopped early. Both go after ImGui's shutdown,
        // which still releases objects created with them.
        if (renderPass_ != VK_NULL_HANDLE) vkDestroyRenderPass(device_.vk(), renderPass_, nullptr);
        if (descriptorPool_ != VK_NULL_HANDLE) vkDestroyDescriptorPool(device_.vk(), descriptorPool_, nullptr);
    }

    VulkanInspectorBackend(const VulkanInspectorBackend&) = delete;
    VulkanInspectorBackend& operator=(const VulkanInspectorBackend&) = delete;

    bool initialise(ferrin::VulkanSwapChain& swapChain) {
        if (!queue_.isValid()) return false;
        // Comes before ImGui_ImplVulkan_Init, which insists on loaded functions when ImGui is
        // built without Vulkan prototypes.
        ImGui_ImplVulkan_LoadFunctions(InspectorVulkan::loadVulkanFunction, &instance_);
        const VkFormat colorFormat = ferrin::toVkFormat(swapChain.format());
        // Never begun here: ImGui needs a render pass to create its pipeline against. The drawing
        // happens in the present thread's own pass, so the two must stay compatible: one colour
        // attachment in the swap chain's format, no depth, one sample.
        renderPass_ = ferrin::VulkanGraphicsPipeline::createRenderPass(device_, &colorFormat, 1, VK_FORMAT_UNDEFINED,
                                                                       VK_SAMPLE_COUNT_1_BIT);
        // One descriptor covers the font atlas, the only texture registered here. Showing further
        // textures through ImGui would need a larger pool.
        const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1}};
        descriptorPool_ = ferrin::VulkanDescriptorSet::createDescriptorPool(device_, sizes, false);
        // Whichever of the two was made is released by the destructor when the factory drops the
        // object.
        if (renderPass_ == VK_NULL_HANDLE || descriptorPool_ == VK_NULL_HANDLE) return false;

        ImGui_ImplVulkan_InitInfo info{};
        info.Instance = instance_;
        info.PhysicalDevice = device_.physicalDevice();
        info.Device = device_.vk();
        info.QueueFamily = queue_.familyIndex();
        info.Queue = queue_.platformQueue()->queue;
        info.PipelineCache = VK_NULL_HANDLE;
        info.DescriptorPool = descriptorPool_;
        info.Subpass = 0;
        // ImGui asserts that the minimum is at least 2 and that ImageCount is not below it.
        info.MinImageCount = 2;
        info.ImageCount = 2;
        info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
        info.Allocator = nullptr;
        info.CheckVkResultFn = checkResult;
        initialised_ = ImGui_ImplVulkan_Init(&info, renderPass_);
        // The upload needs the device and descriptor data that the init call has just stored, so
        // it runs only after a successful init.
        return initialised_ && uploadFonts();
    }

    void newFrame() override { ImGui_ImplVulkan_NewFrame(); }

    void draw(ImDrawData* drawData, ferrin::RenderCommandList* commandList) override {
        // Unchecked cast: the caller must pass a Vulkan command list, which fits because the
        // factory accepts only Vulkan devices.
        auto* list = static_cast<ferrin::VulkanCommandList*>(commandList);
        // The draw lands on the swap-chain image inside the present thread's render pass.
        if (list == nullptr || list->activeRenderPass() == VK_NULL_HANDLE) return;
        ImGui_ImplVulkan_RenderDrawData(drawData, list->vk(), VK_NULL_HANDLE);
    }

private:
    // The 1.86 back end records the font upload into a command buffer the caller submits: one of our
    // own, on the swap chain's queue under that queue's lock, waited for before the inspector opens.
    bool uploadFonts() {
        VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
        poolInfo.queueFamilyIndex = queue_.familyIndex();
        VkCommandPool pool = VK_NULL_HANDLE;
        VkResult result = vkCreateCommandPool(device_.vk(), &poolInfo, nullptr, &pool);
        checkResult(result);
        if (result != VK_SUCCESS) return false;
        VkCommandBufferAllocateInfo allocateInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        allocateInfo.commandPool = pool;
        allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocateInfo.commandBufferCount = 1;
        VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
        VkFence fence = VK_NULL_HANDLE;
        VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        bool uploaded = false;
        // The fence is created unsignalled, so the wait below really waits for this submission. If
        // either call fails, the upload is skipped and the function returns false.
        if (vkAllocateCommandBuffers(device_.vk(), &allocateInfo, &commandBuffer) == VK_SUCCESS &&
            vkCreateFence(device_.vk(), &fenceInfo, nullptr, &fence) == VK_SUCCESS) {
            VkCommandBufferBeginInfo beginInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
            beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
            vkBeginCommandBuffer(commandBuffer, &beginInfo);
            ImGui_ImplVulkan_CreateFontsTexture(commandBuffer);
            vkEndCommandBuffer(commandBuffer);
            VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
            submit.commandBufferCount = 1;
            submit.pCommandBuffers = &commandBuffer;
            {
                // Held for the submission alone. The fence wait runs outside it, so other users of
                // the queue are not blocked meanwhile.
                std::lock_guard lock(*queue_.platformQueue()->mutex);
                result = vkQueueSubmit(queue_.platformQueue()->queue, 1, &submit, fence);
            }
            checkResult(result);
            if (result == VK_SUCCESS) {
                // The longest possible timeout, in effect a wait without limit: the opening thread
                // stalls until the copy is done.
                result = vkWaitForFences(device_.vk(), 1, &fence, VK_TRUE, UINT64_MAX);
                checkResult(result);
                uploaded = result == VK_SUCCESS;
            }
            // Frees the staging buffer that the copy reads from, hence its place after the wait.
            ImGui_ImplVulkan_DestroyFontUploadObjects();
        }
        if (fence != VK_NULL_HANDLE) vkDestroyFence(device_.vk(), fence, nullptr);
        // Destroying the pool also frees the command buffer allocated from it, so that has no call
        // of its own.
        vkDestroyCommandPool(device_.vk(), pool, nullptr);
        return uploaded;
    }

    void waitForQueue() {
        // Kept during the whole wait, so nobody who respects this mutex can submit more work
        // before the queue is idle.
        std::lock_guard lock(*queue_.platformQueue()->mutex);
        checkResult(vkQueueWaitIdle(queue_.platformQueue()->queue));
    }

    ferrin::VulkanDevice& device_;
    ferrin::VulkanCommandQueue& queue_;
    VkInstance instance_ = VK_NULL_HANDLE;
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool_ = VK_NULL_HANDLE;
    bool initialised_ = false;
};

} // namespace

std::unique_ptr<InspectorRenderBackend> createVulkanInspectorBackend(ferrin::RenderDevice& device,
                                                                     ferrin::RenderSwapChain& swapChain) {
    // A null result from either cast means another graphics API, which is an expected case and not
    // an error.
    auto* vulkanDevice = dynamic_cast<ferrin::VulkanDevice*>(&device);
    auto* vulkanSwapChain = dynamic_cast<ferrin::VulkanSwapChain*>(&swapChain);
    if (vulkanDevice == nullptr || vulkanSwapChain == nullptr) return nullptr;
    auto backend = std::make_unique<VulkanInspectorBackend>(*vulkanDevice, *vulkanSwapChain);
    // A back end that failed leaves the inspector without drawing; construction does not fail.
    if (!backend->initialise(*vulkanSwapChain)) return nullptr;
    return backend;
}

} // namespace Lumara
