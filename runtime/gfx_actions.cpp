#include "runtime/gfx_actions.h"

#include "runtime/lightweight_semaphore.h"

namespace drovik::events {

namespace {
// Never destroyed: producers may push while the process ends.
BlockingQueue<GfxAction>& actions = *new BlockingQueue<GfxAction>;
} // namespace

void push_gfx_action(const GfxAction& action) {
    actions.enqueue(action);
}

bool wait_gfx_action(GfxAction& action, std::int64_t microseconds) {
    return actions.wait_dequeue_timed(action, microseconds);
}

} // namespace drovik::events
