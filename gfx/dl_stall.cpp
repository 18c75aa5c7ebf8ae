/*
 * Turns two optional texts into a pause and a period, then decides from the task number alone
 * which tasks sleep, so equal settings pause the same tasks.
 */
#include "gfx/dl_stall.h"

#include <cstdlib>
#include <thread>
#include <utility>

namespace zanth::gfx {

DlStall::DlStall(const char* stall_ms, const char* stall_every, Sleep sleep) : sleep_(std::move(sleep)) {
    if (stall_ms != nullptr) ms_ = std::atoll(stall_ms);
    if (stall_every != nullptr) every_ = std::atoll(stall_every);
    // Text without a number reads as 0 and becomes 1 here, which also keeps the modulo in stalls
    // from dividing by zero.
    if (every_ < 2) every_ = 1;
}

DlStall DlStall::from_environment() {
    return DlStall(std::getenv("ZANTH_DL_STALL_MS"), std::getenv("ZANTH_DL_STALL_EVERY"),
                   [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
}

bool DlStall::stalls(std::uint64_t task) const {
    if (ms_ <= 0) return false;
    // Period 4 pauses tasks 3, 7 and 11; period 3 pauses tasks 0, 3 and 6.
    const std::uint64_t slot = every_ >= 4 ? 3 : 0;
    return task % static_cast<std::uint64_t>(every_) == slot;
}

void DlStall::run(std::uint64_t task) const {
    if (stalls(task)) sleep_(std::chrono::milliseconds(ms_));
}

} // namespace zanth::gfx
