// Synthetic tasks for the matching's self-test: scans of `count` transforms at random places, spread
// over `parents` display lists, in three shapes, without reading any console RAM.
#pragma once

#include "gfx/ids_scan.h"

#include <cstdint>

namespace zanth::ids {

// Rewrites `scan` (one projection load, transform i under modelview command i). The same seed gives
// the same places; `offset` moves every transform along x and changes every matrix hash.
void make_synthetic_task(TaskScan& scan, std::uint32_t count, float spread, std::uint32_t parents,
                         float offset, std::uint32_t seed);

} // namespace zanth::ids
