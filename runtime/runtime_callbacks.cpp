/*
 * Keeps one copy of each host callback table and gives it out by const reference. The combined
 * set_callbacks passes each table to its own area's setter. Nothing here locks: a setter is a
 * plain struct assignment, so it has to finish before a thread that calls a getter is started.
 */
#include "runtime/runtime_callbacks.h"

namespace drovik {

namespace {
// Written once on the main thread before any runtime thread exists, then only read.
rsp::callbacks_t rsp_table{};
// The empty braces leave every pointer null until the setter runs.
renderer::callbacks_t renderer_table{};
audio::callbacks_t audio_table{};
input::callbacks_t input_table{};
events::callbacks_t events_table{};
threads::callbacks_t threads_table{};
} // namespace

void rsp::set_callbacks(const callbacks_t& callbacks) {
    rsp_table = callbacks;
}
// The reference is to the stored table itself, so a later set_callbacks shows through references
// that callers already hold.
const rsp::callbacks_t& rsp::callbacks() {
    return rsp_table;
}
void renderer::set_callbacks(const callbacks_t& callbacks) {
    renderer_table = callbacks;
}
const renderer::callbacks_t& renderer::callbacks() {
    return renderer_table;
}
void audio::set_callbacks(const callbacks_t& callbacks) {
    audio_table = callbacks;
}
const audio::callbacks_t& audio::callbacks() {
    return audio_table;
}
void input::set_callbacks(const callbacks_t& callbacks) {
    input_table = callbacks;
}
const input::callbacks_t& input::callbacks() {
    return input_table;
}
void events::set_callbacks(const callbacks_t& callbacks) {
    events_table = callbacks;
}
const events::callbacks_t& events::callbacks() {
    return events_table;
}
void threads::set_callbacks(const callbacks_t& callbacks) {
    threads_table = callbacks;
}
const threads::callbacks_t& threads::callbacks() {
    return threads_table;
}

// The graphics table has no parameter name because nothing here stores it: vexil::start calls
// those functions straight from the start record.
void set_callbacks(const rsp::callbacks_t& rsp_callbacks, const renderer::callbacks_t& renderer_callbacks,
                   const audio::callbacks_t& audio_callbacks, const input::callbacks_t& input_callbacks,
                   const gfx::callbacks_t&, const events::callbacks_t& events_callbacks,
                   const error_handling::callbacks_t& error_handling_callbacks,
                   const threads::callbacks_t& threads_callbacks) {
    rsp::set_callbacks(rsp_callbacks);
    renderer::set_callbacks(renderer_callbacks);
    audio::set_callbacks(audio_callbacks);
    input::set_callbacks(input_callbacks);
    events::set_callbacks(events_callbacks);
    error_handling::set_callbacks(error_handling_callbacks);
    threads::set_callbacks(threads_callbacks);
}

} // namespace drovik
