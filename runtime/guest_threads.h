// Guest threads: each runs on a host thread of its own, but only one holds the processor at a time.
// Every other guest thread's host thread sleeps on its own semaphore until the scheduler hands it the
// processor (at blocking message operations, thread start, stop and priority changes).
//
// Threads are named by the guest address of their record; 0 means the calling guest thread where noted.
// Host threads that run no guest thread never touch guest queues: they post external messages instead.
#pragma once

#include "runtime/lightweight_semaphore.h"

#include <cstdint>
#include <exception>
#include <string>
#include <thread>

namespace drovik {

// Ends a guest thread from inside its host thread.
struct thread_terminated : std::exception {
    const char* what() const noexcept override { return ""; }
};

// Host side of one guest thread, freed by the thread cleaner once its host thread has ended.
struct UltraThreadContext {
    std::thread host_thread;
    // Waited on whenever the host thread does not hold the processor.
    LightweightSemaphore resume_semaphore{0, guest_semaphore_spins};
    // Signalled once the new host thread has named itself.
    LightweightSemaphore initialized_semaphore{0, guest_semaphore_spins};
};

namespace threads {

// osCreateThread: the thread waits, in no queue, until it is started.
void create(std::uint8_t* rdram, std::uint32_t t, std::int32_t id, std::uint32_t entry,
            std::uint32_t argument, std::uint32_t stack_top, std::int32_t priority);
// osStartThread. From a host thread that runs no guest thread (the game's boot) the thread runs at once,
// beside the caller. A thread that is the caller, already queued or ended is left as it is.
void start(std::uint8_t* rdram, std::uint32_t t);
// osDestroyThread; destroying the caller raises thread_terminated.
void destroy(std::uint8_t* rdram, std::uint32_t t);
// osSetThreadPri: reschedules unless the priority stays the same.
void set_priority(std::uint8_t* rdram, std::uint32_t t, std::int32_t priority);
// osGetThreadPri and osGetThreadId; t = 0 on a host thread that runs no guest thread reads 0.
std::int32_t get_priority(std::uint8_t* rdram, std::uint32_t t);
std::int32_t get_id(std::uint8_t* rdram, std::uint32_t t);

// The caller gives up the processor and sleeps until resumed. It is put into no queue here.
void yield_self(std::uint8_t* rdram);
// Hands the processor to the best ready thread when it outranks the caller. Returns at once on a host
// thread that runs no guest thread.
void check_running_queue(std::uint8_t* rdram);
// Makes a thread ready: into the run queue, `state` 1.
void schedule_running(std::uint8_t* rdram, std::uint32_t t);
// Hands the processor to the head of the run queue; an empty run queue ends the process.
void run_next(std::uint8_t* rdram);
// Sleeps on the context's resume semaphore; a thread destroyed meanwhile ends (thread_terminated).
void wait_for_resumed(UltraThreadContext* context);

// The guest thread that this host thread runs (0 on every other host thread) and its context.
std::uint32_t current_thread();
UltraThreadContext* current_context();
// Whether this host thread may operate on guest queues directly.
bool is_game_thread();
bool was_marked_game_thread();
// Marks the calling host thread (the game's start thread) as one that may operate on guest queues.
void mark_game_thread();

// The host's name for a guest thread, else "Game Thread <id>".
std::string game_thread_name(const std::uint8_t* rdram, std::uint32_t t);

// Guest threads created and not yet freed by the thread cleaner.
std::uint64_t live_count();

namespace detail {
// Called by the thread cleaner once a context is freed.
void context_freed();
} // namespace detail

} // namespace threads
} // namespace drovik
