#include "runtime/timed_section.h"

#include "host/frame_time.h"

namespace zanth {

TimedSection::TimedSection(const char* name, Stats::Counter* total, Stats::Counter* maximum)
    : name_(name), total_(total), maximum_(maximum), start_(ftime::now_ns()) {}

// Destructors are noexcept: a failure in here ends the process rather than unwinding through a hook.
TimedSection::~TimedSection() {
    ftime::record_span(name_, start_);
    const std::uint64_t elapsed = ftime::now_ns() - start_;
    total_->fetch_add(elapsed, std::memory_order_relaxed);
    if (maximum_ != nullptr) raise_to(*maximum_, elapsed);
}

} // namespace zanth
