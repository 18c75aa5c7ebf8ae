// Address-space reservations: large regions that cost nothing until parts of them are opened for use.
#pragma once

#include <cstddef>

namespace zanth::platform {

// Reserves `size` bytes of address space with no access and no backing commitment. Null on failure.
void* reserve_address_space(std::size_t size);

// Makes `size` bytes at `address` (inside a reservation, page aligned) readable and writable.
bool make_read_write(void* address, std::size_t size);

// Gives a whole reservation back.
bool release_address_space(void* address, std::size_t size);

} // namespace zanth::platform
