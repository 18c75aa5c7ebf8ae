// Image memory from the device's allocator on lavapipe: optimal images keep to blocks of their own
// kind where the device asks for it, and large images get memory of their own.
#include "vulkan_harness.h"

#include "ferrin/vulkan/buffer.h"
#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/memory_allocator.h"

namespace ferrin_test {
namespace image_memory_test {

// A square image of one level and one layer at 4 bytes per texel, so `size` alone sets the memory
// it needs: 64 gives at least 64 * 64 * 4 = 16384 bytes.
VkImageCreateInfo imageInfo(std::uint32_t size) {
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = VK_FORMAT_R8G8B8A8_UNORM;
    info.extent = {size, size, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    return info;
}

TEST_F(VulkanTest, ImagesArePlacedByKindAndLargeOnesGetMemoryOfTheirOwn) {
    auto& device = static_cast<ferrin::VulkanDevice&>(*device_);
    ferrin::MemoryAllocator& allocator = device.allocator();
    ferrin::AllocationCreateInfo request;
    // Preferred, not required: an allocation may still succeed in memory that is not device-local.
    request.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;

    VkImage small = VK_NULL_HANDLE;
    VkImage smallToo = VK_NULL_HANDLE;
    ferrin::MemoryAllocation* smallMemory = nullptr;
    ferrin::MemoryAllocation* smallTooMemory = nullptr;
    ferrin::AllocationInfo smallInfo;
    ferrin::AllocationInfo smallTooInfo;
    ASSERT_EQ(allocator.createImage(imageInfo(64), request, small, smallMemory, &smallInfo), VK_SUCCESS);
    ASSERT_EQ(allocator.createImage(imageInfo(64), request, smallToo, smallTooMemory, &smallTooInfo),
              VK_SUCCESS);
    // Two equal requests share one block of device memory and differ in their offset within it.
    EXPECT_EQ(smallInfo.deviceMemory, smallTooInfo.deviceMemory);
    EXPECT_NE(smallInfo.offset, smallTooInfo.offset);

    auto buffer =
        device_->createBuffer({4096, ferrin::RenderHeapType::DEFAULT, ferrin::RenderBufferFlag::VERTEX});
    // Vulkan keeps buffers and optimal images this many bytes apart within one memory object. At 1
    // there is nothing to keep apart and they may share a block, so the check is left out.
    const VkDeviceSize granularity = device.physicalDeviceProperties().limits.bufferImageGranularity;
    if (granularity > 1) {
        EXPECT_NE(static_cast<ferrin::VulkanBuffer&>(*buffer).allocationInfo().deviceMemory,
                  smallInfo.deviceMemory);
    }

    // Above half a block: memory of its own.
    const VkDeviceSize half = allocator.blockSize(smallInfo.memoryType) / 2;
    // Doubles the side until the texels alone exceed half a block. With a block of 256 MiB, 4096
    // gives 64 MiB and goes on, 8192 gives 256 MiB and stops. The cast makes the product 64 bits
    // wide.
    std::uint32_t side = 64;
    while (VkDeviceSize(side) * side * 4 <= half) side *= 2;
    VkImage large = VK_NULL_HANDLE;
    ferrin::MemoryAllocation* largeMemory = nullptr;
    ferrin::AllocationInfo largeInfo;
    ASSERT_EQ(allocator.createImage(imageInfo(side), request, large, largeMemory, &largeInfo), VK_SUCCESS);
    EXPECT_NE(largeInfo.deviceMemory, smallInfo.deviceMemory);
    EXPECT_EQ(largeInfo.offset, 0u);

    // These are plain handles that no object here owns, so each image is given back with its
    // allocation while the device is still alive.
    allocator.destroyImage(large, largeMemory);
    allocator.destroyImage(smallToo, smallTooMemory);
    allocator.destroyImage(small, smallMemory);
}

} // namespace image_memory_test
} // namespace ferrin_test
