/*
 * Brings up a Vulkan device in one constructor and then acts as the factory for the objects that
 * run on it. Construction goes in a fixed order: physical device, extensions, features, queue
 * families, logical device, queues, allocator, capabilities, and last a small null buffer where
 * null descriptors are not available. Later steps read what earlier ones stored, and a failing
 * step reports itself and returns with device_ null, so callers check isValid() first. The create
 * methods hand this device by reference to the new object, so the device has to outlive what it
 * makes.
 */
#include "ferrin/vulkan/device.h"

#include "ferrin/vulkan/acceleration_structure.h"
#include "ferrin/vulkan/buffer.h"
#include "ferrin/vulkan/command_fence.h"
#include "ferrin/vulkan/command_queue.h"
#include "ferrin/vulkan/command_semaphore.h"
#include "ferrin/vulkan/compute_pipeline.h"
#include "ferrin/vulkan/descriptor_set.h"
#include "ferrin/vulkan/device_choice.h"
#include "ferrin/vulkan/device_features.h"
#include "ferrin/vulkan/extensions.h"
#include "ferrin/vulkan/framebuffer.h"
#include "ferrin/vulkan/graphics_pipeline.h"
#include "ferrin/vulkan/interface.h"
#include "ferrin/vulkan/pipeline_layout.h"
#include "ferrin/vulkan/pool.h"
#include "ferrin/vulkan/query_pool.h"
#include "ferrin/vulkan/raytracing_pipeline.h"
#include "ferrin/vulkan/sampler.h"
#include "ferrin/vulkan/shader.h"
#include "ferrin/vulkan/texture.h"
#include "ferrin/vulkan/translations.h"
#include "ferrin/vulkan/vulkan_failure.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace ferrin {

