// Host table entries of the game's audio interface (osAi*).

#include "runtime/audio_bridge.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"

namespace vexil {

namespace {

void osAiGetLength_vexil(std::uint8_t*, vexil_context* ctx) {
    set_return_zero_extended(ctx, drovik::audio::get_remaining());
}

// The game gets back the rate it asked for, whatever the host makes of it.
void osAiSetFrequency_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t rate = get_arg0(rdram, ctx);
    set_return_zero_extended(ctx, rate);
    drovik::audio::set_frequency(rate);
}

void osAiSetNextBuffer_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    drovik::audio::queue_buffer(rdram, get_arg0(rdram, ctx), get_arg1(rdram, ctx));
    set_return(ctx, 0);
}

const bool audio_entries_bound =
    bind_host_function(&vexil_host_table::osAiGetLength_vexil, &osAiGetLength_vexil) &&
    bind_host_function(&vexil_host_table::osAiSetFrequency_vexil, &osAiSetFrequency_vexil) &&
    bind_host_function(&vexil_host_table::osAiSetNextBuffer_vexil, &osAiSetNextBuffer_vexil);

} // namespace

} // namespace vexil
