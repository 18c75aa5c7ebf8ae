/*
 * Defines the two atomics, readable from any thread without a lock.
 */
#include "app/run_state.h"

namespace zanth {

std::atomic<std::uint8_t*> rdram{nullptr};
std::atomic<std::int32_t> entry_state{0};

} // namespace zanth
