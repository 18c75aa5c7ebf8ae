// A test hook that slows chosen graphics tasks down, so tests can make the renderer fall behind the
// game on purpose. ZANTH_DL_STALL_MS sets the pause; ZANTH_DL_STALL_EVERY how often it comes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace zanth::gfx {

class DlStall {
public:
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    // From the two texts (null when unset): the pause in milliseconds (absent = none) and the
    // period (absent or below 2 = every task).
    DlStall(const char* stall_ms, const char* stall_every, Sleep sleep);
    // From the environment, sleeping for real.
    static DlStall from_environment();

    // Whether task n (counted from 0) is paused: with a period of 4 or more the fourth task of each
    // period, else its first.
    bool stalls(std::uint64_t task) const;
    // Pauses when task n is one of those.
    void run(std::uint64_t task) const;

private:
    std::int64_t ms_ = 0;
    std::int64_t every_ = 1;
    Sleep sleep_;
};

} // namespace zanth::gfx
