/*
 * Pauses a write on request. A hold stored in the atomic pointer replaces the environment's delay
 * entirely; without one, the delay is parsed once per process, and zero returns at once.
 */
#include "runtime/controller_pak_write_hold.h"

#include "platform/utf8.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace zanth::pak {

namespace {

std::atomic<WriteHold> write_hold_in_place{nullptr};

// ZANTH_TEST_PAK_HOLD_MS as a whole positive number of milliseconds; 0 (no hold) for anything else.
long environment_write_hold_ms() {
    static const long ms = [] {
        const char* text = std::getenv("ZANTH_TEST_PAK_HOLD_MS");
        if (text == nullptr) return 0L;
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // The whole text must be a number: "250" gives 250, while "250ms" stops at the m and "-5"
        // is not positive, so both give 0.
        return end != text && *end == '\0' && value > 0 ? value : 0L;
    }();
    return ms;
}

} // namespace

void set_write_hold(WriteHold hold) {
    write_hold_in_place.store(hold);
}

void hold_write(const std::filesystem::path& image_path) {
    if (const WriteHold hold = write_hold_in_place.load()) return hold(image_path);
    const long ms = environment_write_hold_ms();
    if (ms == 0) return;
    std::printf("[zanth] pak: holding the write of %s for %ld ms\n",
                platform::escaped_path(image_path).c_str(), ms);
    // Flushed before the sleep, so that a test reading the output sees the line while the hold
    // lasts.
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace zanth::pak
