// The Vulkan descriptor set: one set in a private pool sized exactly for it, so sets are made and
// destroyed independently of each other. Descriptors are addressed by flat index.
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/render_descriptor_set.h"
#include "ferrin/vulkan/descriptor_set_layout.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ferrin {

class VulkanDevice;

class VulkanDescriptorSet final : public RenderDescriptorSet {
public:
    VulkanDescriptorSet(VulkanDevice& device, const RenderDescriptorSetDesc& desc);
    ~VulkanDescriptorSet() override;

    // Each write is applied at once. A null resource changes nothing; so does, with a debug
    // assertion, a write that cannot reach the driver: to a set that failed, at an index past the
    // set's descriptors, of a resource that failed, or of a kind the binding does not hold.
    void setBuffer(std::uint32_t descriptorIndex, const RenderBuffer* buffer, std::uint64_t bufferSize,
                   const RenderBufferStructuredView* bufferStructuredView,
                   const RenderBufferFormattedView* bufferFormattedView) override;
    void setTexture(std::uint32_t descriptorIndex, const RenderTexture* texture,
                    RenderTextureLayout textureLayout, const RenderTextureView* textureView) override;
    void setSampler(std::uint32_t descriptorIndex, const RenderSampler* sampler) override;
    void setAccelerationStructure(std::uint32_t descriptorIndex,
                                  const RenderAccelerationStructure* accelerationStructure) override;

    bool isValid() const { return set_ != VK_NULL_HANDLE; }
    VkDescriptorSet vk() const { return set_; }
    const VulkanDescriptorSetLayout& layout() const { return *layout_; }
    // The descriptors that can be written: a boundless last range counts its allocated size.
    std::uint32_t descriptorCount() const { return descriptorCount_; }

    // A pool for one set with the given per-type counts; update-after-bind when asked. Null (after a
    // failure line) when it cannot be made.
    static VkDescriptorPool createDescriptorPool(VulkanDevice& device,
                                                 std::span<const VkDescriptorPoolSize> sizes,
                                                 bool updateAfterBind);

private:
    // The slot a write of one of the given kinds goes to, when it can reach the driver.
    std::optional<DescriptorSlot> writableSlot(std::uint32_t descriptorIndex,
                                               std::initializer_list<VkDescriptorType> kinds) const;
    void write(const DescriptorSlot& slot, VkWriteDescriptorSet& write);

    VkDescriptorSet set_ = VK_NULL_HANDLE;
    std::unique_ptr<VulkanDescriptorSetLayout> layout_;
    VkDescriptorPool pool_ = VK_NULL_HANDLE;
    VulkanDevice& device_;
    std::uint32_t descriptorCount_ = 0;
};

// The pool sizes of a set description: one per descriptor type that has descriptors, with a
// boundless last range counting its variable size (boundlessRangeSize, 0 counted as 1) in place of
// its count. Answers that variable size, or 0 when the set has no boundless range.
std::uint32_t descriptorPoolSizes(const RenderDescriptorSetDesc& desc,
                                  std::vector<VkDescriptorPoolSize>& sizes);

} // namespace ferrin
