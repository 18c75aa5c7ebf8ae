/*
 * Reports a fatal trap of translated code on standard output, then leaves through trap_exit, whose
 * flush gets the line out. Both functions are put into the host table during static
 * initialization; the second bind runs only if the first returns true.
 */
#include "runtime/traps.h"

#include "runtime/host_table.h"
#include "runtime/trap_exit.h"

#include <cstdio>

namespace vexil {

void switch_error(const char* function_name, std::uint32_t guest_address, std::uint32_t jump_table_address) {
    std::printf("Switch-case out of bounds in %s at 0x%08X for jump table at 0x%08X\n", function_name,
                guest_address, jump_table_address);
    trap_exit();
}

void do_break(std::uint32_t guest_address) {
    std::printf("Encountered break at original vram 0x%08X\n", guest_address);
    trap_exit();
}

namespace {
const bool traps_bound = bind_host_function(&vexil_host_table::switch_error, &switch_error) &&
                         bind_host_function(&vexil_host_table::do_break, &do_break);
} // namespace

} // namespace vexil
