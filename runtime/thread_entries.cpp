// Host table entries of the guest thread operations.
#include "runtime/guest_threads.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"

namespace vexil {

namespace {

// The first four arguments come from get_arg0 to get_arg3, the fifth and sixth from the stack
// under their zero-based numbers 4 and 5. The second and the sixth are signed, so a guest word of
// 0xFFFFFFFF arrives as -1.
void create_thread(std::uint8_t* rdram, vexil_context* ctx) {
    drovik::threads::create(rdram, get_arg0(rdram, ctx), static_cast<std::int32_t>(get_arg1(rdram, ctx)),
                            get_arg2(rdram, ctx), get_arg3(rdram, ctx), get_stack_arg(rdram, ctx, 4),
                            static_cast<std::int32_t>(get_stack_arg(rdram, ctx, 5)));
}

void start_thread(std::uint8_t* rdram, vexil_context* ctx) {
    drovik::threads::start(rdram, get_arg0(rdram, ctx));
}

void destroy_thread(std::uint8_t* rdram, vexil_context* ctx) {
    drovik::threads::destroy(rdram, get_arg0(rdram, ctx));
}

// Only the caller can be stopped; stopping another thread does nothing.
void stop_thread(std::uint8_t* rdram, vexil_context* ctx) {
    // Zero stands for the caller, so it and the caller's own address both lead to yield_self.
    const std::uint32_t t = get_arg0(rdram, ctx);
    if (t == 0 || t == drovik::threads::current_thread()) {
        drovik::threads::yield_self(rdram);
    }
}

void set_thread_priority(std::uint8_t* rdram, vexil_context* ctx) {
    // The cast keeps negative priorities negative instead of turning them into huge values.
    drovik::threads::set_priority(rdram, get_arg0(rdram, ctx),
                                  static_cast<std::int32_t>(get_arg1(rdram, ctx)));
}

void get_thread_priority(std::uint8_t* rdram, vexil_context* ctx) {
    // The result reaches the guest through its context, since host table functions return nothing
    // themselves.
    set_return(ctx, drovik::threads::get_priority(rdram, get_arg0(rdram, ctx)));
}

void get_thread_id(std::uint8_t* rdram, vexil_context* ctx) {
    set_return(ctx, drovik::threads::get_id(rdram, get_arg0(rdram, ctx)));
}

// Initialising this constant binds the functions above. A new entry needs a line here as well, and
// a bind that returns false keeps the ones after it from running.
const bool thread_entries_bound =
    bind_host_function(&vexil_host_table::osCreateThread_vexil, &create_thread) &&
    bind_host_function(&vexil_host_table::osStartThread_vexil, &start_thread) &&
    bind_host_function(&vexil_host_table::osDestroyThread_vexil, &destroy_thread) &&
    bind_host_function(&vexil_host_table::osStopThread_vexil, &stop_thread) &&
    bind_host_function(&vexil_host_table::osSetThreadPri_vexil, &set_thread_priority) &&
    bind_host_function(&vexil_host_table::osGetThreadPri_vexil, &get_thread_priority) &&
    bind_host_function(&vexil_host_table::osGetThreadId_vexil, &get_thread_id);

} // namespace
} // namespace vexil
