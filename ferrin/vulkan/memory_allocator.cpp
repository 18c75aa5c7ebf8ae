/*
 * Places Vulkan buffers and images in device memory, either inside large shared blocks or in an
 * allocation of their own. A create call makes the resource, asks the driver what memory it needs,
 * picks a memory type, obtains the memory and binds it, undoing earlier steps when a later one
 * fails. Each memory type has a default block list, and a pool wraps a list of the same class. An
 * allocation with a null list is dedicated, which decides how it is bound, mapped and released.
 * Lists take device memory through the allocator, so pools must be destroyed before it.
 */
#include "ferrin/vulkan/memory_allocator.h"

#include <algorithm>
#include <optional>

namespace ferrin {

namespace {

constexpr VkDeviceSize largeHeapBlockSize = 256ull << 20;
constexpr VkDeviceSize smallHeapLimit = 1ull << 30;

} // namespace

// One device memory allocation that placed resources share.
struct MemoryBlock {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;
    // Tracks offsets only and never touches the memory; addBlock chooses between the free list and
    // the linear kind.
    std::unique_ptr<MemoryBlockMetadata> metadata;
    std::optional<int> kind; // the resource kind of its allocations while it has any
    // The sum of the mapCounts of the allocations in this block; the block is mapped while it is
    // above zero.
    std::uint32_t mapCount = 0;
    // Start of the mapping of the whole block; an allocation's pointer is this plus its offset.
    void* mapped = nullptr;
};

// The record behind the handle that callers hold. MemoryBlockList::place sets list and block
// together, while a dedicated allocation leaves both null and its offset at 0.
struct MemoryAllocation {
    MemoryBlockList* list = nullptr; // null for a dedicated allocation
    MemoryBlock* block = nullptr;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    std::uint32_t memoryType = 0;
    VkDeviceSize offset = 0;
    // The size asked for, without the padding that may lie in front of an aligned offset.
    VkDeviceSize size = 0;
    // Mappings still open through this allocation, so that freeing it can take its share out of
    // the block's count.
    std::uint32_t mapCount = 0;
    void* dedicatedMapped = nullptr;
};

namespace {

// The buffer decides: when it is null, the image is the one that gets bound.
VkResult bindResource(VkDevice device, const MemoryAllocation& allocation, VkBuffer buffer, VkImage image) {
    return buffer != VK_NULL_HANDLE ? vkBindBufferMemory(device, buffer, allocation.memory, allocation.offset)
                                    : vkBindImageMemory(device, image, allocation.memory, allocation.offset);
}

} // namespace

// The blocks of one memory type: the allocator's default blocks of that type, or a pool's.
class MemoryBlockList {
public:
    // Makes no blocks yet; a list with a minimum needs createMinBlocks afterwards, which can
    // report failure.
    MemoryBlockList(MemoryAllocator& allocator, std::uint32_t memoryType, VkDeviceSize blockSize,
                    std::size_t minBlocks, std::size_t maxBlocks, bool linear)
        : allocator_(allocator), memoryType_(memoryType), blockSize_(blockSize), minBlocks_(minBlocks),
          maxBlocks_(maxBlocks), linear_(linear) {}

    // Frees the memory even if allocations remain in it, so they must have been released before.
    ~MemoryBlockList() {
        for (auto& block : blocks_) freeBlock(*block);
    }

    std::uint32_t memoryType() const { return memoryType_; }
    VkDeviceSize blockSize() const { return blockSize_; }

    std::size_t blockCount() {
        std::lock_guard lock(mutex_);
        return blocks_.size();
    }

    // On failure the blocks made so far stay in the list, and its destructor frees them.
    VkResult createMinBlocks() {
        std::lock_guard lock(mutex_);
        while (blocks_.size() < minBlocks_) {
            const VkResult result = addBlock(blockSize_);
            if (result != VK_SUCCESS) return result;
        }
        return VK_SUCCESS;
    }

