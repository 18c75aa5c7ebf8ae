#include "diag/dl_tracer.h"

namespace zanth::dltrace {

void set_trace_start(std::int32_t) {}

} // namespace zanth::dltrace
