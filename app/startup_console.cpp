/*
 * Connects the control console to guest memory and to the renderer, then starts it, or does
 * nothing without the control option.
 */
#include "app/startup_console.h"

#include "app/run_state.h"
#include "diag/ctl.h"
#include "diag/ctl_reply.h"
#include "gfx/console_link.h"
#include "gfx/dd_console.h"
#include "host/launch_options.h"

namespace zanth::startup {

namespace {

std::uint8_t* booted_rdram() {
    return rdram.load();
}

} // namespace

void start_console_when_asked() {
    if (!launch_options().control) return;
    // Passes the function, not its result: rdram is still null this early, and each call reads the
    // current value.
    ctl::set_rdram_source(&booted_rdram);
    drawdist::set_memory_source(&booted_rdram);
    gfx::ConsoleLink link;
    link.take_shot_request = &ctl::take_shot_request;
    link.reply_shot = &ctl::reply_shot;
    link.complete_wait = &ctl::complete_wait;
    link.reply = &ctl::reply_string;
    link.edges_countdown = &ctl::edges_countdown;
    link.edges_folder = &ctl::edges_folder;
    gfx::set_console_link(link);
    // Comes last so that the console finds its connections in place.
    ctl::start();
}

} // namespace zanth::startup
