// The switches of the transform ids, set by the command line and the control console and read where
// they are used, each once.
#pragma once

#include <atomic>
#include <cstdint>

namespace zanth::ids {

extern std::atomic<bool> interp_ids;                  // scan, match and tag (with the refresh option on)
extern std::atomic<bool> ids_tier2;                   // the second matching pass, by shape
extern std::atomic<float> ids_max_step;               // largest step accepted between two tasks
extern std::atomic<std::uint64_t> ids_budget_base_ns; // the matching may take three times this
extern std::atomic<bool> ids_ring_enabled;            // scans are saved to the ring
extern std::atomic<bool> ids_reset_requested;         // one-shot: forget the previous tracks
extern std::atomic<bool> ids_ambiguous_fresh;         // an ambiguous transform gets a fresh id, not none
extern std::atomic<bool> ids_match_log;               // log every match by rules 2 to 4
extern std::atomic<bool> ids_naive;                   // the reference matching, for the self-test

} // namespace zanth::ids
