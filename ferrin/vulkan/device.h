// The Vulkan implementation of RenderDevice: chooses a physical device, enables what it can use,
// creates the logical device with its queues and memory allocator, and makes every other object.
#pragma once

#include "ferrin/render_buffer.h"
#include "ferrin/render_device.h"
#include "ferrin/vulkan/memory_allocator.h"
#include "ferrin/vulkan/platform_queue.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ferrin {

class VulkanInterface;

class VulkanDevice final : public RenderDevice {
public:
    VulkanDevice(VulkanInterface& interface, const std::string& preferredDeviceName);
    ~VulkanDevice() override;

    std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) override;
    std::unique_ptr<RenderShader> createShader(const void* data, std::uint64_t size,
                                               const char* entryPointName,
                                               RenderShaderFormat format) override;
    std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) override;
    std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc& desc) override;
    std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) override;
    std::unique_ptr<RenderPipeline> createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                                                             const RenderPipeline* previousPipeline) override;
    std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) override;
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;
    std::unique_ptr<RenderAccelerationStructure>
    createAccelerationStructure(const RenderAccelerationStructureDesc& desc) override;
    std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) override;
    std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc) override;
    std::unique_ptr<RenderCommandFence> createCommandFence() override;
    std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() override;
    std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) override;
    std::unique_ptr<RenderQueryPool> createQueryPool(std::uint32_t queryCount) override;
    void setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& buildInfo,
                                   const RenderBottomLevelASMesh* meshes, std::uint32_t meshCount,
                                   bool preferFastBuild, bool preferFastTrace) override;
    void setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& buildInfo,
                                const RenderTopLevelASInstance* instances, std::uint32_t instanceCount,
                                bool preferFastBuild, bool preferFastTrace) override;
    void setShaderBindingTableInfo(RenderShaderBindingTableInfo& tableInfo,
                                   const RenderShaderBindingGroups& groups, const RenderPipeline* pipeline,
                                   RenderDescriptorSet* const* descriptorSets,
                                   std::uint32_t descriptorSetCount) override;
    const RenderDeviceCapabilities& getCapabilities() const override { return capabilities_; }
    const RenderDeviceDescription& getDescription() const override { return description_; }
    std::uint32_t getSampleCountsSupported(RenderFormat format) const override;
    std::uint64_t allocatedMemoryBytes() const override;

    bool isValid() const { return device_ != VK_NULL_HANDLE; }
    VkDevice vk() const { return device_; }
    VkPhysicalDevice physicalDevice() const { return physicalDevice_; }
    VulkanInterface& interface() const { return interface_; }
    // Gives the object a debug name where the instance has debug names; nothing otherwise.
    void setObjectName(VkObjectType type, std::uint64_t handle, const std::string& name) const;
    const VkPhysicalDeviceProperties& physicalDeviceProperties() const { return physicalDeviceProperties_; }
    MemoryAllocator& allocator() const { return *allocator_; }
    // The family of a command-list type (DIRECT, COMPUTE, COPY; every other type as DIRECT).
    std::uint32_t queueFamilyIndex(RenderCommandListType type) const;
    // The platform queues of a family: empty for a family the device did not ask queues of, null
    // for an index beyond the device's families.
    std::vector<VulkanPlatformQueue>* queueFamily(std::uint32_t familyIndex) {
        return familyIndex < queueFamilies_.size() ? &queueFamilies_[familyIndex] : nullptr;
    }
    // Guards the placement of command queues on platform queues.
    std::mutex& queuePlacementMutex() { return queuePlacementMutex_; }
    const VkPhysicalDeviceRayTracingPipelinePropertiesKHR& rayTracingPipelineProperties() const {
        return rayTracingPipelineProperties_;
    }
    const VkPhysicalDeviceSampleLocationsPropertiesEXT& sampleLocationsProperties() const {
        return sampleLocationsProperties_;
    }
    bool loadStoreOpNone() const { return loadStoreOpNone_; }
    bool nullDescriptor() const { return nullDescriptor_; }
    // Depth test, write and function and the render targets' blending can be set when a pipeline
    // is bound, so pipelines that differ only there can share one compiled program.
    bool dynamicDepthAndBlend() const { return dynamicDepthAndBlend_; }
    // Bound wherever a caller binds a null vertex buffer; only on devices without null descriptors.
    RenderBuffer* nullBuffer() const { return nullBuffer_.get(); }

private:
    bool choosePhysicalDevice(const std::string& preferredDeviceName);
    void fillCapabilities();

    VkDevice device_ = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
    VulkanInterface& interface_;
    VkPhysicalDeviceProperties physicalDeviceProperties_{};
    std::array<std::uint32_t, 3> queueFamilyIndices_ = {0, 0, 0};
    std::vector<std::vector<VulkanPlatformQueue>> queueFamilies_;
    std::mutex queuePlacementMutex_;
    std::unique_ptr<MemoryAllocator> allocator_;
    RenderDeviceCapabilities capabilities_;
    RenderDeviceDescription description_;
    VkPhysicalDeviceRayTracingPipelinePropertiesKHR rayTracingPipelineProperties_{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_PROPERTIES_KHR};
    VkPhysicalDeviceSampleLocationsPropertiesEXT sampleLocationsProperties_{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SAMPLE_LOCATIONS_PROPERTIES_EXT};
    bool loadStoreOpNone_ = false;
    bool nullDescriptor_ = false;
    bool dynamicDepthAndBlend_ = false;
    std::unique_ptr<RenderBuffer> nullBuffer_;
};

} // namespace ferrin
