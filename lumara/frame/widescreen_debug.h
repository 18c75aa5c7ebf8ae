// The widescreen decisions printed for every N-th framebuffer pair when "LUMARA_DEBUG_WIDESCREEN" is N
// (1 or more), one line per 3D projection on standard output.
#pragma once

#include "lumara/frame/fixed_rect.h"

#include <cstdint>
#include <string>

namespace Lumara {

// N from the environment, read at the first call; absent or not a number is 0 (off).
int widescreenDebugInterval();
// Forgets the interval read and the pairs counted: the next call reads the environment again.
void restartWidescreenDebug();

// Counts a pair when its first projection is placed; shared by every renderer of the process.
uint64_t countWidescreenDebugPair();
// The count that decides whether the current pair prints.
uint64_t widescreenDebugPairCount();
bool widescreenDebugDue(uint64_t pairCount, int interval);

struct WidescreenDebugLine {
    FixedRect pairRect;
    float ratio = 0.0f;
    float sourceAspectRatio = 0.0f;
    bool adjust = false;
    uint32_t projectionIndex = 0;
    int32_t projectionKind = 0;
    uint32_t drawCallCount = 0;
    FixedRect scissor;
    FixedRect view; // before the scissor clips it
    uint32_t origin = 0;
    bool covers = false;
    bool horizontal = false;
    bool wide = false;
};
std::string formatWidescreenDebugLine(const WidescreenDebugLine& line);
// Writes and flushes so that the line is seen even if the process stops soon after.
void writeWidescreenDebugLine(const WidescreenDebugLine& line);

} // namespace Lumara