namespace {

// Caps the queues asked of one family and also sets the length of the priorities array, so a queue
// count can't run past the priorities. A family offering 16 queues gives 4, a family offering 1
// gives 1.
constexpr std::uint32_t maxQueuesPerFamily = 4;
// In bytes, 512 MiB. It is compared with the largest device-local heap, and a heap of exactly this
// size does not pass.
constexpr std::uint64_t preferHDRMemory = 0x20000000;

void printLine(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

} // namespace

// A constructor can't return a failure, so each early return leaves device_ null and isValid()
// false. The later members then keep their defaults; allocator_ in particular is null, and
// allocator() must not be called.
VulkanDevice::VulkanDevice(VulkanInterface& interface, const std::string& preferredDeviceName)
    : interface_(interface) {
    if (!choosePhysicalDevice(preferredDeviceName)) return;

    std::uint32_t count = 0;
    // The first call only asks for the count, the second fills the array. The resize afterwards
    // drops trailing empty entries should the second call write fewer than announced.
    vkEnumerateDeviceExtensionProperties(physicalDevice_, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateDeviceExtensionProperties(physicalDevice_, nullptr, &count, available.data());
    available.resize(count);
    const VulkanExtensionSets& sets = interface_.deviceExtensionSets();
    const VulkanExtensionMatch match = matchExtensions(sets, extensionNames(available));
    // Checked before the logical device exists, because vkCreateDevice fails as a whole when a
    // requested extension is not present.
    if (!match.missing.empty()) {
        reportMissingExtensions(match, "Unable to create device. Required extensions are missing.\n");
        return;
    }

    vkGetPhysicalDeviceProperties(physicalDevice_, &physicalDeviceProperties_);

    // One set of records serves twice: linked by the queried selection it receives what the driver
    // supports, linked by the kept selection it becomes the list of features to enable. It has to
    // stay alive until vkCreateDevice has returned, since createInfo.pNext points into it.
    DeviceFeatureRecords features;
    const DeviceFeatureSelection queried = queriedFeatures(match.found);
    vkGetPhysicalDeviceFeatures2(physicalDevice_, features.link(queried));
    // A property structure may only be relied on when its extension is there. Without ray tracing
    // the member keeps its zeros apart from the structure type.
    if (queried.rayTracing) {
        VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
        properties.pNext = &rayTracingPipelineProperties_;
        vkGetPhysicalDeviceProperties2(physicalDevice_, &properties);
    }
    // Skipped without the extension, which leaves sampleLocationSampleCounts at zero; the
    // sampleLocations capability below is derived from that.
    if (containsExtension(match.found, "VK_EXT_sample_locations")) {
        VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
        properties.pNext = &sampleLocationsProperties_;
        vkGetPhysicalDeviceProperties2(physicalDevice_, &properties);
    }
    // Narrows the selection from what the extensions suggest to what the driver's answers allow.
    // From here on kept, not queried, decides what is enabled and advertised.
    const DeviceFeatureSelection kept = usableFeatures(queried, features);
    nullDescriptor_ = kept.robustness2;
    dynamicDepthAndBlend_ = kept.dynamicDepthAndBlend;
    if (kept.descriptorIndexing) {
        // Boundless ranges are created update-after-bind, so those limits are the ones that apply.
        VkPhysicalDeviceDescriptorIndexingProperties indexing{
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_PROPERTIES};
        VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
        properties.pNext = &indexing;
        vkGetPhysicalDeviceProperties2(physicalDevice_, &properties);
        // A texture array has to fit both the per-stage and the per-set limit, so the smaller one
        // counts: 1,000,000 per stage and 500,000 per set give 500,000. Without descriptor
        // indexing the capability keeps its default.
        capabilities_.maxBoundlessTextures =
            std::min(indexing.maxPerStageDescriptorUpdateAfterBindSampledImages,
                     indexing.maxDescriptorSetUpdateAfterBindSampledImages);
    }

    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice_, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice_, &count, families.data());
    families.resize(count);
    queueFamilyIndices_ = chooseQueueFamilies(families);
    // Several command-list types can share a family, but Vulkan wants each family at most once
    // among the queue infos. The set removes repeats: indices {0, 2, 0} become families 0 and 2.
    const std::set<std::uint32_t> usedFamilies(queueFamilyIndices_.begin(), queueFamilyIndices_.end());
    const std::vector<float> priorities(maxQueuesPerFamily, 1.0f);
    std::vector<VkDeviceQueueCreateInfo> queueInfos;
    for (std::uint32_t family : usedFamilies) {
        // Keeps families[family] in range. A skipped family gets no queues, and queueFamily()
        // returns null for it.
        if (family >= families.size()) continue;
        VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
        queueInfo.queueFamilyIndex = family;
        queueInfo.queueCount = std::min(families[family].queueCount, maxQueuesPerFamily);
        // All queue infos point at the same array of equal priorities, which must live until the
        // device is created.
        queueInfo.pQueuePriorities = priorities.data();
        queueInfos.push_back(queueInfo);
    }

    const std::vector<const char*> enabled = enabledExtensions(sets, match);
    VkDeviceCreateInfo createInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    // Relinks the records so that only the kept features go into device creation.
    createInfo.pNext = features.link(kept);
    createInfo.queueCreateInfoCount = static_cast<std::uint32_t>(queueInfos.size());
    createInfo.pQueueCreateInfos = queueInfos.data();
    createInfo.enabledExtensionCount = static_cast<std::uint32_t>(enabled.size());
    createInfo.ppEnabledExtensionNames = enabled.data();
    VkResult result = vkCreateDevice(physicalDevice_, &createInfo, nullptr, &device_);
    if (result != VK_SUCCESS) {
        // Makes sure that neither isValid() nor the destructor takes a handle left by a failed
        // call for a real device.
        device_ = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreateDevice", result);
        return;
    }

    // Indexed by Vulkan family index, so it has an entry for each family the device reports, and
    // those without requested queues stay empty. With families 0 and 2 used out of three, entry 1
    // is an empty vector.
    queueFamilies_.resize(families.size());
    for (const VkDeviceQueueCreateInfo& queueInfo : queueInfos) {
        for (std::uint32_t i = 0; i < queueInfo.queueCount; ++i) {
            VulkanPlatformQueue platformQueue;
            vkGetDeviceQueue(device_, queueInfo.queueFamilyIndex, i, &platformQueue.queue);
            queueFamilies_[queueInfo.queueFamilyIndex].push_back(std::move(platformQueue));
        }
    }

    // Needs the logical device, and learns whether buffer device addresses were enabled on it, so
    // it can't move above vkCreateDevice.
    result = MemoryAllocator::create({physicalDevice_, device_, kept.bufferDeviceAddress}, allocator_);
    if (result != VK_SUCCESS) {
        // Without an allocator nothing can hold memory: the device stays invalid so that the
        // caller can fall back to another back end.
        reportVulkanFailure("vmaCreateAllocator", result);
        vkDestroyDevice(device_, nullptr);
        device_ = VK_NULL_HANDLE;
        return;
    }

    // Takes the largest single device-local heap, not the sum: heaps of 8 GiB and 256 MiB report 8
    // GiB.
    const VkPhysicalDeviceMemoryProperties& memory = allocator_->memoryProperties();
    bool unified = false;
    for (std::uint32_t i = 0; i < memory.memoryHeapCount; ++i) {
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) {
            description_.dedicatedVideoMemory =
                std::max(description_.dedicatedVideoMemory, memory.memoryHeaps[i].size);
        }
    }
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        constexpr VkMemoryPropertyFlags both =
            VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        // Both flags must sit on the same memory type. A device-local type next to a separate
        // host-visible one does not count.
        if ((memory.memoryTypes[i].propertyFlags & both) == both) unified = true;
    }

    capabilities_.geometryShader = features.core.features.geometryShader;
    capabilities_.raytracing = kept.rayTracing;
    // Stays false even with ray tracing, in line with createRaytracingPipeline, which ignores the
    // previous pipeline.
    capabilities_.raytracingStateUpdate = false;
    capabilities_.sampleLocations = sampleLocationsProperties_.sampleLocationSampleCounts != 0;
    capabilities_.textureRegionResolve = true;
    capabilities_.descriptorIndexing = kept.descriptorIndexing;
    capabilities_.scalarBlockLayout = kept.scalarBlockLayout;
    capabilities_.bufferDeviceAddress = kept.bufferDeviceAddress;
    capabilities_.samplerMirrorClampToEdge =
        containsExtension(match.found, "VK_KHR_sampler_mirror_clamp_to_edge");
    capabilities_.presentWait = kept.presentIdWait;
    capabilities_.displayTiming = containsExtension(match.found, "VK_GOOGLE_display_timing");
    capabilities_.maxTextureSize = physicalDeviceProperties_.limits.maxImageDimension2D;
    capabilities_.preferHDR = description_.dedicatedVideoMemory > preferHDRMemory;
    // The memory type alone is not enough, because discrete GPUs can also expose device-local
    // memory that the host can map. The device type was set by choosePhysicalDevice.
    capabilities_.unifiedMemory = unified && description_.type == RenderDeviceType::INTEGRATED;
    loadStoreOpNone_ = containsExtension(match.found, "VK_EXT_load_store_op_none");

    // Comes last because createBuffer passes this device on to the buffer, and by now the logical
    // device and allocator are ready.
    if (!nullDescriptor_) {
        RenderBufferDesc nullDesc;
        nullDesc.size = 16;
        nullDesc.heapType = RenderHeapType::DEFAULT;
        nullDesc.flags = RenderBufferFlag::VERTEX;
        nullBuffer_ = createBuffer(nullDesc);
    }
}

