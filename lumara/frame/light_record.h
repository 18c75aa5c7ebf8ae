// One light of a projection or of a workload's light list, in the layout the GPU reads (80 bytes):
// the presets' light record, which preset lights are appended as.
#pragma once

#include "lumara/presets/light_description.h"

namespace Lumara {

using LightRecord = LightDescription;

} // namespace Lumara
