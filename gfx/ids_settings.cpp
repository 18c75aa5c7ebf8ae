/*
 * Gives the switches their starting values, which hold until something stores others.
 */
#include "gfx/ids_settings.h"

namespace zanth::ids {

std::atomic<bool> interp_ids{true};
std::atomic<bool> ids_tier2{true};
std::atomic<float> ids_max_step{100.0f};
// 0.6 ms, so the matching may take 1.8 ms.
std::atomic<std::uint64_t> ids_budget_base_ns{600'000};
std::atomic<bool> ids_ring_enabled{false};
std::atomic<bool> ids_reset_requested{false};
std::atomic<bool> ids_ambiguous_fresh{false};
std::atomic<bool> ids_match_log{false};
std::atomic<bool> ids_naive{false};

} // namespace zanth::ids
