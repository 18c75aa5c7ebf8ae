// The game's own PI event registration and raw PI DMA. The game waits for the PI event message after
// each raw DMA, so the host posts it once the bytes are in place.
#include "host/launch_options.h"
#include "host/stats.h"
#include "runtime/boot_rom.h"
#include "runtime/events.h"
#include "runtime/external_messages.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"
#include "runtime/timed_section.h"

#include <cstdio>
#include <mutex>

namespace {

// The console's event number for the parallel interface.
constexpr std::uint32_t pi_event = 8;

// Guards pi_registration, so that a raw DMA reads the queue and message of one registration and
// never a mix of two.
std::mutex pi_event_mutex;
// A queue of 0 stands for no registration. A later registration replaces the earlier one.
drovik::events::EventMessage pi_registration;

// a0 = event number, a1 = queue, a2 = message. Only the PI event is kept here, for
// zanth_pi_raw_start_dma to post; other events go on to the runtime's own registration.
void zanth_set_event_mesg(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t event = vexil::get_arg0(rdram, ctx);
    const std::uint32_t queue = vexil::get_arg1(rdram, ctx);
    const std::uint32_t message = vexil::get_arg2(rdram, ctx);
    if (event != pi_event) {
        drovik::events::set_event_message(event, queue, message);
        return;
    }
    {
        std::lock_guard lock(pi_event_mutex);
        pi_registration = {queue, message};
    }
    if (zanth::launch_options().verbose) {
        std::printf("[zanth] osSetEventMesg(OS_EVENT_PI, mq=0x%08X, msg=0x%X)\n", queue, message);
        std::fflush(stdout);
    }
}

// a0 = direction, a1 = cartridge address, a2 = guest address, a3 = length. The cartridge address
// is turned into a physical one before it is logged or read.
void zanth_pi_raw_start_dma(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t direction = vexil::get_arg0(rdram, ctx);
    const std::uint32_t physical = zanth::boot::cartridge_physical(rdram, vexil::get_arg1(rdram, ctx));
    const std::uint32_t destination = vexil::get_arg2(rdram, ctx);
    const std::uint32_t length = vexil::get_arg3(rdram, ctx);
    zanth::Stats& stats = zanth::stats();
    // Relaxed order is enough for running totals that no other data depends on. They count each
    // call, refused writes included.
    stats.raw_dma.fetch_add(1, std::memory_order_relaxed);
    stats.raw_dma_bytes.fetch_add(length, std::memory_order_relaxed);
    if (zanth::launch_options().verbose) {
        std::printf("[zanth] osPiRawStartDma dir %u rom 0x%08X -> 0x%08X size 0x%X\n", direction, physical,
                    destination, length);
        std::fflush(stdout);
    }
    // A write copies nothing but still goes on to the message below, so a game that waits for the
    // PI event is not left hanging.
    if (direction != 0) {
        std::fprintf(stderr, "[zanth] osPiRawStartDma write (dir %u) to 0x%08X unsupported\n", direction,
                     physical);
        std::fflush(stderr);
    } else {
        // Lives until the end of this block, so the timed span covers the ROM read but not the
        // posting of the message.
        const zanth::TimedSection timed("dma", &stats.dma_ns, nullptr);
        zanth::boot::rom_read(rdram, vexil::sign_extend(destination), physical, length);
    }
    // The registration is copied under the lock and posted after its release, so the message
    // queue's code never runs while pi_event_mutex is held.
    drovik::events::EventMessage registration;
    {
        std::lock_guard lock(pi_event_mutex);
        registration = pi_registration;
    }
    // Without a registered queue there is nowhere to post: the bytes are in place, but the game is
    // told nothing and v0 is still 0.
    if (registration.queue != 0) {
        drovik::enqueue_external_message(registration.queue, registration.message, false,
                                         drovik::MessageKind::PI);
    } else {
        std::fprintf(stderr, "[zanth] osPiRawStartDma with no OS_EVENT_PI queue registered\n");
        std::fflush(stderr);
    }
    vexil::set_return(ctx, 0);
}

const bool bound_event =
    vexil::bind_host_function(&vexil_host_table::zanth_set_event_mesg, &zanth_set_event_mesg);
const bool bound_dma =
    vexil::bind_host_function(&vexil_host_table::zanth_pi_raw_start_dma, &zanth_pi_raw_start_dma);

} // namespace
