#include "input/ride.h"

#include <atomic>
#include <mutex>

namespace zanth::ride {

namespace {
std::mutex g_mutex;
std::string g_failure;
std::atomic<bool> g_step_requested{false};
std::atomic<bool> g_hold_requested{false};

bool fail(const char* word) {
    std::lock_guard lock(g_mutex);
    g_failure = word;
    return false;
}
} // namespace

bool set_step(std::string_view text) {
    if (text != "1/30") return fail("step-unsupported-value");
    g_step_requested.store(true);
    return true;
}

bool step_requested() {
    return g_step_requested.load();
}

// Stand-ins until recording and replay exist: they refuse, so that a run never
// pretends to record or replay.
bool start_record(std::string_view) {
    return fail("record-not-built");
}
bool start_record_stepped(std::string_view, std::string_view step) {
    if (step != "1/30") return fail("step-unsupported-value");
    return fail("record-not-built");
}
bool start_play(std::string_view) {
    return fail("play-not-built");
}

void stop() {}

void set_hold(bool hold) {
    g_hold_requested.store(hold);
}

std::string status_line() {
    return "mode=off hold=" + std::string(g_hold_requested.load() ? "armed" : "off") +
           " request=" + failure_reason() + " path=";
}

std::string failure_reason() {
    std::lock_guard lock(g_mutex);
    return g_failure.empty() ? "off" : g_failure;
}

void set_live(bool) {}

void on_pad_read(std::uint8_t&, std::uint16_t&, float&, float&) {}

} // namespace zanth::ride
