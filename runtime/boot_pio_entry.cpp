// The game's boot PIO loop ("Boot_PioCopy"), which copies the packed chunks of its main code image
// from the cartridge word by word.
#include "host/launch_options.h"
#include "host/stats.h"
#include "runtime/boot_copy_record.h"
#include "runtime/boot_rom.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"

#include <cstdio>

namespace {

bool zanth_boot_pio_copy(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t physical = zanth::boot::cartridge_physical(rdram, vexil::get_arg0(rdram, ctx));
    const std::uint32_t destination = vexil::get_arg1(rdram, ctx);
    // Whole words only, as the console's loop copies them.
    const std::uint32_t length = vexil::get_arg2(rdram, ctx) & ~3u;
    zanth::stats().pio.fetch_add(1, std::memory_order_relaxed);
    zanth::boot::record_boot_copy({destination, length, physical});
    if (zanth::launch_options().verbose) {
        std::printf("[zanth] Boot_PioCopy rom 0x%08X -> 0x%08X (0x%X bytes)\n", physical, destination,
                    length);
        std::fflush(stdout);
    }
    return zanth::boot::rom_read(rdram, vexil::sign_extend(destination), physical, length);
}

const bool boot_pio_entry_bound =
    vexil::bind_host_function(&vexil_host_table::zanth_boot_pio_copy, &zanth_boot_pio_copy);

} // namespace