    // Takes the first block with room and leaves the choice of offset to that block's metadata.
    // The lock is held across the making of a new block, so two threads cannot pass the block
    // limit together.
    VkResult allocate(VkDeviceSize size, VkDeviceSize alignment, int kind, MemoryAllocation& allocation) {
        std::lock_guard lock(mutex_);
        for (auto& block : blocks_) {
            if (place(*block, size, alignment, kind, allocation)) return VK_SUCCESS;
        }
        // New blocks have the fixed size blockSize_, so a larger request could not fit in one and
        // none is made for it.
        if (size > blockSize_ || blocks_.size() >= maxBlocks_) return VK_ERROR_OUT_OF_DEVICE_MEMORY;
        const VkResult result = addBlock(blockSize_);
        if (result != VK_SUCCESS) return result;
        return place(*blocks_.back(), size, alignment, kind, allocation) ? VK_SUCCESS
                                                                         : VK_ERROR_OUT_OF_DEVICE_MEMORY;
    }

    // Closes the mappings left open through this allocation before giving its range back;
    // otherwise the block's count would never return to zero.
    void free(MemoryAllocation& allocation) {
        std::lock_guard lock(mutex_);
        MemoryBlock& block = *allocation.block;
        while (allocation.mapCount > 0) unmapLocked(allocation);
        block.metadata->free(allocation.offset);
        if (!block.metadata->empty()) return;
        // An empty block may take either kind next.
        block.kind.reset();
        // Keep one empty block for the next allocation; give back any other beyond the minimum.
        const auto emptyBlocks = std::count_if(blocks_.begin(), blocks_.end(),
                                               [](const auto& other) { return other->metadata->empty(); });
        // The count includes the block just emptied, so 1 means it is the only empty one and
        // stays. With a minimum of 2 and three blocks, two of them empty, this one is freed; with
        // just two blocks neither is.
        if (blocks_.size() > minBlocks_ && emptyBlocks > 1) {
            auto it = std::find_if(blocks_.begin(), blocks_.end(),
                                   [&](const auto& other) { return other.get() == &block; });
            // The memory must go before the erase, because destroying a MemoryBlock does not free
            // its device memory. The reference block dangles after the erase.
            freeBlock(**it);
            blocks_.erase(it);
        }
    }

    // Vulkan does not allow a mapped memory object to be mapped again, so the first call maps the
    // whole block and later ones share that mapping. Allocations at offsets 0 and 4096 get mapped
    // and mapped + 4096 from a single vkMapMemory.
    VkResult map(MemoryAllocation& allocation, void** data) {
        std::lock_guard lock(mutex_);
        MemoryBlock& block = *allocation.block;
        if (block.mapCount == 0) {
            const VkResult result =
                vkMapMemory(allocator_.device_, block.memory, 0, VK_WHOLE_SIZE, 0, &block.mapped);
            if (result != VK_SUCCESS) return result;
        }
        // Both counts rise together, and only once the block is mapped, so a failed call needs no
        // unmap.
        ++block.mapCount;
        ++allocation.mapCount;
        *data = static_cast<std::uint8_t*>(block.mapped) + allocation.offset;
        return VK_SUCCESS;
    }

    void unmap(MemoryAllocation& allocation) {
        std::lock_guard lock(mutex_);
        unmapLocked(allocation);
    }

    // Binding reads the block's memory object while another thread may be mapping or unmapping it,
    // and those calls need the memory object to themselves: all three go under the list's lock.
    VkResult bind(const MemoryAllocation& allocation, VkBuffer buffer, VkImage image) {
        std::lock_guard lock(mutex_);
        return bindResource(allocator_.device_, allocation, buffer, image);
    }

private:
    // Tries one block and fills in the allocation only on success, so the caller can go on to the
    // next block with the same record. The caller holds mutex_.
    bool place(MemoryBlock& block, VkDeviceSize size, VkDeviceSize alignment, int kind,
               MemoryAllocation& allocation) {
        // Linear and optimal resources share a block only when the device lets them sit side by side.
        const bool kindsMatter = allocator_.bufferImageGranularity_ > 1;
        // A block with no kind is empty and takes either. With a granularity of 1024, a block
        // holding a buffer refuses an optimal image; with 1, the two may mix.
        if (kindsMatter && block.kind && *block.kind != kind) return false;
        const std::optional<VkDeviceSize> offset = block.metadata->allocate(size, alignment);
        if (!offset) return false;
        block.kind = kind;
        allocation.list = this;
        allocation.block = &block;
        allocation.memory = block.memory;
        allocation.memoryType = memoryType_;
        allocation.offset = *offset;
        allocation.size = size;
        return true;
    }

