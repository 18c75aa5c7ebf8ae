// Host table entry 93, at the entry of the game's course-select lock routine. The cheats above the
// runtime serve it and install their hook at start-up; until they do, the entry answers 0 and the
// game's own routine runs unchanged.
#pragma once

#include "vexil/host_table.h"

namespace zanth::course_select_hook {

// Null makes the entry answer 0 again.
void install(vexil_host_hook_t unlock_course);

} // namespace zanth::course_select_hook
