/*
 * Lets a caller report widescreen decisions for every N-th framebuffer pair only. N is read from
 * the environment once and cached in an atomic, a second atomic counts pairs across threads, and
 * the due test checks that count against N. restartWidescreenDebug clears both. Formatting a line
 * is kept apart from writing it, so the text can be had without any output.
 */
#include "lumara/frame/widescreen_debug.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace Lumara {

namespace {

// Two renderers (the workload's and the full sync's) count pairs from different threads.
std::atomic<uint64_t> debugPairCount{0};
// The interval read from the environment; a value no int has until it is read.
constexpr int64_t unread = std::numeric_limits<int64_t>::min();
std::atomic<int64_t> debugInterval{unread};

} // namespace

int widescreenDebugInterval() {
    int64_t interval = debugInterval.load(std::memory_order_relaxed);
    // Two threads may both get here and read the variable; they store the same number, so relaxed
    // order is enough. Text that does not begin with a number parses as 0.
    if (interval == unread) {
        const char* value = std::getenv("LUMARA_DEBUG_WIDESCREEN");
        interval = value != nullptr ? std::atoi(value) : 0;
        debugInterval.store(interval, std::memory_order_relaxed);
    }
    return static_cast<int>(interval);
}

void restartWidescreenDebug() {
    debugInterval.store(unread, std::memory_order_relaxed);
    debugPairCount.store(0, std::memory_order_relaxed);
}

uint64_t countWidescreenDebugPair() { return debugPairCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint64_t widescreenDebugPairCount() { return debugPairCount.load(std::memory_order_relaxed); }

bool widescreenDebugDue(uint64_t pairCount, int interval) {
    // The interval is tested first, or 0 would be a modulus of zero. With an interval of 3, counts
    // 3, 6 and 9 are due.
    return interval >= 1 && pairCount % static_cast<uint64_t>(interval) == 0;
}

std::string formatWidescreenDebugLine(const WidescreenDebugLine& l) {
    char text[512];
    const int length = std::snprintf(
        text, sizeof(text),
        "[lumara-wide] pair scissor %d,%d-%d,%d ratio %.3f src %.3f adjust %d | proj %u type %d calls %u "
        "scissor %d,%d-%d,%d viewport %d,%d-%d,%d origin %u covers %d horiz %d wide %d\n",
        l.pairRect.ulx, l.pairRect.uly, l.pairRect.lrx, l.pairRect.lry, static_cast<double>(l.ratio),
        static_cast<double>(l.sourceAspectRatio), l.adjust ? 1 : 0, l.projectionIndex, l.projectionKind,
        l.drawCallCount, l.scissor.ulx, l.scissor.uly, l.scissor.lrx, l.scissor.lry, l.view.ulx, l.view.uly,
        l.view.lrx, l.view.lry, l.origin, l.covers ? 1 : 0, l.horizontal ? 1 : 0, l.wide ? 1 : 0);
    // snprintf returns a negative length on an encoding error, which becomes an empty string here.
    return std::string(text, static_cast<size_t>(length > 0 ? length : 0));
}

void writeWidescreenDebugLine(const WidescreenDebugLine& line) {
    std::fputs(formatWidescreenDebugLine(line).c_str(), stdout);
    std::fflush(stdout);
}

} // namespace Lumara
