/*
 * Answers console-library calls with fixed results from one table. The template stub is
 * instantiated per table position; thirteen instances are bound to the host table while static
 * objects are initialised, and the last is reached through os_cont_get_init_data.
 */
#include "runtime/stubs.h"

#include "runtime/host_args.h"
#include "runtime/host_table.h"

#include <atomic>
#include <cstdio>

namespace vexil::stubs {

namespace {

struct Stub {
    const char* name;
    std::int32_t result;
    // Atomic because guest threads run on different host threads and may call the same stub at
    // once.
    std::atomic<std::uint32_t> calls;
};

// The position here is the template index used in the bindings below, so inserting or reordering
// entries without changing those would give calls another entry's name and result.
Stub stub_list[] = {
    {"__osCheckPackId", 1, {}},   {"__osContAddressCrc", 0, {}},      {"__osContRamRead", 1, {}},
    {"__osContRamWrite", 1, {}},  {"__osEnqueueThread", 0, {}},       {"__osPfsRWInode", 1, {}},
    {"__osPfsSelectBank", 1, {}}, {"__osPiCreateAccessQueue", 0, {}}, {"__osPopThread", 0, {}},
    {"__osRepairPackId", 1, {}},  {"__osSiCreateAccessQueue", 0, {}}, {"__osTimerInterrupt", 0, {}},
    {"__osViSwapContext", 0, {}}, {"__osContGetInitData", 0, {}},
};

// Named after the console library's routines so the lines read like the game's own calls.
template <std::size_t Index> void stub(std::uint8_t*, vexil_context* ctx) {
    Stub& entry = stub_list[Index];
    // fetch_add gives the count before this call, so 0, 1 and 2 print and the fourth call is
    // silent. Relaxed order is enough, as no other data depends on the counter.
    if (entry.calls.fetch_add(1, std::memory_order_relaxed) < 3) {
        std::fprintf(stderr, "[zanth] stub %s called\n", entry.name);
        std::fflush(stderr);
    }
    set_return(ctx, entry.result);
}

// Initialising this constant does the binding. The chain stops at the first bind that returns
// false, leaving the later ones undone.
const bool stubs_bound = bind_host_function(&vexil_host_table::__osCheckPackId_vexil, &stub<0>) &&
                         bind_host_function(&vexil_host_table::__osContAddressCrc_vexil, &stub<1>) &&
                         bind_host_function(&vexil_host_table::__osContRamRead_vexil, &stub<2>) &&
                         bind_host_function(&vexil_host_table::__osContRamWrite_vexil, &stub<3>) &&
                         bind_host_function(&vexil_host_table::__osEnqueueThread_vexil, &stub<4>) &&
                         bind_host_function(&vexil_host_table::__osPfsRWInode_vexil, &stub<5>) &&
                         bind_host_function(&vexil_host_table::__osPfsSelectBank_vexil, &stub<6>) &&
                         bind_host_function(&vexil_host_table::__osPiCreateAccessQueue_vexil, &stub<7>) &&
                         bind_host_function(&vexil_host_table::__osPopThread_vexil, &stub<8>) &&
                         bind_host_function(&vexil_host_table::__osRepairPackId_vexil, &stub<9>) &&
                         bind_host_function(&vexil_host_table::__osSiCreateAccessQueue_vexil, &stub<10>) &&
                         bind_host_function(&vexil_host_table::__osTimerInterrupt_vexil, &stub<11>) &&
                         bind_host_function(&vexil_host_table::__osViSwapContext_vexil, &stub<12>);

} // namespace

void os_cont_get_init_data(std::uint8_t* rdram, vexil_context* ctx) {
    stub<13>(rdram, ctx);
}

} // namespace vexil::stubs
