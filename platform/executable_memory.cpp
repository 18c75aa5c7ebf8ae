/*
 * Maps one memory file twice as shared memory, so that a byte stored through the writable view
 * appears at the same offset in the executable one. allocate gives out both views or an empty
 * block. A move empties its source, so one object at a time owns the pair and unmaps it.
 */
#include "platform/executable_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace zanth::platform {

ExecutableMemory::ExecutableMemory(ExecutableMemory&& other) noexcept
    : writable_(std::exchange(other.writable_, nullptr)),
      executable_(std::exchange(other.executable_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ExecutableMemory& ExecutableMemory::operator=(ExecutableMemory&& other) noexcept {
    if (this != &other) {
        // The block held so far is unmapped before its addresses are overwritten. Without the
        // self-move test this would unmap the very block being moved.
        release();
        writable_ = std::exchange(other.writable_, nullptr);
        executable_ = std::exchange(other.executable_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

ExecutableMemory::~ExecutableMemory() {
    release();
}

void ExecutableMemory::release() {
    if (executable_ != nullptr) munmap(const_cast<std::byte*>(executable_), size_);
    if (writable_ != nullptr) munmap(writable_, size_);
    writable_ = nullptr;
    executable_ = nullptr;
    size_ = 0;
}

ExecutableMemory ExecutableMemory::allocate(std::size_t size) {
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t page_size = page > 0 ? static_cast<std::size_t>(page) : 4096;
    if (size > SIZE_MAX - page_size) return {};
    // With 4096-byte pages, 1 gives 4096 and 4097 gives 8192. Zero gets a page because mmap
    // refuses an empty length.
    const std::size_t rounded = size == 0 ? page_size : (size + page_size - 1) / page_size * page_size;

    const int fd = memfd_create("zanth-code", MFD_CLOEXEC);
    if (fd < 0) return {};
    ExecutableMemory block;
    if (ftruncate(fd, static_cast<off_t>(rounded)) == 0) {
        void* writable = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        void* executable = writable == MAP_FAILED
                               ? MAP_FAILED
                               : mmap(nullptr, rounded, PROT_READ | PROT_EXEC, MAP_SHARED, fd, 0);
        // The executable address is also MAP_FAILED when the first mapping failed, so this test
        // covers both.
        if (executable != MAP_FAILED) {
            block.writable_ = static_cast<std::byte*>(writable);
            block.executable_ = static_cast<const std::byte*>(executable);
            block.size_ = rounded;
        } else if (writable != MAP_FAILED) {
            munmap(writable, rounded);
        }
    }
    // The mappings keep the memory file alive; its descriptor is not needed any more.
    close(fd);
    return block;
}

} // namespace zanth::platform
