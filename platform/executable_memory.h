// Memory for machine code generated at run time. One block is mapped twice over an anonymous memory
// file: a read-write view through which the code is written and later patched, and a read-execute view
// from which it runs. No page is ever writable and executable in the same mapping.
#pragma once

#include <cstddef>

namespace zanth::platform {

class ExecutableMemory {
public:
    // An empty block: no mapping.
    ExecutableMemory() = default;
    ExecutableMemory(ExecutableMemory&& other) noexcept;
    ExecutableMemory& operator=(ExecutableMemory&& other) noexcept;
    ExecutableMemory(const ExecutableMemory&) = delete;
    ExecutableMemory& operator=(const ExecutableMemory&) = delete;
    // Unmaps both views.
    ~ExecutableMemory();

    // A zero-filled block of at least `size` bytes (whole pages, at least one); empty when the system
    // gives no memory file or mapping.
    static ExecutableMemory allocate(std::size_t size);

    explicit operator bool() const { return executable_ != nullptr; }
    std::byte* writable() const { return writable_; }
    const std::byte* executable() const { return executable_; }
    std::size_t size() const { return size_; }
    // The executable view's address minus the writable view's.
    std::ptrdiff_t executable_offset() const { return executable_ - writable_; }

private:
    void release();

    std::byte* writable_ = nullptr;
    const std::byte* executable_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace zanth::platform
