#include "runtime/guest_threads.h"

#include "platform/crash_signals.h"
#include "runtime/error_handling.h"
#include "runtime/guest_thread_entry.h"
#include "runtime/guest_thread_record.h"
#include "runtime/native_thread.h"
#include "runtime/runtime_callbacks.h"
#include "runtime/thread_cleaner.h"
#include "runtime/thread_queue.h"

#include <atomic>

namespace drovik::threads {

namespace {

// State of the calling host thread.
thread_local std::uint32_t this_thread = 0;
thread_local UltraThreadContext* this_context = nullptr;
thread_local std::uint8_t* this_rdram = nullptr;
thread_local bool game_thread = false;
thread_local bool marked_game_thread = false;

std::atomic<std::uint64_t> live_threads{0};

void resume(std::uint8_t* rdram, std::uint32_t t) {
    thread_record::get_context(rdram, t)->resume_semaphore.signal();
}

void guest_host_thread(std::uint8_t* rdram, std::uint32_t t, std::uint32_t entry, std::uint32_t argument,
                       UltraThreadContext* context) {
    zanth::platform::add_crash_stack_for_thread();
    this_thread = t;
    this_context = context;
    this_rdram = rdram;
    game_thread = true;
    set_native_name(game_thread_name(rdram, t));
    set_native_priority(guest_thread_priority);
    context->initialized_semaphore.signal();

    try {
        wait_for_resumed(context);
    } catch (const thread_terminated&) {
    }
    if (thread_record::get_context(rdram, t) == context) {
        try {
            vexil::run_guest_thread_entry(
                rdram, entry, vexil::guest::read_u32(rdram, t + thread_record::initial_sp), argument);
        } catch (const thread_terminated&) {
        }
    }
    // Ended by itself (entry returned or destroyed itself): it still holds the processor.
    if (thread_record::get_context(rdram, t) == context) {
        thread_record::set_context(rdram, t, nullptr);
        run_next(rdram);
    }
    dispose(context);
}

} // namespace

void create(std::uint8_t* rdram, std::uint32_t t, std::int32_t id, std::uint32_t entry,
            std::uint32_t argument, std::uint32_t stack_top, std::int32_t priority) {
    thread_record::set_next(rdram, t, 0);
    thread_record::set_queue(rdram, t, 0);
    thread_record::set_priority(rdram, t, priority);
    vexil::guest::write_u32(rdram, t + thread_record::id, static_cast<std::uint32_t>(id));
    thread_record::set_state(rdram, t, 0);
    vexil::guest::write_u32(rdram, t + thread_record::initial_sp, stack_top - 16);

    auto* context = new UltraThreadContext;
    thread_record::set_context(rdram, t, context);
    live_threads.fetch_add(1, std::memory_order_relaxed);
    context->host_thread = std::thread(guest_host_thread, rdram, t, entry, argument, context);
    context->initialized_semaphore.wait();
}

void start(std::uint8_t* rdram, std::uint32_t t) {
    // Starting a thread that runs, waits in a queue or has ended would let two threads hold the processor.
    if (t == this_thread || thread_record::get_queue(rdram, t) != 0 ||
        thread_record::get_context(rdram, t) == nullptr) {
        return;
    }
    if (this_thread != 0) {
        schedule_running(rdram, t);
        check_running_queue(rdram);
    } else {
        thread_record::set_state(rdram, t, 1);
        resume(rdram, t);
    }
}

void destroy(std::uint8_t* rdram, std::uint32_t t) {
    if (t == 0 || t == this_thread) {
        throw thread_terminated{};
    }
    if (thread_record::get_state(rdram, t) != 0) {
        thread_queue_remove(rdram, thread_record::get_queue(rdram, t), t);
    }
    UltraThreadContext* context = thread_record::get_context(rdram, t);
    if (context == nullptr) {
        return;
    }
    thread_record::set_context(rdram, t, nullptr);
    context->resume_semaphore.signal();
}

void set_priority(std::uint8_t* rdram, std::uint32_t t, std::int32_t priority) {
    if (t == 0) {
        t = this_thread;
        if (t == 0) {
            return;
        }
    }
    if (priority == thread_record::get_priority(rdram, t)) {
        return;
    }
    thread_record::set_priority(rdram, t, priority);
    if (t != this_thread && thread_record::get_state(rdram, t) != 0) {
        const std::uint32_t queue = thread_record::get_queue(rdram, t);
        if (thread_queue_remove(rdram, queue, t)) {
            thread_queue_insert(rdram, queue, t);
        }
    }
    check_running_queue(rdram);
}

std::int32_t get_priority(std::uint8_t* rdram, std::uint32_t t) {
    t = t != 0 ? t : this_thread;
    return t != 0 ? thread_record::get_priority(rdram, t) : 0;
}

std::int32_t get_id(std::uint8_t* rdram, std::uint32_t t) {
    t = t != 0 ? t : this_thread;
    return t != 0 ? thread_record::get_id(rdram, t) : 0;
}

void yield_self(std::uint8_t* rdram) {
    UltraThreadContext* context = this_context;
    if (context == nullptr) {
        // Nothing would ever resume this host thread, and the thread it woke would run beside it.
        error_handling::message_box("A thread that runs no game thread tried to wait for a message.\n");
        error_handling::exit_with_status("runtime/guest_threads", __LINE__, "drovik::threads::yield_self", 1);
    }
    run_next(rdram);
    wait_for_resumed(context);
}

void check_running_queue(std::uint8_t* rdram) {
    const std::uint32_t self = this_thread;
    if (self == 0 || thread_queue_empty(rdram, run_queue)) {
        return;
    }
    const std::uint32_t head = thread_queue_peek(rdram, run_queue);
    if (thread_record::get_priority(rdram, head) <= thread_record::get_priority(rdram, self)) {
        return;
    }
    thread_queue_pop(rdram, run_queue);
    schedule_running(rdram, self);
    UltraThreadContext* context = this_context;
    resume(rdram, head);
    wait_for_resumed(context);
}

void schedule_running(std::uint8_t* rdram, std::uint32_t t) {
    thread_record::set_state(rdram, t, 1);
    thread_queue_insert(rdram, run_queue, t);
}

void run_next(std::uint8_t* rdram) {
    if (thread_queue_empty(rdram, run_queue)) {
        error_handling::message_box("No threads left to run!\n");
        error_handling::exit_with_status("runtime/guest_threads", __LINE__, "drovik::threads::run_next", 1);
    }
    resume(rdram, thread_queue_pop(rdram, run_queue));
}

void wait_for_resumed(UltraThreadContext* context) {
    context->resume_semaphore.wait();
    if (thread_record::get_context(this_rdram, this_thread) != context) {
        destroy(this_rdram, 0);
    }
}

std::uint32_t current_thread() {
    return this_thread;
}

UltraThreadContext* current_context() {
    return this_context;
}

bool is_game_thread() {
    return game_thread;
}

bool was_marked_game_thread() {
    return marked_game_thread;
}

void mark_game_thread() {
    game_thread = true;
    marked_game_thread = true;
}

std::string game_thread_name(const std::uint8_t* rdram, std::uint32_t t) {
    std::string name;
    if (const auto callback = callbacks().get_game_thread_name; callback != nullptr && t != 0) {
        callback(name, reinterpret_cast<const OSThread*>(rdram + vexil::guest::offset(t)));
        return name;
    }
    return "Game Thread " + std::to_string(thread_record::get_id(rdram, t));
}

std::uint64_t live_count() {
    return live_threads.load(std::memory_order_acquire);
}

void detail::context_freed() {
    live_threads.fetch_sub(1, std::memory_order_release);
}

} // namespace drovik::threads
