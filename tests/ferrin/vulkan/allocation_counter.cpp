#include "allocation_counter.h"

#include <execinfo.h>

#include <cstdlib>
#include <new>

// The bounds of this executable's code, from the linker.
extern "C" char __executable_start;
extern "C" char etext;

namespace ferrin_test {

namespace {

thread_local bool counting = false;
thread_local std::size_t allocations = 0;

bool inExecutable(const void* address) {
    const char* code = static_cast<const char*>(address);
    return code >= &__executable_start && code < &etext;
}

// Library code can reach this program's operator new through template code the program also holds
// (a validation layer building a message with std::string, say): an allocation is the program's own
// only when its nearest callers are all in the program.
void count() {
    if (!counting) return;
    counting = false; // the stack walk must not count itself
    void* frames[8];
    const int depth = backtrace(frames, 8);
    bool own = true;
    for (int i = 0; i < depth; ++i) own = own && inExecutable(frames[i]);
    if (own) ++allocations;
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
