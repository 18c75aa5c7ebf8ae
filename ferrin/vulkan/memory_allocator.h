// The back end's device-memory allocator: blocks of device memory per memory type with allocations
// placed inside them, dedicated allocations for resources that want memory of their own (committed
// resources, large images, what the driver asks for), pools of blocks with their own limits, and
// mapping. Thread-safe: each block list and the dedicated allocations have their own lock.
#pragma once

#include "ferrin/vulkan/memory_block_metadata.h"
#include "ferrin/vulkan/memory_type_choice.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ferrin {

class MemoryBlockList;
class MemoryPool;

namespace AllocationFlag {
enum Bits : std::uint32_t {
    NONE = 0x0,
    DEDICATED = 0x1,             // memory of its own
    HOST_SEQUENTIAL_WRITE = 0x2, // mapped and written in order by the CPU
    HOST_RANDOM_ACCESS = 0x4,    // mapped and read back by the CPU
};
} // namespace AllocationFlag

struct AllocationCreateInfo {
    std::uint32_t flags = AllocationFlag::NONE; // AllocationFlag set
    VkMemoryPropertyFlags requiredFlags = 0;
    VkMemoryPropertyFlags preferredFlags = 0;
    MemoryPool* pool = nullptr; // allocate from this pool's blocks
};

// Where an allocation's memory is.
struct AllocationInfo {
    std::uint32_t memoryType = 0;
    VkDeviceMemory deviceMemory = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
};

struct MemoryPoolCreateInfo {
    std::uint32_t memoryTypeIndex = 0;
    std::uint32_t minBlockCount = 0; // made at once
    std::uint32_t maxBlockCount = 0; // 0: no limit
    bool linear = false;             // append-only placement (ring buffer or stack)
};

// One allocation; owned by the allocator, released with the resource it was made for.
struct MemoryAllocation;

class MemoryAllocator {
public:
    struct CreateInfo {
        VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
        VkDevice device = VK_NULL_HANDLE;
        bool bufferDeviceAddress = false; // block memory can hold buffers with device addresses
    };

    // VK_ERROR_INITIALIZATION_FAILED when the device offers no host-visible, coherent memory type
    // (which every conforming device has).
    static VkResult create(const CreateInfo& info, std::unique_ptr<MemoryAllocator>& allocator);
    ~MemoryAllocator();

    MemoryAllocator(const MemoryAllocator&) = delete;
    MemoryAllocator& operator=(const MemoryAllocator&) = delete;

    const VkPhysicalDeviceMemoryProperties& memoryProperties() const { return memoryProperties_; }
    // The size of the blocks made for a memory type.
    VkDeviceSize blockSize(std::uint32_t memoryType) const;

    // Over the types allowed by typeBits; VK_ERROR_FEATURE_NOT_PRESENT when none fits.
    VkResult findMemoryTypeIndex(std::uint32_t typeBits, const AllocationCreateInfo& info,
                                 std::uint32_t& memoryTypeIndex) const;

    VkResult createPool(const MemoryPoolCreateInfo& info, MemoryPool*& pool);
    // Every allocation of the pool must have been released.
    void destroyPool(MemoryPool* pool);

    // Creates the buffer or image, allocates its memory and binds it. minAlignment raises the
    // buffer's alignment (0: the driver's). On failure the handles stay null.
    VkResult createBuffer(const VkBufferCreateInfo& bufferInfo, const AllocationCreateInfo& info,
                          VkDeviceSize minAlignment, VkBuffer& buffer, MemoryAllocation*& allocation,
                          AllocationInfo* allocationInfo);
    VkResult createImage(const VkImageCreateInfo& imageInfo, const AllocationCreateInfo& info, VkImage& image,
                         MemoryAllocation*& allocation, AllocationInfo* allocationInfo);
    // Null handles are skipped.
    void destroyBuffer(VkBuffer buffer, MemoryAllocation* allocation);
    void destroyImage(VkImage image, MemoryAllocation* allocation);

    // The allocation's memory in the CPU's address space; mappings are counted, and the memory
    // stays mapped until the last unmap. VK_ERROR_MEMORY_MAP_FAILED for memory the CPU cannot see.
    VkResult mapMemory(MemoryAllocation* allocation, void** data);
    void unmapMemory(MemoryAllocation* allocation);

    AllocationInfo allocationInfo(const MemoryAllocation* allocation) const;
    // Bytes of the buffers and images made here and not yet destroyed.
    std::uint64_t allocatedBytes() const { return allocatedBytes_.load(std::memory_order_relaxed); }

private:
    friend class MemoryBlockList;

    explicit MemoryAllocator(const CreateInfo& info);

    enum class ResourceKind { Linear, Optimal };

    VkResult allocate(const VkMemoryRequirements& requirements, bool prefersDedicated, bool requiresDedicated,
                      ResourceKind kind, const AllocationCreateInfo& info, VkBuffer dedicatedBuffer,
                      VkImage dedicatedImage, MemoryAllocation*& allocation);
    // Finds the memory a new buffer or image (the other handle null) needs, allocates and binds it.
    VkResult placeResource(VkBuffer buffer, VkImage image, VkDeviceSize minAlignment, ResourceKind kind,
                           const AllocationCreateInfo& info, MemoryAllocation*& allocation);
    VkResult allocateDedicated(VkDeviceSize size, std::uint32_t memoryType, VkBuffer buffer, VkImage image,
                               MemoryAllocation*& allocation);
    void release(MemoryAllocation* allocation);
    VkResult allocateDeviceMemory(VkDeviceSize size, std::uint32_t memoryType, VkBuffer dedicatedBuffer,
                                  VkImage dedicatedImage, VkDeviceMemory& memory) const;
    MemoryTypeWishes wishesFor(const AllocationCreateInfo& info) const;

    VkPhysicalDevice physicalDevice_;
    VkDevice device_;
    bool bufferDeviceAddress_;
    VkPhysicalDeviceMemoryProperties memoryProperties_{};
    VkDeviceSize bufferImageGranularity_ = 1;
    std::vector<std::unique_ptr<MemoryBlockList>> defaultLists_; // one per memory type
    std::mutex dedicatedMutex_;                                  // dedicated allocations' mappings
    std::atomic<std::uint64_t> allocatedBytes_{0};
};

// A pool: a block list of one memory type with its own block limits and placement.
class MemoryPool {
public:
    std::uint32_t memoryTypeIndex() const;
    std::size_t blockCount() const;

private:
    friend class MemoryAllocator;
    explicit MemoryPool(std::unique_ptr<MemoryBlockList> list);
    ~MemoryPool();

    std::unique_ptr<MemoryBlockList> list_;
};

} // namespace ferrin
