// The game's osAiGetStatus, answered from the host's audio output.

#include "host/launch_options.h"
#include "host/stats.h"
#include "runtime/audio_output.h"
#include "runtime/audio_status.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"

#include <cstdint>

namespace {

// The status register's FIFO-full bit, as the game reads it.
constexpr std::int32_t ai_status_fifo_full = static_cast<std::int32_t>(0x8000'0000u);

void zanth_ai_get_status(std::uint8_t*, vexil_context* ctx) {
    if (zanth::audio::fifo_full(zanth::audio::frames_remaining(), zanth::launch_options().audio_fifo)) {
        zanth::stats().fifo_full.fetch_add(1, std::memory_order_relaxed);
        vexil::set_return(ctx, ai_status_fifo_full);
    } else {
        vexil::set_return(ctx, 0);
    }
}

const bool audio_status_entry_bound =
    vexil::bind_host_function(&vexil_host_table::zanth_ai_get_status, &zanth_ai_get_status);

} // namespace
