// The Vulkan descriptor set layout of one set description, and the tables that turn a flat
// descriptor index (the descriptors of the set's ranges numbered on in range order) into a binding
// and an array element. Owned by the descriptor set or pipeline layout that made it.
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ferrin {

class VulkanDevice;

// Where one flat descriptor lives.
struct DescriptorSlot {
    std::uint32_t binding = 0;
    std::uint32_t arrayElement = 0;
    VkDescriptorType type = VK_DESCRIPTOR_TYPE_MAX_ENUM;
};

// One binding per range, in range order (without immutable samplers), and for every flat descriptor
// the flat index of its range's first descriptor and the position of its range's binding.
struct DescriptorBindingTable {
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    std::vector<std::uint32_t> baseIndices;
    std::vector<std::uint32_t> bindingIndices;

    std::uint32_t descriptorCount() const { return static_cast<std::uint32_t>(baseIndices.size()); }
    // Nothing for an index at or past the descriptor count.
    std::optional<DescriptorSlot> slot(std::uint32_t descriptorIndex) const;
};

DescriptorBindingTable describeBindings(const RenderDescriptorSetDesc& desc);

class VulkanDescriptorSetLayout {
public:
    VulkanDescriptorSetLayout(VulkanDevice& device, const RenderDescriptorSetDesc& desc);
    ~VulkanDescriptorSetLayout();

    VulkanDescriptorSetLayout(const VulkanDescriptorSetLayout&) = delete;
    VulkanDescriptorSetLayout& operator=(const VulkanDescriptorSetLayout&) = delete;

    bool isValid() const { return layout_ != VK_NULL_HANDLE; }
    VkDescriptorSetLayout vk() const { return layout_; }
    const DescriptorBindingTable& table() const { return table_; }

private:
    VkDescriptorSetLayout layout_ = VK_NULL_HANDLE;
    DescriptorBindingTable table_;
    VulkanDevice& device_;
};

} // namespace ferrin
