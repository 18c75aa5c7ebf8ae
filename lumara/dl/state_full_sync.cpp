// The end of a frame.
//
// Stand-in: finished workloads are not handed to the frame pipeline yet. The full sync only says so
// once on standard output; the FULLSYNC command still raises the DP interrupt, so the game's frame
// loop goes on.
#include "lumara/dl/state.h"

#include <atomic>
#include <cstdio>

namespace Lumara {

void State::fullSync() {
    static std::atomic<bool> told{false};
    if (told.exchange(true)) return;
    std::printf("[lumara] stand-in: full sync ends no workload yet, frames are not handed on\n");
    std::fflush(stdout);
}

} // namespace Lumara
