/*
 * Allocates one descriptor set from a pool of its own and writes resources into it by flat index.
 * Construction runs in a fixed order: the layout, the pool sizes, the pool and then the set, and
 * it stops at the first failure with set_ still null. Each setter follows the same path:
 * writableSlot turns the index into a binding and array element and checks the kind, the setter
 * checks the resource and fills its payload, and write() passes it to the driver. Pool sizes are
 * built in a per-thread list that each construction refills.
 */
#include "ferrin/vulkan/descriptor_set.h"

#include "ferrin/vulkan/acceleration_structure.h"
#include "ferrin/vulkan/buffer.h"
#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/sampler.h"
#include "ferrin/vulkan/texture.h"
#include "ferrin/vulkan/texture_view.h"
#include "ferrin/vulkan/translations.h"
#include "ferrin/vulkan/vulkan_failure.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

namespace ferrin {

namespace {

thread_local std::vector<VkDescriptorPoolSize> poolSizeScratch;

// A write that would hand the driver something it cannot take is dropped; a debug build says why and
// stops here so that the caller's fault is found.
void dropWrite([[maybe_unused]] const char* why) {
#ifndef NDEBUG
    std::fprintf(stderr, "[ferrin] descriptor write dropped: %s\n", why);
#endif
    // Stops a debug build; with NDEBUG defined this is empty, and the caller simply returns
    // without writing.
    assert(false && "a descriptor write that cannot reach the driver");
}

// These two kinds are read through a VkBufferView, while plain uniform and storage buffers use a
// buffer, offset and range.
bool isTexelBuffer(VkDescriptorType type) {
    return type == VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER || type == VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER;
}

} // namespace

// Merges ranges of the same type, so two sampled image ranges of 3 and 5 become one entry of 8. If
// the second is boundless with a boundlessRangeSize of 10, the entry is 13 and the answer is 10.
std::uint32_t descriptorPoolSizes(const RenderDescriptorSetDesc& desc,
                                  std::vector<VkDescriptorPoolSize>& sizes) {
    sizes.clear();
    const bool boundless = desc.lastRangeIsBoundless && desc.descriptorRangesCount > 0;
    // At least 1, so that a result of 0 can only mean that there is no boundless range.
    const std::uint32_t variableCount = boundless ? std::max(desc.boundlessRangeSize, 1u) : 0;
    for (std::uint32_t i = 0; i < desc.descriptorRangesCount; ++i) {
        const RenderDescriptorRange& range = desc.descriptorRanges[i];
        const bool last = i + 1 == desc.descriptorRangesCount;
        const std::uint32_t count = boundless && last ? variableCount : range.count;
        const VkDescriptorType type = toVkDescriptorType(range.type);
        // A pool size of no descriptors is not allowed.
        if (count == 0) continue;
        auto size = std::find_if(sizes.begin(), sizes.end(),
                                 [type](const VkDescriptorPoolSize& entry) { return entry.type == type; });
        if (size == sizes.end()) {
            sizes.push_back({type, count});
        } else {
            size->descriptorCount += count;
        }
    }
    return variableCount;
}

VkDescriptorPool VulkanDescriptorSet::createDescriptorPool(VulkanDevice& device,
                                                           std::span<const VkDescriptorPoolSize> sizes,
                                                           bool updateAfterBind) {
    VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // A layout made with the update-after-bind flag can only be allocated from a pool that has the
    // matching flag.
    poolInfo.flags = updateAfterBind ? VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT : 0;
    // The pool serves a single set and is made without the flag for freeing sets one by one; the
    // set goes when the pool is destroyed.
    poolInfo.maxSets = 1;
    poolInfo.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
    poolInfo.pPoolSizes = sizes.empty() ? nullptr : sizes.data();
    VkDescriptorPool pool = VK_NULL_HANDLE;
    const VkResult result = vkCreateDescriptorPool(device.vk(), &poolInfo, nullptr, &pool);
    if (result != VK_SUCCESS) {
        reportVulkanFailure("vkCreateDescriptorPool", result);
        return VK_NULL_HANDLE;
    }
    return pool;
}

VulkanDescriptorSet::VulkanDescriptorSet(VulkanDevice& device, const RenderDescriptorSetDesc& desc)
    : layout_(std::make_unique<VulkanDescriptorSetLayout>(device, desc)), device_(device) {
    std::vector<VkDescriptorPoolSize>& sizes = poolSizeScratch;
    const std::uint32_t variableCount = descriptorPoolSizes(desc, sizes);
    // A layout that failed leaves nothing to allocate.
    if (!layout_->isValid()) return;
    // The driver copies the sizes during the call, so the shared scratch list is free for the next
    // set afterwards.
    pool_ = createDescriptorPool(device_, sizes, desc.lastRangeIsBoundless);
    if (pool_ == VK_NULL_HANDLE) return;

    VkDescriptorSetLayout layout = layout_->vk();
    VkDescriptorSetAllocateInfo allocateInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    allocateInfo.descriptorPool = pool_;
    allocateInfo.descriptorSetCount = 1;
    allocateInfo.pSetLayouts = &layout;
    // Declared outside the branch because allocateInfo.pNext may point to it until the allocation
    // call has returned.
    VkDescriptorSetVariableDescriptorCountAllocateInfo variableInfo{
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_VARIABLE_DESCRIPTOR_COUNT_ALLOCATE_INFO};
    // Starts as the total of the layout's ranges; a boundless last range is corrected below.
    descriptorCount_ = layout_->table().descriptorCount();
    if (variableCount != 0) {
        variableInfo.descriptorSetCount = 1;
        variableInfo.pDescriptorCounts = &variableCount;
        allocateInfo.pNext = &variableInfo;
        const std::uint32_t lastCount = layout_->table().bindings.back().descriptorCount;
        // Swaps the last range's declared count for its variable one. With ranges of 4 and 100 and
        // a variable count of 10 this gives 104 - 100 + 10 = 14, so indices 0 to 13 can be
        // written. The minimum keeps the result within the layout's table, which writableSlot
        // looks up.
        descriptorCount_ = descriptorCount_ - lastCount + std::min(variableCount, lastCount);
    }
    const VkResult result = vkAllocateDescriptorSets(device_.vk(), &allocateInfo, &set_);
    if (result != VK_SUCCESS) {
        set_ = VK_NULL_HANDLE;
        descriptorCount_ = 0;
        reportVulkanFailure("vkAllocateDescriptorSets", result);
    }
}

// This body runs before the members are destroyed, so the set is gone before its layout is.
VulkanDescriptorSet::~VulkanDescriptorSet() {
    // The pool frees its one set.
    if (pool_ != VK_NULL_HANDLE) vkDestroyDescriptorPool(device_.vk(), pool_, nullptr);
}

// The setters all pass through here before they touch their resource. An empty result means the
// write has already been reported by dropWrite, and the setter only has to return.
std::optional<DescriptorSlot>
VulkanDescriptorSet::writableSlot(std::uint32_t descriptorIndex,
                                  std::initializer_list<VkDescriptorType> kinds) const {
    if (set_ == VK_NULL_HANDLE) {
        dropWrite("a write to a descriptor set that failed");
        return std::nullopt;
    }
    // Stricter than the table's own bound: a boundless last range may have been allocated with
    // fewer descriptors than its layout declares.
    if (descriptorIndex >= descriptorCount_) {
        dropWrite("a descriptor index past the set's descriptors");
        return std::nullopt;
    }
    const std::optional<DescriptorSlot> slot = layout_->table().slot(descriptorIndex);
    // The binding's type decides, not the resource's: a sampler aimed at an image binding is
    // dropped here.
    if (!slot || std::find(kinds.begin(), kinds.end(), slot->type) == kinds.end()) {
        dropWrite("a resource of a kind the binding does not hold");
        return std::nullopt;
    }
    return slot;
}

// Fills in the destination; the caller must already have set the payload that fits the slot's
// type. The driver reads that payload during the call, so the setters can keep it in local
// variables.
void VulkanDescriptorSet::write(const DescriptorSlot& slot, VkWriteDescriptorSet& write) {
    write.dstSet = set_;
    write.dstBinding = slot.binding;
    write.dstArrayElement = slot.arrayElement;
    write.descriptorCount = 1;
    write.descriptorType = slot.type;
    vkUpdateDescriptorSets(device_.vk(), 1, &write, 0, nullptr);
}

// One setter serves four descriptor types. A formatted view supplies the texel view, and otherwise
// a structured view, if given, moves the start of the range.
void VulkanDescriptorSet::setBuffer(std::uint32_t descriptorIndex, const RenderBuffer* buffer,
                                    std::uint64_t bufferSize,
                                    const RenderBufferStructuredView* bufferStructuredView,
                                    const RenderBufferFormattedView* bufferFormattedView) {
    if (!buffer) return;
    const std::optional<DescriptorSlot> slot = writableSlot(
        descriptorIndex, {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                          VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER});
    if (!slot) return;
    const auto& vulkanBuffer = static_cast<const VulkanBuffer&>(*buffer);
    const auto* formattedView = static_cast<const VulkanBufferFormattedView*>(bufferFormattedView);
    // A formatted view may be absent for uniform and storage buffers, but a texel buffer slot has
    // nothing else to point at.
    if (!vulkanBuffer.isValid() || (formattedView && !formattedView->isValid()) ||
        (isTexelBuffer(slot->type) && !formattedView)) {
        dropWrite("a buffer or formatted view that failed, or a formatted range without a view");
        return;
    }
    VkDescriptorBufferInfo bufferInfo{vulkanBuffer.vk(), 0, 0};
    VkBufferView texelView = VK_NULL_HANDLE;
    if (formattedView) {
        texelView = formattedView->vk();
    } else if (bufferStructuredView) {
        // The offset is counted in elements of the view: a stride of 16 and a first element of 4
        // start at byte 64.
        bufferInfo.offset = static_cast<std::uint32_t>(bufferStructuredView->structureByteStride *
                                                       bufferStructuredView->firstElement);
    }
    // Size 0 is the rest of the buffer from the offset on: the whole buffer when that is 0.
    const std::uint64_t wholeSize = vulkanBuffer.desc().size;
    // For a buffer of 256 bytes and an offset of 64, size 0 gives 192. The minimum keeps the
    // unsigned subtraction from wrapping when the offset lies past the end.
    bufferInfo.range = bufferSize != 0 ? bufferSize : wholeSize - std::min(wholeSize, bufferInfo.offset);
    VkWriteDescriptorSet descriptorWrite{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    // Both payloads can be set together, since the driver reads only the one that the descriptor
    // type calls for.
    descriptorWrite.pBufferInfo = &bufferInfo;
    descriptorWrite.pTexelBufferView = formattedView ? &texelView : nullptr;
    write(*slot, descriptorWrite);
}

void VulkanDescriptorSet::setTexture(std::uint32_t descriptorIndex, const RenderTexture* texture,
                                     RenderTextureLayout textureLayout,
                                     const RenderTextureView* textureView) {
    if (!texture) return;
    const std::optional<DescriptorSlot> slot =
        writableSlot(descriptorIndex, {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE});
    if (!slot) return;
    const auto& vulkanTexture = static_cast<const VulkanTexture&>(*texture);
    const auto* view = static_cast<const VulkanTextureView*>(textureView);
    // The default view stands in only when no view is passed. A view that was passed but failed
    // yields a null handle and the write is dropped, so the mistake is not hidden by the default.
    const VkImageView imageView = view ? view->vk() : vulkanTexture.defaultView();
    if (imageView == VK_NULL_HANDLE) {
        dropWrite("a texture or view that failed");
        return;
    }
    // The layout recorded here has to match the one the image is in when a shader accesses it;
    // writing the descriptor does not transition the image.
    VkDescriptorImageInfo imageInfo{VK_NULL_HANDLE, imageView, toVkImageLayout(textureLayout)};
    VkWriteDescriptorSet descriptorWrite{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    descriptorWrite.pImageInfo = &imageInfo;
    write(*slot, descriptorWrite);
}

void VulkanDescriptorSet::setSampler(std::uint32_t descriptorIndex, const RenderSampler* sampler) {
    if (!sampler) return;
    const std::optional<DescriptorSlot> slot = writableSlot(descriptorIndex, {VK_DESCRIPTOR_TYPE_SAMPLER});
    if (!slot) return;
    const auto& vulkanSampler = static_cast<const VulkanSampler&>(*sampler);
    if (!vulkanSampler.isValid()) {
        dropWrite("a sampler that failed");
        return;
    }
    // A sampler descriptor uses only the sampler field, so the view and layout stay empty.
    VkDescriptorImageInfo imageInfo{vulkanSampler.vk(), VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
    VkWriteDescriptorSet descriptorWrite{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    descriptorWrite.pImageInfo = &imageInfo;
    write(*slot, descriptorWrite);
}

void VulkanDescriptorSet::setAccelerationStructure(std::uint32_t descriptorIndex,
                                                   const RenderAccelerationStructure* accelerationStructure) {
    if (!accelerationStructure) return;
    const std::optional<DescriptorSlot> slot =
        writableSlot(descriptorIndex, {VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR});
    if (!slot) return;
    const auto& structure = static_cast<const VulkanAccelerationStructure&>(*accelerationStructure);
    if (!structure.isValid()) {
        dropWrite("an acceleration structure that failed");
        return;
    }
    // A local copy, because the write needs the address of a handle.
    const VkAccelerationStructureKHR handle = structure.vk();
    VkWriteDescriptorSetAccelerationStructureKHR structureWrite{
        VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET_ACCELERATION_STRUCTURE_KHR};
    structureWrite.accelerationStructureCount = 1;
    structureWrite.pAccelerationStructures = &handle;
    VkWriteDescriptorSet descriptorWrite{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    // Acceleration structures have no field in VkWriteDescriptorSet; Vulkan takes them from a
    // chained structure whose count must equal the write's descriptorCount, here 1.
    descriptorWrite.pNext = &structureWrite;
    write(*slot, descriptorWrite);
}

} // namespace ferrin
