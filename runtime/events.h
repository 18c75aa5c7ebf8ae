// The game's registrations of event messages: which queue and message a hardware event posts.
// Guest threads register under the events mutex; the runtime's threads post what is registered.
#pragma once

#include "runtime/external_messages.h"

#include <cstdint>
#include <mutex>

namespace drovik::events {

// The console's event numbers that the runtime posts itself.
enum class Event : std::uint32_t { SP = 4, SI = 5, AI = 6, DP = 9 };

struct EventMessage {
    std::uint32_t queue = 0;
    std::uint32_t message = 0;
};

// Guards the registrations here and the video state of the video-interface thread.
std::mutex& events_mutex();

// osSetEventMesg: stores the pair for SP, SI, AI and DP; every other event number is ignored.
void set_event_message(std::uint32_t event, std::uint32_t queue, std::uint32_t message);

// The registration of one event; the caller holds events_mutex().
EventMessage registered_locked(Event event);

// Post the registered message as an external message, not jammed; nothing when the game registered none.
void post_sp_done();
void post_dp_done();
void post_si_done();
// The same for the audio event; the caller holds events_mutex() (the retrace posts it under that lock).
void post_ai_locked();

} // namespace drovik::events
