#include "guest_scenario.h"

#include "runtime/external_messages.h"
#include "runtime/game_status.h"
#include "runtime/guest_threads.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"
#include "runtime/thread_cleaner.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace guest_test {

namespace {

constexpr std::size_t slot_count = 32;
constexpr std::uint32_t first_routine = 0x8000'1000u;

std::array<Routine, slot_count> routines;
std::size_t next_slot = 0;

template <std::size_t N> void trampoline(std::uint8_t* memory, vexil_context* ctx) {
    Guest guest(memory, ctx);
    routines[N](guest);
}

template <std::size_t... N>
constexpr std::array<vexil_host_function_t, slot_count> make_trampolines(std::index_sequence<N...>) {
    return {&trampoline<N>...};
}
constexpr auto trampolines = make_trampolines(std::make_index_sequence<slot_count>());

// The function map: guest address of an entered routine -> its trampoline.
vexil_host_function_t lookup(std::int32_t address) {
    const std::uint32_t slot = (static_cast<std::uint32_t>(address) - first_routine) / 4;
    if (slot >= next_slot) {
        std::fprintf(stderr, "no routine entered at 0x%08X\n", static_cast<std::uint32_t>(address));
        std::_Exit(4);
    }
    return trampolines[slot];
}

const vexil_host_table& table() {
    return vexil::host_function_table();
}

[[noreturn]] void give_up(const char* what) {
    std::fprintf(stderr, "guest scenario: %s\n", what);
    std::fflush(stderr);
    std::_Exit(3);
}

template <typename Done> void wait_until(Done done, const char* what) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            give_up(what);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

std::uint8_t* rdram() {
    static std::uint8_t* const memory = [] {
        std::uint8_t* reserved = vexil::reserve_guest_memory();
        if (reserved == nullptr) {
            give_up("guest memory cannot be reserved");
        }
        // Guest threads run for the chosen game; no game of that id is registered, so no thread-create
        // callback runs.
        vexil::start_game("guest-scenario", "");
        drovik::threads::start_cleaner_thread();
        return reserved;
    }();
    return memory;
}

void Guest::call(void (*entry)(std::uint8_t*, vexil_context*), std::uint64_t a0, std::uint64_t a1,
                 std::uint64_t a2, std::uint64_t a3) {
    ctx_->r4 = vexil::sign_extend(static_cast<std::uint32_t>(a0));
    ctx_->r5 = vexil::sign_extend(static_cast<std::uint32_t>(a1));
    ctx_->r6 = vexil::sign_extend(static_cast<std::uint32_t>(a2));
    ctx_->r7 = vexil::sign_extend(static_cast<std::uint32_t>(a3));
    entry(rdram_, ctx_);
}

std::int32_t Guest::send(std::uint32_t queue, std::uint32_t message, std::uint32_t flag) {
    call(table().osSendMesg_vexil, queue, message, flag);
    return static_cast<std::int32_t>(ctx_->r2);
}

std::int32_t Guest::jam(std::uint32_t queue, std::uint32_t message, std::uint32_t flag) {
    call(table().osJamMesg_vexil, queue, message, flag);
    return static_cast<std::int32_t>(ctx_->r2);
}

std::int32_t Guest::receive(std::uint32_t queue, std::uint32_t address, std::uint32_t flag) {
    call(table().osRecvMesg_vexil, queue, address, flag);
    return static_cast<std::int32_t>(ctx_->r2);
}

void Guest::create_queue(std::uint32_t queue, std::uint32_t messages, std::int32_t capacity) {
    call(table().osCreateMesgQueue_vexil, queue, messages, static_cast<std::uint32_t>(capacity));
}

void Guest::create_thread(std::uint32_t thread, std::int32_t id, std::uint32_t entry, std::uint32_t argument,
                          std::uint32_t stack, std::int32_t priority) {
    // Stack arguments at sp+16 and sp+20 of the caller's frame.
    const std::uint32_t sp = static_cast<std::uint32_t>(ctx_->r29) - 0x20;
    vexil::guest::write_u32(rdram_, sp + 16, stack);
    vexil::guest::write_u32(rdram_, sp + 20, static_cast<std::uint32_t>(priority));
    const std::uint64_t saved_sp = ctx_->r29;
    ctx_->r29 = vexil::sign_extend(sp);
    call(table().osCreateThread_vexil, thread, static_cast<std::uint32_t>(id), entry, argument);
    ctx_->r29 = saved_sp;
}

void Guest::start(std::uint32_t thread) {
    call(table().osStartThread_vexil, thread);
}

void Guest::stop(std::uint32_t thread) {
    call(table().osStopThread_vexil, thread);
}

void Guest::destroy(std::uint32_t thread) {
    call(table().osDestroyThread_vexil, thread);
}

void Guest::set_priority(std::uint32_t thread, std::int32_t priority) {
    call(table().osSetThreadPri_vexil, thread, static_cast<std::uint32_t>(priority));
}

std::int32_t Guest::priority(std::uint32_t thread) {
    call(table().osGetThreadPri_vexil, thread);
    return static_cast<std::int32_t>(ctx_->r2);
}

std::int32_t Guest::id(std::uint32_t thread) {
    call(table().osGetThreadId_vexil, thread);
    return static_cast<std::int32_t>(ctx_->r2);
}

std::uint32_t Guest::count_low() {
    call(table().osGetCount_vexil);
    return static_cast<std::uint32_t>(ctx_->r2);
}

std::uint64_t Guest::time() {
    call(table().osGetTime_vexil);
    return vexil::join_pair(ctx_->r2, ctx_->r3);
}

std::int32_t Guest::set_timer(std::uint32_t timer, std::uint64_t countdown, std::uint64_t interval,
                              std::uint32_t queue, std::uint32_t message) {
    const std::uint32_t sp = static_cast<std::uint32_t>(ctx_->r29) - 0x20;
    vexil::guest::write_u32(rdram_, sp + 16, static_cast<std::uint32_t>(interval >> 32));
    vexil::guest::write_u32(rdram_, sp + 20, static_cast<std::uint32_t>(interval));
    vexil::guest::write_u32(rdram_, sp + 24, queue);
    vexil::guest::write_u32(rdram_, sp + 28, message);
    const std::uint64_t saved_sp = ctx_->r29;
    ctx_->r29 = vexil::sign_extend(sp);
    call(table().osSetTimer_vexil, timer, 0, countdown >> 32, countdown);
    ctx_->r29 = saved_sp;
    return static_cast<std::int32_t>(ctx_->r2);
}

void Guest::pause() {
    table().pause_self(rdram_);
    give_up("pause_self returned");
}

Scenario::Scenario() : get_function_before_(table().get_function) {
    std::uint8_t* memory = rdram();
    std::memset(memory + vexil::guest::offset(area_start), 0, area_end - area_start);
    next_slot = 0;
    vexil::detail::mutable_host_function_table().get_function = &lookup;
}

Scenario::~Scenario() {
    // Every thread sleeps now: the one that finished keeps the processor without running.
    std::uint8_t* memory = rdram();
    for (int index : created_) {
        drovik::threads::destroy(memory, thread_address(index));
    }
    if (idle_ >= 0) {
        // The idle thread sleeps on the external messages: a message for a queue of capacity 0 (this
        // zeroed record) wakes it and is dropped.
        drovik::enqueue_external_message_flagged(queue_address(31), 0, false, false);
    }
    wait_until([] { return drovik::threads::live_count() == 0; }, "threads were not freed");
    vexil::detail::mutable_host_function_table().get_function = get_function_before_;
}

std::uint32_t Scenario::enter(Routine routine) {
    if (next_slot == slot_count) {
        give_up("too many routines");
    }
    routines[next_slot] = std::move(routine);
    return first_routine + 4u * static_cast<std::uint32_t>(next_slot++);
}

std::uint32_t Scenario::create(int index, std::int32_t id, std::int32_t priority, Routine routine) {
    const std::uint32_t entry = enter(std::move(routine));
    vexil_context ctx{};
    ctx.r29 = vexil::sign_extend(stack_top(30));
    Guest starter(rdram(), &ctx);
    starter.create_thread(thread_address(index), id, entry, static_cast<std::uint32_t>(index),
                          stack_top(index), priority);
    created_.push_back(index);
    return thread_address(index);
}

void Scenario::start(int index) {
    vexil_context ctx{};
    Guest starter(rdram(), &ctx);
    starter.start(thread_address(index));
}

void Scenario::wait_done() {
    if (!done_.wait(std::int64_t{20'000'000})) {
        give_up("the scenario did not finish");
    }
}

void Scenario::finish() {
    done_.signal();
    drovik::threads::wait_for_resumed(drovik::threads::current_context());
    give_up("a finished thread was resumed");
}

std::vector<std::string> run_scenario(void (*build)(Scenario& s)) {
    Scenario s;
    build(s);
    s.start(0);
    s.wait_done();
    return s.entries();
}

} // namespace guest_test