    // The block joins the list only after its memory is allocated, so a failure leaves blocks_ as
    // it was. The two null handles ask for memory that is not dedicated to one resource.
    VkResult addBlock(VkDeviceSize size) {
        auto block = std::make_unique<MemoryBlock>();
        const VkResult result =
            allocator_.allocateDeviceMemory(size, memoryType_, VK_NULL_HANDLE, VK_NULL_HANDLE, block->memory);
        if (result != VK_SUCCESS) return result;
        block->size = size;
        block->metadata = linear_ ? makeLinearMetadata(size) : makeFreeListMetadata(size);
        // Allocations keep raw pointers to their block; holding the blocks by unique_ptr keeps
        // those addresses fixed when the vector grows or an element is erased.
        blocks_.push_back(std::move(block));
        return VK_SUCCESS;
    }

    // For callers that already hold mutex_, which cannot be locked twice by one thread. An unmap
    // without a matching map returns early, so it cannot take away a mapping that another
    // allocation in the block still uses.
    void unmapLocked(MemoryAllocation& allocation) {
        if (allocation.mapCount == 0) return;
        --allocation.mapCount;
        MemoryBlock& block = *allocation.block;
        if (--block.mapCount == 0) {
            vkUnmapMemory(allocator_.device_, block.memory);
            block.mapped = nullptr;
        }
    }

    // Leaves the MemoryBlock itself in place; the caller must drop it and not use its memory
    // again.
    void freeBlock(MemoryBlock& block) {
        if (block.mapCount > 0) vkUnmapMemory(allocator_.device_, block.memory);
        vkFreeMemory(allocator_.device_, block.memory, nullptr);
    }

