// The Vulkan query pool: timestamp queries that command lists write, read back as nanoseconds.
#pragma once

#include "ferrin/render_query_pool.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <cstdint>
#include <vector>

namespace ferrin {

class VulkanDevice;

class VulkanQueryPool final : public RenderQueryPool {
public:
    VulkanQueryPool(VulkanDevice& device, std::uint32_t queryCount);
    ~VulkanQueryPool() override;

    // Reads every query without waiting; when one is not ready yet (or the read fails) prints the
    // failure line and keeps the previous results.
    void queryResults() override;
    const std::uint64_t* getResults() const override { return results_.data(); }
    std::uint32_t getCount() const override { return static_cast<std::uint32_t>(results_.size()); }

    bool isValid() const { return queryPool_ != VK_NULL_HANDLE; }
    VkQueryPool vk() const { return queryPool_; }

private:
    VulkanDevice& device_;
    VkQueryPool queryPool_ = VK_NULL_HANDLE;
    std::vector<std::uint64_t> results_;
};

// The fixed-point factor that turns ticks into nanoseconds: the timestamp period (nanoseconds per
// tick) times 65536, truncated.
std::uint64_t timestampFactor(float timestampPeriod);

// ticks x factor / 65536, through a 128-bit product so that no 64-bit tick count overflows.
std::uint64_t ticksToNanoseconds(std::uint64_t ticks, std::uint64_t factor);

} // namespace ferrin
