#include "diag/dl_tracer.h"

namespace zanth::dltrace {

void set_trace_start(std::int32_t) {}

void trace_task(std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}

} // namespace zanth::dltrace
