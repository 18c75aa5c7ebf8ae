// What the renderer's threads do to themselves: every named renderer thread names itself when it
// starts, the shader and stream threads lower their priority, and the idle thread sleeps between its
// dispatches.
#pragma once

#include <cstdint>
#include <string_view>

namespace Lumara {

// Names the calling thread (UTF-8). A name the system refuses leaves the thread unnamed.
void setCurrentThreadName(std::string_view name);

// Sets the calling thread's priority to the level's value (threadPriorityValue); a refusal is ignored.
void setCurrentThreadPriority(int level);

// Levels 0 to 5 give -15 (idle), -2 (lowest), -1 (below normal), 0 (normal), 1 (above normal) and
// 2 (highest); any other level gives 0.
int threadPriorityValue(uint32_t level);

// Suspends the calling thread for at least the given milliseconds.
void sleepMilliseconds(uint32_t milliseconds);

} // namespace Lumara
