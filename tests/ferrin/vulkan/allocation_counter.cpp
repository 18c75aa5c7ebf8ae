#include "allocation_counter.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace ferrin_test {

namespace {

thread_local bool counting = false;
thread_local std::size_t allocations = 0;

bool isVulkanObject(const char* path) {
    return std::strstr(path, "libVkLayer") != nullptr || std::strstr(path, "libvulkan") != nullptr;
}

// A validation layer builds its messages with std::string, and so reaches this program's operator new,
// directly or through std code the program holds a copy of (not inlined in a build at -O0). Such an
// allocation has the Vulkan loader, a layer or the driver among its callers; the program's own never do,
// since the back end allocates only between its calls into Vulkan.
bool madeUnderVulkan() {
    void* frames[32];
    const int depth = backtrace(frames, 32);
    for (int i = 0; i < depth; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) != 0 && info.dli_fname != nullptr && isVulkanObject(info.dli_fname)) {
            return true;
        }
    }
    return false;
}

void count() {
    if (!counting) return;
    counting = false; // the stack walk must not count itself
    if (!madeUnderVulkan()) ++allocations;
    counting = true;
}

void* allocate(std::size_t size) {
    count();
    void* memory = std::malloc(size != 0 ? size : 1);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void* allocateAligned(std::size_t size, std::size_t alignment) {
    count();
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    void* memory = std::aligned_alloc(alignment, rounded != 0 ? rounded : alignment);
    if (!memory) throw std::bad_alloc();
    return memory;
}

} // namespace

void startCountingAllocations() {
    // The first stack walk loads the unwinder; let that happen before counting starts.
    void* frames[1];
    backtrace(frames, 1);
    allocations = 0;
    counting = true;
}

std::size_t stopCountingAllocations() {
    counting = false;
    return allocations;
}

} // namespace ferrin_test

void* operator new(std::size_t size) {
    return ferrin_test::allocate(size);
}

void* operator new[](std::size_t size) {
    return ferrin_test::allocate(size);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    return ferrin_test::allocateAligned(size, static_cast<std::size_t>(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
    return ferrin_test::allocateAligned(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
