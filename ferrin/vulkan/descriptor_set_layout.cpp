/*
 * Turns a set description into a Vulkan set layout and a lookup table from flat descriptor indices
 * to bindings. The constructor builds the table first, copies its bindings into per-thread scratch
 * lists, adds immutable samplers and boundless flags there, and calls the driver only if every
 * input is acceptable. The table is kept in the object, and descriptor sets use its slot() to
 * place their writes.
 */
#include "ferrin/vulkan/descriptor_set_layout.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/sampler.h"
#include "ferrin/vulkan/translations.h"
#include "ferrin/vulkan/vulkan_failure.h"

namespace ferrin {

namespace {

// Per-thread lists for building a layout, cleared and refilled on every call.
struct LayoutScratch {
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    std::vector<VkSampler> immutableSamplers;
    // One entry per binding in the same order; used only when the last range is boundless.
    std::vector<VkDescriptorBindingFlags> bindingFlags;
};

thread_local LayoutScratch layoutScratch;

// Gathers every range's immutable samplers into one list and points its binding at its slice.
// False when a sampler is missing or failed: its null handle must not reach the driver.
bool attachImmutableSamplers(const RenderDescriptorSetDesc& desc, LayoutScratch& scratch) {
    scratch.immutableSamplers.clear();
    for (std::uint32_t i = 0; i < desc.descriptorRangesCount; ++i) {
        const RenderDescriptorRange& range = desc.descriptorRanges[i];
        // Ranges without immutable samplers add nothing, so the second pass has to skip the same
        // ones to keep its offsets in step.
        if (!range.immutableSampler) continue;
        for (std::uint32_t k = 0; k < range.count; ++k) {
            const auto* sampler = static_cast<const VulkanSampler*>(range.immutableSampler[k]);
            if (!sampler || !sampler->isValid()) return false;
            scratch.immutableSamplers.push_back(sampler->vk());
        }
    }
    // Only now that the list stops growing do its addresses hold.
    std::size_t first = 0;
    for (std::uint32_t i = 0; i < desc.descriptorRangesCount; ++i) {
        const RenderDescriptorRange& range = desc.descriptorRanges[i];
        if (!range.immutableSampler) continue;
        // With ranges of 2 and 3 immutable samplers, the first binding points at entry 0 and the
        // second at entry 2.
        scratch.bindings[i].pImmutableSamplers = scratch.immutableSamplers.data() + first;
        first += range.count;
    }
    return true;
}

} // namespace

// Gives each descriptor an entry of its own, so that a lookup needs no search. Ranges of 2 and 3
// yield base indices 0, 0, 2, 2, 2 and binding indices 0, 0, 1, 1, 1. An empty range keeps its
// binding but takes up no flat index.
DescriptorBindingTable describeBindings(const RenderDescriptorSetDesc& desc) {
    DescriptorBindingTable table;
    table.bindings.reserve(desc.descriptorRangesCount);
    for (std::uint32_t i = 0; i < desc.descriptorRangesCount; ++i) {
        const RenderDescriptorRange& range = desc.descriptorRanges[i];
        VkDescriptorSetLayoutBinding binding{};
        binding.binding = range.binding;
        binding.descriptorType = toVkDescriptorType(range.type);
        binding.descriptorCount = range.count;
        binding.stageFlags = VK_SHADER_STAGE_ALL;
        table.bindings.push_back(binding);
        // Read before the inserts below: the count so far is the flat index of this range's first
        // descriptor.
        const auto base = table.descriptorCount();
        table.baseIndices.insert(table.baseIndices.end(), range.count, base);
        // Stores the position in the bindings list, not the binding number, which the description
        // may choose freely.
        table.bindingIndices.insert(table.bindingIndices.end(), range.count, i);
    }
    return table;
}

// In a table of ranges 2 and 3, index 3 falls in the second range with base 2 and so gives array
// element 1; index 5 is past the end and gives nothing.
std::optional<DescriptorSlot> DescriptorBindingTable::slot(std::uint32_t descriptorIndex) const {
    if (descriptorIndex >= descriptorCount()) return std::nullopt;
    const VkDescriptorSetLayoutBinding& binding = bindings[bindingIndices[descriptorIndex]];
    return DescriptorSlot{binding.binding, descriptorIndex - baseIndices[descriptorIndex],
                          binding.descriptorType};
}

VulkanDescriptorSetLayout::VulkanDescriptorSetLayout(VulkanDevice& device,
                                                     const RenderDescriptorSetDesc& desc)
    : table_(describeBindings(desc)), device_(device) {
    LayoutScratch& scratch = layoutScratch;
    // Works on a copy because the sampler pointers lead into scratch storage that the next layout
    // on this thread overwrites; the table that is kept never holds them.
    scratch.bindings.assign(table_.bindings.begin(), table_.bindings.end());
    bool acceptable = attachImmutableSamplers(desc, scratch);
    for (const VkDescriptorSetLayoutBinding& binding : scratch.bindings) {
        // Refuses the whole layout if a range's type was translated to the MAX_ENUM value, which
        // is no real descriptor type.
        acceptable = acceptable && binding.descriptorType != VK_DESCRIPTOR_TYPE_MAX_ENUM;
    }

    VkDescriptorSetLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    layoutInfo.bindingCount = static_cast<std::uint32_t>(scratch.bindings.size());
    layoutInfo.pBindings = scratch.bindings.empty() ? nullptr : scratch.bindings.data();
    VkDescriptorSetLayoutBindingFlagsCreateInfo flagsInfo{
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO};
    if (desc.lastRangeIsBoundless && !scratch.bindings.empty()) {
        // A variable-size array needs descriptor indexing, which a device may lack.
        acceptable = acceptable && device_.getCapabilities().descriptorIndexing;
        scratch.bindingFlags.assign(scratch.bindings.size(), 0);
        // Only the last binding gets flags, as Vulkan allows a variable count just there.
        // Partially bound lets elements stay unwritten as long as shaders do not use them.
        scratch.bindingFlags.back() = VK_DESCRIPTOR_BINDING_UPDATE_AFTER_BIND_BIT |
                                      VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT |
                                      VK_DESCRIPTOR_BINDING_VARIABLE_DESCRIPTOR_COUNT_BIT;
        flagsInfo.bindingCount = layoutInfo.bindingCount;
        flagsInfo.pBindingFlags = scratch.bindingFlags.data();
        layoutInfo.pNext = &flagsInfo;
        // Required once a binding has the update-after-bind flag; the set's pool is created with
        // the matching flag.
        layoutInfo.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT;
    }
    // The checks above only collect their verdict, so a refusal is reported once, however many
    // inputs are at fault, and layout_ stays null.
    if (!acceptable) {
        reportVulkanFailure("vkCreateDescriptorSetLayout", refusedValueResult);
        return;
    }
    const VkResult result = vkCreateDescriptorSetLayout(device_.vk(), &layoutInfo, nullptr, &layout_);
    if (result != VK_SUCCESS) {
        layout_ = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreateDescriptorSetLayout", result);
    }
}

VulkanDescriptorSetLayout::~VulkanDescriptorSetLayout() {
    if (layout_ != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device_.vk(), layout_, nullptr);
}

} // namespace ferrin
