// Counts the heap allocations this program's own code makes on the calling thread between start and
// stop (the test binary replaces operator new). Allocations made under the Vulkan loader, a layer or the
// driver, such as the validation layer watching the same calls, are not counted.
#pragma once

#include <cstddef>

namespace ferrin_test {

void startCountingAllocations();
std::size_t stopCountingAllocations();

} // namespace ferrin_test
