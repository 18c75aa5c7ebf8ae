// The layout rules of texture uploads that the texture and the low-mip cache share: where each mip
// starts in a packed upload and how sizes round up.
#pragma once

#include <cstdint>

namespace Lumara {

// Each mip of a packed upload starts at a multiple of this many bytes.
inline constexpr uint64_t mipAlignment = 512;

constexpr uint64_t alignUp(uint64_t value, uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

constexpr uint64_t ceilDivide(uint64_t value, uint64_t divisor) {
    return (value + divisor - 1) / divisor;
}

} // namespace Lumara
