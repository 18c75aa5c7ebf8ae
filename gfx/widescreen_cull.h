// Wide-screen culling: the extra cull factor that widens the game's cull planes. Stand-in: the cull-plane
// hook is not built yet, so nothing reads the factor; "--cull-extra" and the console's "cull" set it.
#pragma once

#include <atomic>

namespace zanth {

// The factor, "--cull-extra" (1.0 by default) until the console's "cull" changes it; any thread.
std::atomic<float>& cull_extra();

} // namespace zanth
