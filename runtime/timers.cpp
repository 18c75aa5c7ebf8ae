#include "runtime/timers.h"

#include "platform/crash_signals.h"
#include "platform/sleep.h"
#include "runtime/count_register.h"
#include "runtime/external_messages.h"
#include "runtime/guest_memory.h"
#include "runtime/lightweight_semaphore.h"
#include "runtime/native_thread.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <variant>

namespace drovik::timer {

namespace {

// What osSetTimer wrote, copied so the Timer Thread never orders by guest memory that a guest thread
// may be rewriting.
struct AddTimerAction {
    std::uint32_t timer;
    std::uint64_t due;
    std::uint64_t interval;
    std::uint32_t queue;
    std::uint32_t message;
};
struct RemoveTimerAction {
    std::uint32_t timer;
};
using TimerAction = std::variant<AddTimerAction, RemoveTimerAction>;

// Never destroyed: the Timer Thread runs until the process ends.
BlockingQueue<TimerAction>& actions = *new BlockingQueue<TimerAction>;

void write_host_u64(std::uint8_t* rdram, std::uint32_t address, std::uint64_t value) {
    std::memcpy(rdram + vexil::guest::offset(address), &value, sizeof value);
}

// Owned by the Timer Thread alone.
class ActiveTimers {
public:
    void apply(const TimerAction& action) {
        if (const auto* add = std::get_if<AddTimerAction>(&action)) {
            remove(add->timer);
            timers_[add->timer] = *add;
            order_.emplace(add->due, add->timer);
        } else {
            remove(std::get<RemoveTimerAction>(action).timer);
        }
    }

    bool empty() const { return order_.empty(); }
    // Earliest due first; equal counts fire in address order.
    std::uint64_t first_due() const { return order_.begin()->first; }

    // Posts the first timer's message and re-arms it when it is periodic, counting from now.
    void fire_first(std::uint8_t* rdram) {
        AddTimerAction timer = timers_.at(order_.begin()->second);
        order_.erase(order_.begin());
        if (timer.interval != 0) {
            timer.due = timer.interval + get_count();
            timers_[timer.timer] = timer;
            order_.emplace(timer.due, timer.timer);
            // Written before the post, so a thread that received the message reads the new due count.
            write_host_u64(rdram, timer.timer + timer_record::due, timer.due);
        } else {
            timers_.erase(timer.timer);
        }
        enqueue_external_message(timer.queue, timer.message, false, MessageKind::Timer);
    }

private:
    void remove(std::uint32_t timer) {
        const auto found = timers_.find(timer);
        if (found != timers_.end()) {
            order_.erase({found->second.due, timer});
            timers_.erase(found);
        }
    }

    std::map<std::uint32_t, AddTimerAction> timers_;
    std::set<std::pair<std::uint64_t, std::uint32_t>> order_;
};

void timer_thread(std::uint8_t* rdram) {
    zanth::platform::add_crash_stack_for_thread();
    threads::set_native_name("Timer Thread");
    threads::set_native_priority(threads::timer_thread_priority);
    ActiveTimers active;
    TimerAction action;
    for (;;) {
        // Everything asked before this moment is applied before anything fires, so timers set
        // together are ordered together.
        const std::uint64_t now = now_ns();
        while (actions.try_dequeue(action)) {
            active.apply(action);
        }
        if (active.empty()) {
            actions.wait_dequeue(action);
            active.apply(action);
            continue;
        }
        const std::uint64_t due_ns = host_time_of_count(active.first_due());
        if (now < due_ns) {
            // Whole microseconds, rounded up so the wake-up is never early; the clock decides, so a
            // timer fires only once its due time has come.
            const auto wait_us = static_cast<std::int64_t>((due_ns - now + 999) / 1000);
            if (actions.wait_dequeue_timed(action, wait_us)) {
                active.apply(action);
            }
            continue;
        }
        active.fire_first(rdram);
    }
}

std::once_flag started;

} // namespace

std::uint64_t read_host_u64(const std::uint8_t* rdram, std::uint32_t address) {
    std::uint64_t value;
    std::memcpy(&value, rdram + vexil::guest::offset(address), sizeof value);
    return value;
}

std::int32_t set_timer(std::uint8_t* rdram, std::uint32_t timer, std::uint64_t countdown,
                       std::uint64_t interval, std::uint32_t queue, std::uint32_t message) {
    const std::uint64_t now = get_count();
    const std::uint64_t due = now + (countdown != 0 ? countdown : interval);
    write_host_u64(rdram, timer + timer_record::interval, interval);
    write_host_u64(rdram, timer + timer_record::due, due);
    vexil::guest::write_u32(rdram, timer + timer_record::queue, queue);
    vexil::guest::write_u32(rdram, timer + timer_record::message, message);
    actions.enqueue(AddTimerAction{timer, due, interval, queue, message});
    return 0;
}

std::int32_t stop_timer(std::uint32_t timer) {
    actions.enqueue(RemoveTimerAction{timer});
    return 0;
}

void start_thread(std::uint8_t* rdram) {
    std::call_once(started, [rdram] { std::thread(timer_thread, rdram).detach(); });
}

} // namespace drovik::timer

namespace drovik {

void sleep_milliseconds(std::uint32_t milliseconds) {
    zanth::platform::sleep_milliseconds(milliseconds);
}

} // namespace drovik
