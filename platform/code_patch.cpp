#include "platform/code_patch.h"

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace zanth::platform {

bool overwrite_code(void* address, const void* bytes, std::size_t count) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t first = start & ~(page - 1);
    const std::uintptr_t end = (start + count + page - 1) & ~(page - 1);
    void* pages = reinterpret_cast<void*>(first);
    // Execute stays on during the write: other threads may run code elsewhere on the same pages.
    if (mprotect(pages, end - first, PROT_READ | PROT_WRITE | PROT_EXEC) != 0) return false;
    std::memcpy(address, bytes, count);
    __builtin___clear_cache(static_cast<char*>(address), static_cast<char*>(address) + count);
    return mprotect(pages, end - first, PROT_READ | PROT_EXEC) == 0;
}

} // namespace zanth::platform
