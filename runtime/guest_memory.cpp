#include "runtime/guest_memory.h"

#include "platform/virtual_memory.h"

namespace vexil {

std::uint8_t* reserve_guest_memory() {
    void* base = zanth::platform::reserve_address_space(guest_reservation_size + guest_guard_size);
    if (base == nullptr) return nullptr;
    if (!zanth::platform::make_read_write(base, guest_writable_size)) {
        zanth::platform::release_address_space(base, guest_reservation_size + guest_guard_size);
        return nullptr;
    }
    return static_cast<std::uint8_t*>(base);
}

bool release_guest_memory(std::uint8_t* rdram) {
    return zanth::platform::release_address_space(rdram, guest_reservation_size + guest_guard_size);
}

} // namespace vexil