// The order matters: the null buffer goes before the allocator, and both before the device. Left
// to member destruction, they would be released only after this body had already destroyed the
// device. After a failed construction the resets find null pointers and do nothing.
VulkanDevice::~VulkanDevice() {
    nullBuffer_.reset();
    allocator_.reset();
    if (device_ != VK_NULL_HANDLE) vkDestroyDevice(device_, nullptr);
}

// Writes physicalDevice_ and description_ only once a device is chosen, so a false return leaves
// both at their defaults.
bool VulkanDevice::choosePhysicalDevice(const std::string& preferredDeviceName) {
    const std::vector<VkPhysicalDevice> devices = enumeratePhysicalDevices(interface_.instance());
    if (devices.empty()) {
        printLine("Unable to find devices that support Vulkan.\n");
        return false;
    }
    // Runs parallel to devices, so the chosen index is valid for both vectors.
    std::vector<VkPhysicalDeviceProperties> properties(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i)
        vkGetPhysicalDeviceProperties(devices[i], &properties[i]);
    const std::optional<std::size_t> chosen = chooseDevice(properties, preferredDeviceName);
    if (!chosen) {
        printLine("Unable to find a device with the required features.\n");
        return false;
    }
    const VkPhysicalDeviceProperties& choice = properties[*chosen];
    physicalDevice_ = devices[*chosen];
    // Memory size is not known yet; the constructor adds dedicatedVideoMemory from the allocator's
    // heap list.
    description_.name = choice.deviceName;
    description_.type = toRenderDeviceType(choice.deviceType);
    description_.vendor = choice.vendorID;
    description_.driverVersion = choice.driverVersion;
    return true;
}

