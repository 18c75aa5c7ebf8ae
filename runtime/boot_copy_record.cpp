/*
 * Keeps one copy record behind a mutex, so a reader gets all three fields from the same copy.
 */
#include "runtime/boot_copy_record.h"

#include <mutex>

namespace zanth::boot {

namespace {
std::mutex copy_mutex;
BootCopy last{};
} // namespace

void record_boot_copy(const BootCopy& copy) {
    std::lock_guard lock(copy_mutex);
    last = copy;
}

BootCopy last_boot_copy() {
    std::lock_guard lock(copy_mutex);
    return last;
}

} // namespace zanth::boot
