// The Gfx Thread's actions in the order they were pushed, whichever threads pushed them. A queue that
// serves the producer with the most items first would starve the game's one graphics task behind the
// VI thread's screen updates whenever those take longer than a retrace (as a paused frame's do).
// At most one screen update waits: each retrace's update replaces one still waiting, so updates that
// take longer than a retrace skip retraces instead of piling up without bound.
#include "runtime/gfx_actions.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace drovik::events {

namespace {

struct ActionQueue {
    std::mutex mutex;
    std::condition_variable pushed;
    std::deque<GfxAction> actions;
};

// Never destroyed: producers may push while the process ends.
ActionQueue& queue = *new ActionQueue;

} // namespace

void push_gfx_action(const GfxAction& action) {
    {
        std::lock_guard lock(queue.mutex);
        if (std::holds_alternative<ScreenUpdateAction>(action)) {
            // The newer registers go to the back: they may show a frame whose tasks were pushed after
            // the update they replace.
            const auto waiting = std::find_if(queue.actions.begin(), queue.actions.end(), [](const GfxAction& queued) {
                return std::holds_alternative<ScreenUpdateAction>(queued);
            });
            if (waiting != queue.actions.end()) queue.actions.erase(waiting);
        }
        queue.actions.push_back(action);
    }
    queue.pushed.notify_one();
}

bool wait_gfx_action(GfxAction& action, std::int64_t microseconds) {
    std::unique_lock lock(queue.mutex);
    if (!queue.pushed.wait_for(lock, std::chrono::microseconds(microseconds), [] { return !queue.actions.empty(); }))
        return false;
    action = std::move(queue.actions.front());
    queue.actions.pop_front();
    return true;
}

} // namespace drovik::events