void VulkanDevice::setObjectName(VkObjectType type, std::uint64_t handle, const std::string& name) const {
    // The name call belongs to an instance extension, so it is skipped when debug names are off,
    // and a null device or object handle can't be named. The call's result is ignored, since a
    // missing name changes nothing in rendering.
    if (!interface_.debugNames() || device_ == VK_NULL_HANDLE || handle == 0) return;
    VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
    info.objectType = type;
    info.objectHandle = handle;
    info.pObjectName = name.c_str();
    vkSetDebugUtilsObjectNameEXT(device_, &info);
}

// Different types may return the same family, so equal results do not mean equal types.
std::uint32_t VulkanDevice::queueFamilyIndex(RenderCommandListType type) const {
    return queueFamilyIndices_[queueFamilySlot(type)];
}

// Returns a bit mask, not a maximum: 0x5 means 1 and 4 samples. The limits are those of
// framebuffers in general, so the format only decides between the depth and the color mask.
std::uint32_t VulkanDevice::getSampleCountsSupported(RenderFormat format) const {
    const VkPhysicalDeviceLimits& limits = physicalDeviceProperties_.limits;
    return isDepthFormat(format) ? limits.framebufferDepthSampleCounts : limits.framebufferColorSampleCounts;
}

std::uint64_t VulkanDevice::allocatedMemoryBytes() const {
    // An invalid device has no allocator and reports 0.
    return allocator_ != nullptr ? allocator_->allocatedBytes() : 0;
}

// Like the other create methods, this never returns null, so a non-null pointer alone does not
// prove that the Vulkan object was created.
std::unique_ptr<RenderDescriptorSet> VulkanDevice::createDescriptorSet(const RenderDescriptorSetDesc& desc) {
    return std::make_unique<VulkanDescriptorSet>(*this, desc);
}

std::unique_ptr<RenderShader> VulkanDevice::createShader(const void* data, std::uint64_t size,
                                                         const char* entryPointName,
                                                         RenderShaderFormat format) {
    return std::make_unique<VulkanShader>(*this, data, size, entryPointName, format);
}

std::unique_ptr<RenderSampler> VulkanDevice::createSampler(const RenderSamplerDesc& desc) {
    return std::make_unique<VulkanSampler>(*this, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createComputePipeline(const RenderComputePipelineDesc& desc) {
    return std::make_unique<VulkanComputePipeline>(*this, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) {
    return std::make_unique<VulkanGraphicsPipeline>(*this, desc);
}

// Vulkan has no state-update pipelines: the previous pipeline is not needed.
std::unique_ptr<RenderPipeline>
VulkanDevice::createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc, const RenderPipeline*) {
    return std::make_unique<VulkanRaytracingPipeline>(*this, desc);
}

std::unique_ptr<RenderCommandQueue> VulkanDevice::createCommandQueue(RenderCommandListType type) {
    return std::make_unique<VulkanCommandQueue>(*this, type);
}

// The constructor uses this too, for the null buffer.
std::unique_ptr<RenderBuffer> VulkanDevice::createBuffer(const RenderBufferDesc& desc) {
    return std::make_unique<VulkanBuffer>(*this, nullptr, desc);
}

std::unique_ptr<RenderTexture> VulkanDevice::createTexture(const RenderTextureDesc& desc) {
    return std::make_unique<VulkanTexture>(*this, nullptr, desc);
}

std::unique_ptr<RenderAccelerationStructure>
VulkanDevice::createAccelerationStructure(const RenderAccelerationStructureDesc& desc) {
    return std::make_unique<VulkanAccelerationStructure>(*this, desc);
}

std::unique_ptr<RenderPool> VulkanDevice::createPool(const RenderPoolDesc& desc) {
    return std::make_unique<VulkanPool>(*this, desc);
}

std::unique_ptr<RenderPipelineLayout>
VulkanDevice::createPipelineLayout(const RenderPipelineLayoutDesc& desc) {
    return std::make_unique<VulkanPipelineLayout>(*this, desc);
}

std::unique_ptr<RenderCommandFence> VulkanDevice::createCommandFence() {
    return std::make_unique<VulkanCommandFence>(*this);
}

std::unique_ptr<RenderCommandSemaphore> VulkanDevice::createCommandSemaphore() {
    return std::make_unique<VulkanCommandSemaphore>(*this);
}

std::unique_ptr<RenderFramebuffer> VulkanDevice::createFramebuffer(const RenderFramebufferDesc& desc) {
    return std::make_unique<VulkanFramebuffer>(*this, desc);
}

std::unique_ptr<RenderQueryPool> VulkanDevice::createQueryPool(std::uint32_t queryCount) {
    return std::make_unique<VulkanQueryPool>(*this, queryCount);
}

} // namespace ferrin
