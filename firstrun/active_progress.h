// The progress record of the game-library preparation under way, reachable from every
// part of the build (stages, tool runs, compile workers) without passing it down.
#pragma once

#include "firstrun/build_progress.h"
#include "firstrun/failure_kind.h"

namespace zanth::firstrun {

// Set by prepare for its duration; null otherwise. Only one preparation runs at a time.
extern BuildProgress* active_progress;

// Stores the kind into the active record; does nothing without one.
void set_failure_kind(FailureKind kind);

// Bit 0 of the active record's cancel byte; false without a record.
bool cancel_requested();

// The cancel byte handed to tool runs, or null without a record.
const std::atomic<uint8_t>* cancel_flag();

// Compile threads to use: ZANTH_BUILD_JOBS when it reads (atoi) as at least 1, else the
// hardware thread count; never more than max_build_jobs_per_thread per hardware thread, so
// a mistyped value cannot start thousands of compilers.
unsigned configured_build_jobs();
inline constexpr unsigned max_build_jobs_per_thread = 4;

} // namespace zanth::firstrun
