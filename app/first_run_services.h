// What the first-run step is wired to: the runtime's stored ROMs, the free space of a
// volume, the reuse decision with the library loader, and the build pipeline.
#pragma once

#include "firstrun/first_run_step.h"

namespace zanth::startup {

firstrun::StepServices first_run_services();

} // namespace zanth::startup
