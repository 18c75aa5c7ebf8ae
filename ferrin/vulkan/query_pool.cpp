/*
 * Creates a pool of timestamp queries and converts what the driver returns from device ticks to
 * nanoseconds in 16.16-style fixed point. Results are kept on the CPU side and change only when a
 * whole read succeeds, so getResults shows the last complete set, or zeros before the first.
 */
#include "ferrin/vulkan/query_pool.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/vulkan_failure.h"

namespace ferrin {

namespace {

// The compiler's 128-bit integer, which ISO C++ lacks.
__extension__ typedef unsigned __int128 Uint128;

} // namespace

std::uint64_t timestampFactor(float timestampPeriod) {
    // A period of 0.5 ns per tick gives 32768; the double keeps the scaling exact before the
    // truncation.
    return static_cast<std::uint64_t>(static_cast<double>(timestampPeriod) * 65536.0);
}

std::uint64_t ticksToNanoseconds(std::uint64_t ticks, std::uint64_t factor) {
    // Widened before multiplying, or the product would wrap at 64 bits. With factor 32768, 1000
    // ticks give 32768000, and the shift by 16 leaves 500 ns.
    const Uint128 product = static_cast<Uint128>(ticks) * factor;
    return static_cast<std::uint64_t>(product >> 16);
}

VulkanQueryPool::VulkanQueryPool(VulkanDevice& device, std::uint32_t queryCount) : device_(device) {
    // Vulkan has no empty query pools.
    if (queryCount == 0) {
        reportVulkanFailure("vkCreateQueryPool", refusedValueResult);
        return;
    }
    VkQueryPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    poolInfo.queryType = VK_QUERY_TYPE_TIMESTAMP;
    poolInfo.queryCount = queryCount;
    const VkResult result = vkCreateQueryPool(device_.vk(), &poolInfo, nullptr, &queryPool_);
    if (result != VK_SUCCESS) {
        queryPool_ = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreateQueryPool", result);
        return;
    }
    // Sized only on success, so a failed pool has a count of 0.
    results_.assign(queryCount, 0);
}

VulkanQueryPool::~VulkanQueryPool() {
    if (queryPool_ != VK_NULL_HANDLE) vkDestroyQueryPool(device_.vk(), queryPool_, nullptr);
}

void VulkanQueryPool::queryResults() {
    if (queryPool_ == VK_NULL_HANDLE) return;
    const auto count = static_cast<std::uint32_t>(results_.size());
    // Read into a copy: a query that is not ready leaves the previous results whole.
    thread_local std::vector<std::uint64_t> ticks;
    ticks.resize(count);
    // Without the wait flag the call returns VK_NOT_READY when a query is unavailable, which takes
    // the failure path below.
    const VkResult result =
        vkGetQueryPoolResults(device_.vk(), queryPool_, 0, count, count * sizeof(std::uint64_t), ticks.data(),
                              sizeof(std::uint64_t), VK_QUERY_RESULT_64_BIT);
    if (result != VK_SUCCESS) {
        reportVulkanFailure("vkGetQueryPoolResults", result);
        return;
    }
    const std::uint64_t factor = timestampFactor(device_.physicalDeviceProperties().limits.timestampPeriod);
    for (std::uint32_t i = 0; i < count; ++i) results_[i] = ticksToNanoseconds(ticks[i], factor);
}

} // namespace ferrin
