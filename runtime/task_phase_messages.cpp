/*
 * Keeps a list of messages waiting for a task to reach a phase; posting passes the matching ones
 * to the external message queue and drops them from the list.
 */
#include "runtime/task_phase_messages.h"

#include "runtime/external_messages.h"

#include <mutex>
#include <vector>

namespace drovik::events {

namespace {

struct PhaseMessage {
    std::uint32_t queue;
    std::uint32_t message;
    std::uint32_t task_key;
    std::uint32_t phase;
};

std::mutex list_mutex;
std::vector<PhaseMessage> registered;

} // namespace

void register_task_phase_message(std::uint32_t queue, std::uint32_t message, std::uint32_t task_key,
                                 std::uint32_t phase) {
    std::lock_guard lock(list_mutex);
    registered.push_back({queue, message, task_key, phase});
}

void post_task_phase_messages(std::uint32_t task_key, std::uint32_t phase) {
    // Held while posting too, so a registration from another thread is either seen here or stays
    // for a later call.
    std::lock_guard lock(list_mutex);
    std::erase_if(registered, [&](const PhaseMessage& entry) {
        if (entry.task_key != task_key || entry.phase != phase) {
            return false;
        }
        enqueue_external_message(entry.queue, entry.message, false, MessageKind::SP);
        return true;
    });
}

} // namespace drovik::events
