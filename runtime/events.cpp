/*
 * Keeps one queue and message pair for each of four events under a single mutex, and posts the
 * stored pair as an external message when the event happens. The post functions take the mutex
 * themselves, except the audio one, whose caller already holds it.
 */
#include "runtime/events.h"

namespace drovik::events {

namespace {

std::mutex mutex;
EventMessage sp_event;
EventMessage si_event;
EventMessage ai_event;
EventMessage dp_event;

EventMessage* slot(Event event) {
    switch (event) {
    case Event::SP:
        return &sp_event;
    case Event::SI:
        return &si_event;
    case Event::AI:
        return &ai_event;
    case Event::DP:
        return &dp_event;
    }
    return nullptr;
}

void post_locked(Event event, MessageKind kind) {
    // An event the game has not registered still has queue 0, which enqueue_external_message
    // drops.
    const EventMessage registration = registered_locked(event);
    enqueue_external_message(registration.queue, registration.message, false, kind);
}

void post(Event event, MessageKind kind) {
    std::lock_guard lock(mutex);
    post_locked(event, kind);
}

} // namespace

std::mutex& events_mutex() {
    return mutex;
}

void set_event_message(std::uint32_t event, std::uint32_t queue, std::uint32_t message) {
    const auto known = static_cast<Event>(event);
    // Must precede the slot lookup below, which gives null for other numbers and is dereferenced
    // unchecked.
    if (event != 4 && event != 5 && event != 6 && event != 9) {
        return;
    }
    std::lock_guard lock(mutex);
    *slot(known) = {queue, message};
}

EventMessage registered_locked(Event event) {
    return *slot(event);
}

void post_sp_done() {
    post(Event::SP, MessageKind::SP);
}

void post_dp_done() {
    post(Event::DP, MessageKind::DP);
}

// Takes the lock as well: the registration is written by guest threads while the serial path posts.
void post_si_done() {
    post(Event::SI, MessageKind::SI);
}

void post_ai_locked() {
    // Going through post instead would lock the mutex a second time on the same thread, which
    // std::mutex does not allow.
    post_locked(Event::AI, MessageKind::AI);
}

} // namespace drovik::events
