#include "runtime/guest_memory.h"

#include "platform/virtual_memory.h"

namespace vexil {

namespace {

constexpr std::uint64_t reserved_size = guest_guard_size + guest_reservation_size + guest_guard_size;

} // namespace

std::uint8_t* reserve_guest_memory() {
    void* base = zanth::platform::reserve_address_space(reserved_size);
    if (base == nullptr) return nullptr;
    std::uint8_t* rdram = static_cast<std::uint8_t*>(base) + guest_guard_size;
    if (!zanth::platform::make_read_write(rdram, guest_writable_size)) {
        zanth::platform::release_address_space(base, reserved_size);
        return nullptr;
    }
    return rdram;
}

bool release_guest_memory(std::uint8_t* rdram) {
    return zanth::platform::release_address_space(rdram - guest_guard_size, reserved_size);
}

} // namespace vexil