    MemoryAllocator& allocator_;
    std::uint32_t memoryType_;
    VkDeviceSize blockSize_;
    std::size_t minBlocks_;
    std::size_t maxBlocks_;
    bool linear_;
    // Guards blocks_, the state inside each block and the mapCount of allocations placed here.
    std::mutex mutex_;
    std::vector<std::unique_ptr<MemoryBlock>> blocks_;
};

MemoryPool::MemoryPool(std::unique_ptr<MemoryBlockList> list) : list_(std::move(list)) {}
// Defined here because destroying list_ needs the complete MemoryBlockList; that destructor frees
// the pool's blocks.
MemoryPool::~MemoryPool() = default;

std::uint32_t MemoryPool::memoryTypeIndex() const {
    return list_->memoryType();
}

std::size_t MemoryPool::blockCount() const {
    return list_->blockCount();
}

// Gives each memory type an empty list at the index of its type number. With no minimum, these
// lists take no device memory until a resource is first placed in them.
MemoryAllocator::MemoryAllocator(const CreateInfo& info)
    : physicalDevice_(info.physicalDevice), device_(info.device),
      bufferDeviceAddress_(info.bufferDeviceAddress) {
    vkGetPhysicalDeviceMemoryProperties(physicalDevice_, &memoryProperties_);
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(physicalDevice_, &properties);
    // Above 1, MemoryBlockList::place keeps linear and optimal resources in separate blocks.
    bufferImageGranularity_ = std::max<VkDeviceSize>(properties.limits.bufferImageGranularity, 1);
    for (std::uint32_t type = 0; type < memoryProperties_.memoryTypeCount; ++type) {
        defaultLists_.push_back(
            std::make_unique<MemoryBlockList>(*this, type, blockSize(type), 0, SIZE_MAX, false));
    }
}

// The default lists free their blocks through device_, so the VkDevice must still exist here.
MemoryAllocator::~MemoryAllocator() = default;

// The search is a trial: the type it finds is dropped, and only success counts. The caller's
// allocator is left untouched on failure.
VkResult MemoryAllocator::create(const CreateInfo& info, std::unique_ptr<MemoryAllocator>& allocator) {
    std::unique_ptr<MemoryAllocator> created(new MemoryAllocator(info));
    std::uint32_t hostType = 0;
    AllocationCreateInfo hostAccess;
    hostAccess.flags = AllocationFlag::HOST_SEQUENTIAL_WRITE;
    if (created->findMemoryTypeIndex(UINT32_MAX, hostAccess, hostType) != VK_SUCCESS) {
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    allocator = std::move(created);
    return VK_SUCCESS;
}

// A heap of 1 GiB gets blocks of 128 MiB and one of 256 MiB gets 32 MiB, so a single block cannot
// use up a small heap. An 8 GiB heap gets the fixed 256 MiB.
VkDeviceSize MemoryAllocator::blockSize(std::uint32_t memoryType) const {
    const VkDeviceSize heapSize =
        memoryProperties_.memoryHeaps[memoryProperties_.memoryTypes[memoryType].heapIndex].size;
    return heapSize <= smallHeapLimit ? alignUp(heapSize / 8, 32) : largeHeapBlockSize;
}

// Adds to the caller's own flags rather than replacing them. HOST_RANDOM_ACCESS alone, for
// example, gives host-visible and coherent as required, cached as preferred and device-local as
// not preferred.
MemoryTypeWishes MemoryAllocator::wishesFor(const AllocationCreateInfo& info) const {
    MemoryTypeWishes wishes{info.requiredFlags, info.preferredFlags, 0};
    const bool hostAccess =
        (info.flags & (AllocationFlag::HOST_SEQUENTIAL_WRITE | AllocationFlag::HOST_RANDOM_ACCESS)) != 0;
    if (hostAccess) {
        // Coherent memory needs no flushes: a mapped write is seen by the device as it is.
        wishes.required |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        // System memory, unless device-local memory is asked for: a discrete device's host-visible
        // device memory is small.
        if ((info.requiredFlags & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT) == 0) {
            wishes.notPreferred |= VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        }
    } else {
        // A wish and not a ban, since on some devices all memory is host-visible.
        wishes.notPreferred |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    }
    if (info.flags & AllocationFlag::HOST_SEQUENTIAL_WRITE)
        wishes.notPreferred |= VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    // CPU reads from uncached memory are slow, which matters for data that is read back.
    if (info.flags & AllocationFlag::HOST_RANDOM_ACCESS)
        wishes.preferred |= VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    return wishes;
}

// Bit i of typeBits stands for memory type i, as in VkMemoryRequirements. On failure
// memoryTypeIndex keeps its old value.
VkResult MemoryAllocator::findMemoryTypeIndex(std::uint32_t typeBits, const AllocationCreateInfo& info,
                                              std::uint32_t& memoryTypeIndex) const {
    const std::optional<std::uint32_t> type = chooseMemoryType(memoryProperties_, typeBits, wishesFor(info));
    if (!type) return VK_ERROR_FEATURE_NOT_PRESENT;
    memoryTypeIndex = *type;
    return VK_SUCCESS;
}

VkResult MemoryAllocator::createPool(const MemoryPoolCreateInfo& info, MemoryPool*& pool) {
    pool = nullptr;
    if (info.memoryTypeIndex >= memoryProperties_.memoryTypeCount) return VK_ERROR_FEATURE_NOT_PRESENT;
    // No limit becomes the largest count, so the comparisons here and in MemoryBlockList::allocate
    // need no special case.
    const std::size_t maxBlocks = info.maxBlockCount == 0 ? SIZE_MAX : info.maxBlockCount;
    if (info.minBlockCount > maxBlocks) return VK_ERROR_INITIALIZATION_FAILED;
    auto list =
        std::make_unique<MemoryBlockList>(*this, info.memoryTypeIndex, blockSize(info.memoryTypeIndex),
                                          info.minBlockCount, maxBlocks, info.linear);
    // On failure the local list goes out of scope and frees the blocks it did make, while pool
    // stays null.
    const VkResult result = list->createMinBlocks();
    if (result != VK_SUCCESS) return result;
    pool = new MemoryPool(std::move(list));
    return VK_SUCCESS;
}

// Callers cannot delete a pool themselves, as its destructor is private. A null pool does nothing.
void MemoryAllocator::destroyPool(MemoryPool* pool) {
    delete pool;
}

// Serves both shared blocks, with both handles null, and dedicated allocations, with one handle
// set.
VkResult MemoryAllocator::allocateDeviceMemory(VkDeviceSize size, std::uint32_t memoryType,
                                               VkBuffer dedicatedBuffer, VkImage dedicatedImage,
                                               VkDeviceMemory& memory) const {
    VkMemoryAllocateInfo allocateInfo{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    allocateInfo.allocationSize = size;
    allocateInfo.memoryTypeIndex = memoryType;
    VkMemoryAllocateFlagsInfo flagsInfo{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO};
    // Vulkan requires this flag on memory bound to a buffer whose device address is used. A shared
    // block may come to hold such a buffer, so it gets the flag too; memory dedicated to an image
    // cannot.
    if (bufferDeviceAddress_ && dedicatedImage == VK_NULL_HANDLE) {
        flagsInfo.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
        allocateInfo.pNext = &flagsInfo;
    }
    VkMemoryDedicatedAllocateInfo dedicatedInfo{VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO};
    if (dedicatedBuffer != VK_NULL_HANDLE || dedicatedImage != VK_NULL_HANDLE) {
        dedicatedInfo.buffer = dedicatedBuffer;
        dedicatedInfo.image = dedicatedImage;
        // Goes in front of what is already chained, so when both apply the chain runs from
        // allocateInfo to dedicatedInfo to flagsInfo and neither is lost.
        dedicatedInfo.pNext = allocateInfo.pNext;
        allocateInfo.pNext = &dedicatedInfo;
    }
    return vkAllocateMemory(device_, &allocateInfo, nullptr, &memory);
}

// The new record keeps its null list and zero offset, which is how the other methods recognise a
// dedicated allocation.
VkResult MemoryAllocator::allocateDedicated(VkDeviceSize size, std::uint32_t memoryType, VkBuffer buffer,
                                            VkImage image, MemoryAllocation*& allocation) {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    const VkResult result = allocateDeviceMemory(size, memoryType, buffer, image, memory);
    if (result != VK_SUCCESS) return result;
    allocation = new MemoryAllocation();
    allocation->memory = memory;
    allocation->memoryType = memoryType;
    allocation->size = size;
    return VK_SUCCESS;
}

// Settles the memory type first, from the pool or by search, then whether the resource gets its
// own memory or a place in a block. The output is written only on success.
VkResult MemoryAllocator::allocate(const VkMemoryRequirements& requirements, bool prefersDedicated,
                                   bool requiresDedicated, ResourceKind kind,
                                   const AllocationCreateInfo& info, VkBuffer dedicatedBuffer,
                                   VkImage dedicatedImage, MemoryAllocation*& allocation) {
    const bool askedDedicated = (info.flags & AllocationFlag::DEDICATED) != 0;
    MemoryBlockList* list = nullptr;
    bool dedicated = askedDedicated || requiresDedicated;
    if (info.pool) {
        list = info.pool->list_.get();
        // A pool's type is fixed, so the resource has to accept it: for type 3 the mask must
        // contain 8. The memory flags in info are not consulted on this path.
        if ((requirements.memoryTypeBits & (1u << list->memoryType())) == 0)
            return VK_ERROR_FEATURE_NOT_PRESENT;
    } else {
        std::uint32_t memoryType = 0;
        const VkResult result = findMemoryTypeIndex(requirements.memoryTypeBits, info, memoryType);
        if (result != VK_SUCCESS) return result;
        list = defaultLists_[memoryType].get();
        // The driver's mere preference and the size rule apply only outside pools. With 256 MiB
        // blocks, a request of exactly 128 MiB is still placed in a block and anything larger gets
        // its own memory.
        dedicated = dedicated || prefersDedicated || requirements.size > list->blockSize() / 2;
    }
    if (dedicated) {
        return allocateDedicated(requirements.size, list->memoryType(), dedicatedBuffer, dedicatedImage,
                                 allocation);
    }
    // Owned here until placement succeeds, so the early return does not leak the record.
    auto placed = std::make_unique<MemoryAllocation>();
    const VkResult result =
        list->allocate(requirements.size, requirements.alignment, static_cast<int>(kind), *placed);
    if (result != VK_SUCCESS) return result;
    allocation = placed.release();
    return VK_SUCCESS;
}

// Deletes the record last, because the list reads its block, offset and mapCount while freeing.
// The pointer is invalid afterwards.
void MemoryAllocator::release(MemoryAllocation* allocation) {
    if (!allocation) return;
    if (allocation->list) {
        allocation->list->free(*allocation);
    } else {
        if (allocation->mapCount > 0) vkUnmapMemory(device_, allocation->memory);
        vkFreeMemory(device_, allocation->memory, nullptr);
    }
    delete allocation;
}

VkResult MemoryAllocator::placeResource(VkBuffer buffer, VkImage image, VkDeviceSize minAlignment,
                                        ResourceKind kind, const AllocationCreateInfo& info,
                                        MemoryAllocation*& allocation) {
    // Chained behind requirements, so the one query also reports whether the driver prefers or
    // requires dedicated memory.
    VkMemoryDedicatedRequirements dedicated{VK_STRUCTURE_TYPE_MEMORY_DEDICATED_REQUIREMENTS};
    VkMemoryRequirements2 requirements{VK_STRUCTURE_TYPE_MEMORY_REQUIREMENTS_2, &dedicated};
    if (buffer != VK_NULL_HANDLE) {
        VkBufferMemoryRequirementsInfo2 requirementsInfo{VK_STRUCTURE_TYPE_BUFFER_MEMORY_REQUIREMENTS_INFO_2};
        requirementsInfo.buffer = buffer;
        vkGetBufferMemoryRequirements2(device_, &requirementsInfo, &requirements);
    } else {
        VkImageMemoryRequirementsInfo2 requirementsInfo{VK_STRUCTURE_TYPE_IMAGE_MEMORY_REQUIREMENTS_INFO_2};
        requirementsInfo.image = image;
        vkGetImageMemoryRequirements2(device_, &requirementsInfo, &requirements);
    }
    VkMemoryRequirements& memoryRequirements = requirements.memoryRequirements;
    // With powers of two the larger alignment satisfies both: a driver's 256 and a minimum of
    // 65536 give 65536, and a minimum of 0 keeps 256.
    memoryRequirements.alignment = std::max(memoryRequirements.alignment, minAlignment);
    MemoryAllocation* placed = nullptr;
    VkResult result = allocate(memoryRequirements, dedicated.prefersDedicatedAllocation,
                               dedicated.requiresDedicatedAllocation, kind, info, buffer, image, placed);
    if (result != VK_SUCCESS) return result;
    // A block's memory object is shared, so its bind goes through the list's lock; a dedicated one
    // is not yet known to any other thread.
    result = placed->list ? placed->list->bind(*placed, buffer, image)
                          : bindResource(device_, *placed, buffer, image);
    // Gives back the memory alone; createBuffer and createImage destroy the resource they made.
    if (result != VK_SUCCESS) {
        release(placed);
        return result;
    }
    allocation = placed;
    return VK_SUCCESS;
}

VkResult MemoryAllocator::createBuffer(const VkBufferCreateInfo& bufferInfo, const AllocationCreateInfo& info,
                                       VkDeviceSize minAlignment, VkBuffer& buffer,
                                       MemoryAllocation*& allocation, AllocationInfo* allocationInfo) {
    // Cleared first, so that each early return leaves the caller with null handles.
    buffer = VK_NULL_HANDLE;
    allocation = nullptr;
    VkBuffer created = VK_NULL_HANDLE;
    VkResult result = vkCreateBuffer(device_, &bufferInfo, nullptr, &created);
    if (result != VK_SUCCESS) return result;
    result = placeResource(created, VK_NULL_HANDLE, minAlignment, ResourceKind::Linear, info, allocation);
    if (result != VK_SUCCESS) {
        vkDestroyBuffer(device_, created, nullptr);
        return result;
    }
    buffer = created;
    // Counts the size of the allocation and not of the block around it; destroyBuffer subtracts
    // the same figure, which keeps the total balanced.
    allocatedBytes_.fetch_add(this->allocationInfo(allocation).size, std::memory_order_relaxed);
    if (allocationInfo) *allocationInfo = this->allocationInfo(allocation);
    return VK_SUCCESS;
}

VkResult MemoryAllocator::createImage(const VkImageCreateInfo& imageInfo, const AllocationCreateInfo& info,
                                      VkImage& image, MemoryAllocation*& allocation,
                                      AllocationInfo* allocationInfo) {
    image = VK_NULL_HANDLE;
    allocation = nullptr;
    VkImage created = VK_NULL_HANDLE;
    VkResult result = vkCreateImage(device_, &imageInfo, nullptr, &created);
    if (result != VK_SUCCESS) return result;
    // Linear images count as the same kind as buffers, so the two can share a block at any
    // granularity.
    const ResourceKind kind =
        imageInfo.tiling == VK_IMAGE_TILING_LINEAR ? ResourceKind::Linear : ResourceKind::Optimal;
    result = placeResource(VK_NULL_HANDLE, created, 0, kind, info, allocation);
    if (result != VK_SUCCESS) {
        vkDestroyImage(device_, created, nullptr);
        return result;
    }
    image = created;
    allocatedBytes_.fetch_add(this->allocationInfo(allocation).size, std::memory_order_relaxed);
    if (allocationInfo) *allocationInfo = this->allocationInfo(allocation);
    return VK_SUCCESS;
}

// The buffer goes before the memory it is bound to, and the size is read before release deletes
// the record.
void MemoryAllocator::destroyBuffer(VkBuffer buffer, MemoryAllocation* allocation) {
    if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(device_, buffer, nullptr);
    if (allocation != nullptr) allocatedBytes_.fetch_sub(allocationInfo(allocation).size, std::memory_order_relaxed);
    release(allocation);
}

void MemoryAllocator::destroyImage(VkImage image, MemoryAllocation* allocation) {
    if (image != VK_NULL_HANDLE) vkDestroyImage(device_, image, nullptr);
    if (allocation != nullptr) allocatedBytes_.fetch_sub(allocationInfo(allocation).size, std::memory_order_relaxed);
    release(allocation);
}

VkResult MemoryAllocator::mapMemory(MemoryAllocation* allocation, void** data) {
    *data = nullptr;
    if (!allocation) return VK_ERROR_MEMORY_MAP_FAILED;
    // Tests the type actually chosen and not the flags asked for, so memory that merely happens to
    // be host-visible can be mapped too.
    const VkMemoryPropertyFlags flags = memoryProperties_.memoryTypes[allocation->memoryType].propertyFlags;
    if ((flags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) == 0) return VK_ERROR_MEMORY_MAP_FAILED;
    if (allocation->list) return allocation->list->map(*allocation, data);
    std::lock_guard lock(dedicatedMutex_);
    // The first mapping calls the driver; later ones return the same pointer and raise the count.
    if (allocation->mapCount == 0) {
        const VkResult result =
            vkMapMemory(device_, allocation->memory, 0, VK_WHOLE_SIZE, 0, &allocation->dedicatedMapped);
        if (result != VK_SUCCESS) return result;
    }
    ++allocation->mapCount;
    *data = allocation->dedicatedMapped;
    return VK_SUCCESS;
}

void MemoryAllocator::unmapMemory(MemoryAllocation* allocation) {
    if (!allocation) return;
    if (allocation->list) {
        allocation->list->unmap(*allocation);
        return;
    }
    std::lock_guard lock(dedicatedMutex_);
    // An unmap beyond the last mapping is ignored; without this the unsigned count would wrap
    // around.
    if (allocation->mapCount == 0) return;
    if (--allocation->mapCount == 0) {
        vkUnmapMemory(device_, allocation->memory);
        allocation->dedicatedMapped = nullptr;
    }
}

AllocationInfo MemoryAllocator::allocationInfo(const MemoryAllocation* allocation) const {
    if (!allocation) return {};
    return {allocation->memoryType, allocation->memory, allocation->offset, allocation->size};
}

} // namespace ferrin
