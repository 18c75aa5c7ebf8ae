// The host function table as the host builds it: every entry starts out as a guard that ends the
// process naming the entry, and each area of the runtime binds its own entries from its own file.
//
// Binding happens during static initialisation, e.g. at namespace scope in the area's file:
//     const bool message_entries_bound =
//         vexil::bind_host_function(&vexil_host_table::osSendMesg_vexil, &osSendMesg_vexil);
// (named after the file: a library compiles several files as one unit, where names must differ)
// The runtime library is linked whole (runtime/whole_archive.cmake), so such a file needs no other reference
// to take part.
#pragma once

#include "vexil/host_table.h"

#include <cstddef>

namespace vexil {

inline constexpr std::size_t host_function_count = VEXIL_HOST_FUNCTION_COUNT;

// The table handed to the game library. Complete once static initialisation is over.
const vexil_host_table& host_function_table();

// Name of the entry at `index` (below host_function_count).
const char* host_function_name(std::size_t index);

// Whether an area has bound the entry at `index`.
bool host_function_bound(std::size_t index);

namespace detail {
vexil_host_table& mutable_host_function_table();
// Records that an entry gets bound; a second binding of one entry ends the process.
void claim_host_function(std::size_t index);
} // namespace detail

template <typename Function> bool bind_host_function(Function vexil_host_table::*entry, Function function) {
    vexil_host_table& table = detail::mutable_host_function_table();
    const auto* base = reinterpret_cast<const char*>(&table);
    const auto* slot = reinterpret_cast<const char*>(&(table.*entry));
    detail::claim_host_function(static_cast<std::size_t>(slot - base) / sizeof(void (*)()));
    table.*entry = function;
    return true;
}

} // namespace vexil
