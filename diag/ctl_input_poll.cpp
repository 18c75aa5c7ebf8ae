// The hook on every read of the first controller port: the crash request, the memory watch and the
// scripted presses.
#include "diag/ctl_console.h"
#include "diag/ctl_guest_words.h"
#include "diag/ctl_reply.h"

namespace zanth::ctl {

// Takes one controller read through three steps: a requested crash, the memory watch, then the
// press at the head of the queue, which may change the buttons and stick passed in. The watch and
// the queue are shared with the command handlers under lock_. Completion replies are sent after
// that lock is released.
void Console::on_input_poll(std::uint16_t& buttons, float& stick_x, float& stick_y) {
    if (crash_requested_.load()) environment_.crash();
    watch_poll();
    press_poll(buttons, stick_x, stick_y);
}

void Console::watch_poll() {
    std::string fired;
    {
        std::lock_guard lock(lock_);
        const std::uint8_t* memory = rdram();
        if (!watch_.armed || memory == nullptr || load_word(memory, watch_.address) != watch_.value) return;
        // Disarmed before the reply, so a watch fires once even if the word keeps its value.
        watch_.armed = false;
        fired = format("ok watch %s poll=%llu", watch_.label.c_str(),
                       static_cast<unsigned long long>(environment_.stats->input_reads.load()));
    }
    reply(fired);
}

void Console::press_poll(std::uint16_t& buttons, float& stick_x, float& stick_y) {
    std::string completed;
    {
        std::lock_guard lock(lock_);
        if (presses_.empty()) return;
        PressRequest& press = presses_.front();
        const std::uint64_t polls = environment_.stats->input_reads.load();
        if (press_progress_ == 0) {
            // start_read counts from 1, hence polls + 1: "pressat 100" may begin once the counter
            // shows 99. A press that can't begin yet stays at the front and holds back those
            // behind it.
            if (polls + 1 < press.start_read) return;
            if (press.address != 0) {
                const std::uint8_t* memory = rdram();
                if (memory == nullptr || load_word(memory, press.address) < press.threshold) return;
            }
        }
        if (press_progress_ < press.hold) {
            buttons |= press.buttons;
            if (press.stick_x != 0.0f) stick_x = press.stick_x;
            if (press.stick_y != 0.0f) stick_y = press.stick_y;
        }
        // With hold 3 and gap 3 the buttons are set on reads 1 to 3, and the sixth read completes
        // the press and frees the queue.
        if (++press_progress_ < press.hold + press.gap) return;
        completed =
            format("ok press %s polls=%llu", press.label.c_str(), static_cast<unsigned long long>(polls));
        press_progress_ = 0;
        presses_.pop_front();
    }
    reply(completed);
}

} // namespace zanth::ctl
