/*
 * Keeps one list of callbacks per event number and runs that list when the event is triggered. The
 * table has to be sized before callbacks are added, and sorted after the last one, because adding
 * appends at the end of a list.
 */
#include "mods/mod_events.h"

#include "mods/mod_callbacks.h"
#include "mods/mod_tables_guard.h"
#include "runtime/error_handling.h"

#include <cstdio>
#include <vector>

namespace vexil::mods {

namespace {

std::vector<std::vector<ModCallback>> event_callbacks;

} // namespace

void resize_events(std::size_t count) {
    assert_no_guest_threads();
    event_callbacks.resize(count);
}

void add_event_callback(std::size_t event, std::uint64_t mod_index, FunctionRef function) {
    assert_no_guest_threads();
    // With three events, number 3 is already past the end, so its callback is dropped without a
    // message, as is a null function.
    if (event < event_callbacks.size() && function.function != nullptr) {
        event_callbacks[event].push_back({mod_index, function});
    }
}

void sort_event_callbacks(const ModManager& manager) {
    assert_no_guest_threads();
    for (std::vector<ModCallback>& callbacks : event_callbacks) sort_by_load_order(callbacks, manager, false);
}

void clear_event_callbacks() {
    assert_no_guest_threads();
    event_callbacks.clear();
}

std::size_t event_count() {
    return event_callbacks.size();
}

void vexil_trigger_event(std::uint8_t* rdram, vexil_context* ctx, std::uint32_t event) {
    if (event >= event_callbacks.size()) {
        std::printf("Event %u triggered, but only %zu events have been registered!\n", event,
                    event_callbacks.size());
        std::fflush(stdout);
        drovik::error_handling::message_box(
            "Encountered an error with loaded mods: event index out of bounds");
        drovik::error_handling::exit_with_status("libvexil/src/mod_events", __LINE__, "vexil_trigger_event",
                                                 1);
    }
    // Copied before any callback can change the registers. Being local, the copy stays intact when
    // a callback triggers another event.
    const vexil_context saved = *ctx;
    run_from(event_callbacks[event], rdram, ctx, saved);
}

} // namespace vexil::mods
