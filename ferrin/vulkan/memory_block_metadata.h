// Where sub-allocations sit inside one block of device memory. Two strategies: a free list that
// reuses any hole (best fit), and a linear one that only appends (a ring buffer when the oldest
// allocations are freed first, a stack when the newest are).
#pragma once

#include "ferrin/render_alignment.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace ferrin {

class MemoryBlockMetadata {
public:
    virtual ~MemoryBlockMetadata() = default;

    // The offset of a new allocation of `size` bytes aligned to `alignment` (a power of two), or
    // empty when the block has no room for it.
    virtual std::optional<std::uint64_t> allocate(std::uint64_t size, std::uint64_t alignment) = 0;
    // Releases the allocation at `offset`; an offset that holds none is ignored.
    virtual void free(std::uint64_t offset) = 0;
    virtual bool empty() const = 0;
};

std::unique_ptr<MemoryBlockMetadata> makeFreeListMetadata(std::uint64_t blockSize);
std::unique_ptr<MemoryBlockMetadata> makeLinearMetadata(std::uint64_t blockSize);

} // namespace ferrin
