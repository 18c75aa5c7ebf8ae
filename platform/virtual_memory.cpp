/*
 * Maps space as inaccessible, opens parts in place by changing their protection, and unmaps it at
 * the end.
 */
#include "platform/virtual_memory.h"

#include <sys/mman.h>

namespace zanth::platform {

void* reserve_address_space(std::size_t size) {
    void* address = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null.
    return address == MAP_FAILED ? nullptr : address;
}

bool make_read_write(void* address, std::size_t size) {
    return mprotect(address, size, PROT_READ | PROT_WRITE) == 0;
}

bool release_address_space(void* address, std::size_t size) {
    return munmap(address, size) == 0;
}

} // namespace zanth::platform
