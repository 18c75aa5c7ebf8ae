#include "runtime/pause_self.h"

#include "runtime/external_messages.h"
#include "runtime/guest_thread_record.h"
#include "runtime/guest_threads.h"
#include "runtime/host_table.h"

namespace drovik::threads {

namespace {

// The idle thread waits on external messages rather than its resume semaphore, so a destroy reaches it
// only here.
void end_if_destroyed(std::uint8_t* rdram) {
    const std::uint32_t self = current_thread();
    if (self != 0 && thread_record::get_context(rdram, self) != current_context()) {
        throw thread_terminated{};
    }
}

} // namespace

void pause_self(std::uint8_t* rdram) {
    for (;;) {
        pause_self_step(rdram);
    }
}

void pause_self_step(std::uint8_t* rdram) {
    wait_for_external_message(rdram);
    end_if_destroyed(rdram);
    check_running_queue(rdram);
}

void pause_self_step_timed(std::uint8_t* rdram) {
    wait_for_external_message_timeout(rdram, 1);
    end_if_destroyed(rdram);
    check_running_queue(rdram);
}

namespace {
const bool pause_self_bound = vexil::bind_host_function(&vexil_host_table::pause_self, &pause_self);
} // namespace

} // namespace drovik::threads
