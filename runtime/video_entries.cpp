/*
 * Adapts the video calls of translated code to the video state and event functions, unpacking
 * arguments from the context and storing results in it. The setters edit the next video state, so
 * their effect shows once the video thread has latched it at a retrace. Entries in the unnamed
 * namespace are bound into the host table during static initialization.
 */
#include "runtime/video_entries.h"

#include "runtime/event_threads.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"
#include "runtime/video_state.h"

#include <thread>

namespace vexil {

void get_next_framebuffer_entry(std::uint8_t*, vexil_context* ctx) {
    set_return(ctx, static_cast<std::int32_t>(drovik::vi::next_frame_buffer()));
}

void set_y_scale_off_entry(std::uint8_t* rdram, vexil_context* ctx) {
    drovik::vi::set_y_scale_off(get_arg0_byte(rdram, ctx) != 0);
}

// Samples the counter and spins until it differs. The test is for inequality because the video
// thread derives the counter from elapsed time, so a late wake-up may move it from 7 straight to
// 9.
void wait_for_retrace_entry(std::uint8_t*, vexil_context*) {
    const std::uint64_t retrace = drovik::events::retrace_counter();
    while (drovik::events::retrace_counter() == retrace) {
        std::this_thread::yield();
    }
}

namespace {

void sp_task_start_go(std::uint8_t* rdram, vexil_context* ctx) {
    drovik::events::submit_sp_task(rdram, get_arg0(rdram, ctx));
}

void vi_black(std::uint8_t* rdram, vexil_context* ctx) {
    drovik::vi::set_black(get_arg0_byte(rdram, ctx) != 0);
}

void vi_get_current_framebuffer(std::uint8_t*, vexil_context* ctx) {
    set_return(ctx, static_cast<std::int32_t>(drovik::vi::current_frame_buffer()));
}

void vi_set_event(std::uint8_t* rdram, vexil_context* ctx) {
    drovik::events::set_vi_event(get_arg0(rdram, ctx), get_arg1(rdram, ctx), get_arg2(rdram, ctx));
}

// Passes rdram along because the video state keeps a host pointer into guest memory, not a copy of
// the mode record.
void vi_set_mode(std::uint8_t* rdram, vexil_context* ctx) {
    drovik::vi::set_mode(rdram, get_arg0(rdram, ctx));
}

void vi_set_special_features(std::uint8_t* rdram, vexil_context* ctx) {
    drovik::vi::set_special_features(get_arg0(rdram, ctx));
}

// Changes the next state alone, so vi_get_current_framebuffer gives the old address until a
// retrace presents the new one.
void vi_swap_buffer(std::uint8_t* rdram, vexil_context* ctx) {
    drovik::vi::set_frame_buffer(get_arg0(rdram, ctx));
}

const bool video_entries_bound =
    bind_host_function(&vexil_host_table::osSpTaskStartGo_vexil, &sp_task_start_go) &&
    bind_host_function(&vexil_host_table::osViBlack_vexil, &vi_black) &&
    bind_host_function(&vexil_host_table::osViGetCurrentFramebuffer_vexil, &vi_get_current_framebuffer) &&
    bind_host_function(&vexil_host_table::osViSetEvent_vexil, &vi_set_event) &&
    bind_host_function(&vexil_host_table::osViSetMode_vexil, &vi_set_mode) &&
    bind_host_function(&vexil_host_table::osViSetSpecialFeatures_vexil, &vi_set_special_features) &&
    bind_host_function(&vexil_host_table::osViSwapBuffer_vexil, &vi_swap_buffer);

} // namespace
} // namespace vexil
