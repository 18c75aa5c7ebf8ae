/*
 * Publishes the guest memory, hands control to the loaded library's boot entry and writes the TV
 * type word into guest memory. The library has to be accepted by `load_game_library` first,
 * because the boot callback asks `game_library()` for its descriptor when it runs. `entry_state`
 * becomes 1 just before the guest code starts and 2 once it returns; without a boot entry it is
 * left untouched.
 */
#include "host/app/boot_entry.h"

#include "host/app/game_library.h"
#include "host/app/run_state.h"
#include "host/launch_options.h"
#include "runtime/game_start.h"
#include "runtime/guest_memory.h"

#include <cstdio>

namespace zanth {

namespace {
constexpr std::uint32_t ntsc = 1;
} // namespace

void run_boot_entry(std::uint8_t* memory, vexil_context* ctx) {
    // Stored ahead of the library check, so that code reading `rdram` finds the memory even when
    // nothing boots.
    rdram.store(memory);
    const startup::LibraryDescriptor* library = startup::game_library();
    if (library == nullptr || library->boot_entry == nullptr) {
        std::fprintf(stderr, "[zanth] no game library with a boot entry is loaded: nothing boots\n");
        std::fflush(stderr);
        return;
    }
    const bool verbose = launch_options().verbose;
    if (verbose) {
        std::printf("[zanth] entrypoint (%s, code class %s): main sections registered at 0x%08X; running "
                    "Boot_Entry\n",
                    "game library", library->code_class != nullptr ? library->code_class : "(none)",
                    startup::boot_entry_address);
    }
    std::fflush(stdout);
    entry_state.store(1);
    library->boot_entry(memory, ctx);
    entry_state.store(2);
    if (verbose) std::printf("[zanth] boot thread returned from Boot_Entry (game threads keep running)\n");
    std::fflush(stdout);
}

std::uint32_t run_tv_type() {
    const std::int32_t forced = launch_options().tv_type;
    // A negative `tv_type` means nothing was forced. Zero counts as a forced type and is passed on
    // as 0.
    return forced >= 0 ? static_cast<std::uint32_t>(forced) : ntsc;
}

void set_tv_type(std::uint8_t* memory, vexil_context*) {
    const std::uint32_t tv = run_tv_type();
    vexil::guest::write_u32(memory, vexil::tv_type_address, tv);
    if (launch_options().verbose) std::printf("[zanth] osTvType = %d\n", static_cast<int>(tv));
}

} // namespace zanth
