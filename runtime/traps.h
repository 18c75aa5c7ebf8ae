// The traps translated code calls when it meets a case it cannot handle: a switch whose jump table has
// no entry for the value, and a break instruction. Both print one line on standard output and end the
// process with status 1 (host table entries 103 and 104).
#pragma once

#include <cstdint>

namespace vexil {

[[noreturn]] void switch_error(const char* function_name, std::uint32_t guest_address,
                               std::uint32_t jump_table_address);
[[noreturn]] void do_break(std::uint32_t guest_address);

} // namespace vexil
