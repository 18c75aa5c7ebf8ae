// Messages that wait for a phase of one graphics task (0 before it runs, 1 and 2 after its done
// messages), keyed by the task's data address. Each registration is posted once, then forgotten.
#pragma once

#include <cstdint>

namespace drovik::events {

void register_task_phase_message(std::uint32_t queue, std::uint32_t message, std::uint32_t task_key,
                                 std::uint32_t phase);
// Posts, in registration order, every message registered for this key and phase.
void post_task_phase_messages(std::uint32_t task_key, std::uint32_t phase);

} // namespace drovik::events
