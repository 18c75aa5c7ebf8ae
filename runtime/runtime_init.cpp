/*
 * Starts the runtime's services from the calling thread, which is marked as a game thread before
 * the event, timer and cleaner threads start.
 */
#include "runtime/runtime_init.h"

#include "runtime/audio_bridge.h"
#include "runtime/event_threads.h"
#include "runtime/guest_threads.h"
#include "runtime/thread_cleaner.h"
#include "runtime/timers.h"

namespace drovik {

void init(std::uint8_t* rdram, WindowHandle window) {
    threads::mark_game_thread();
    events::start_threads(rdram, window);
    timer::start_thread(rdram);
    audio::init();
    threads::start_cleaner_thread();
}

} // namespace drovik
