/*
 * Builds the table of runtime functions handed to a mod's code. Only the event index comes from
 * the caller; the function entries are fixed.
 */
#include "mods/runtime_code_callbacks.h"

#include "mods/mod_events.h"
#include "runtime/function_lookup.h"
#include "runtime/overlays.h"
#include "runtime/status_register.h"
#include "runtime/traps.h"

namespace vexil::mods {

CodeHandleCallbacks runtime_code_callbacks(std::uint32_t base_event_index) {
    CodeHandleCallbacks callbacks;
    callbacks.base_event_index = base_event_index;
    callbacks.trigger_event = &vexil_trigger_event;
    callbacks.get_function = &vexil::get_function;
    callbacks.cop0_status_write = &vexil::cop0_status_write;
    callbacks.cop0_status_read = &vexil::cop0_status_read;
    callbacks.switch_error = &vexil::switch_error;
    callbacks.do_break = &vexil::do_break;
    // Unlike the function entries, this one is fetched by a call each time a table is built.
    callbacks.reference_section_addresses = overlays::section_addresses();
    return callbacks;
}

} // namespace vexil::mods
