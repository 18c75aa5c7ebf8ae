// The "SP Task Thread": runs the game's non-graphics tasks (audio) through the RSP task runner.
#include "platform/crash_signals.h"
#include "runtime/error_handling.h"
#include "runtime/event_threads_internal.h"
#include "runtime/events.h"
#include "runtime/native_thread.h"
#include "runtime/runtime_callbacks.h"

#include <cstdio>

namespace drovik::events {

namespace {
// Never destroyed: guest threads may submit while the process ends.
BlockingQueue<const OSTask*>& tasks = *new BlockingQueue<const OSTask*>;
} // namespace

void queue_sp_task(const OSTask* task) {
    tasks.enqueue(task);
}

void stop_sp_task_thread() {
    tasks.enqueue(nullptr);
}

void sp_task_thread_func(std::uint8_t* rdram, LightweightSemaphore* ready) {
    zanth::platform::add_crash_stack_for_thread();
    threads::set_native_name("SP Task Thread");
    threads::set_native_priority(threads::sp_task_thread_priority);
    ready->signal();
    for (;;) {
        const OSTask* task = nullptr;
        tasks.wait_dequeue(task);
        if (task == nullptr) {
            return;
        }
        const auto run_task = rsp::callbacks().run_task;
        if (run_task != nullptr && run_task(rdram, task)) {
            post_sp_done();
            continue;
        }
        std::fprintf(stderr, "Failed to execute task type: %u\n", task->type);
        error_handling::exit_with_status("runtime/sp_task_thread", __LINE__, "task_thread_func", 1);
    }
}

} // namespace drovik::events
