/*
 * Adapts the count register and timer calls of translated code to drovik::timer, unpacking guest
 * arguments from the context and storing results back into it. Some entries are reached by name
 * through the header, while those in the unnamed namespace are reached through the host table,
 * which is filled during static initialization.
 */
#include "runtime/timer_entries.h"

#include "runtime/count_register.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"
#include "runtime/timers.h"

namespace vexil {

void set_time_entry(std::uint8_t*, vexil_context* ctx) {
    drovik::timer::set_time(get_arg_pair01(ctx));
}

void write_count_entry(std::uint8_t*, vexil_context*) {}

void stop_timer_entry(std::uint8_t* rdram, vexil_context* ctx) {
    set_return(ctx, drovik::timer::stop_timer(get_arg0(rdram, ctx)));
}

namespace {

// Keeps just the low 32 bits: a count of 0x1'8000'0000 returns as 0x8000'0000, without sign
// extension.
void get_count(std::uint8_t*, vexil_context* ctx) {
    set_return_zero_extended(ctx, static_cast<std::uint32_t>(drovik::timer::get_count()));
}

void get_time(std::uint8_t*, vexil_context* ctx) {
    set_return_u64(ctx, drovik::timer::get_time());
}

// The 64-bit countdown occupies argument words 2 and 3, so word 1 is skipped and the rest comes
// from stack words 4 to 7.
void set_timer(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint64_t interval = join_pair(get_stack_arg(rdram, ctx, 4), get_stack_arg(rdram, ctx, 5));
    set_return(ctx, drovik::timer::set_timer(rdram, get_arg0(rdram, ctx), get_arg_pair23(ctx), interval,
                                             get_stack_arg(rdram, ctx, 6), get_stack_arg(rdram, ctx, 7)));
}

const bool timer_entries_bound = bind_host_function(&vexil_host_table::osGetCount_vexil, &get_count) &&
                                 bind_host_function(&vexil_host_table::osGetTime_vexil, &get_time) &&
                                 bind_host_function(&vexil_host_table::osSetTimer_vexil, &set_timer);

} // namespace
} // namespace vexil
