// The C++ source RSPVexil writes for the demo's audio microcode: a renderer of the demo's own audio
// command format, not a translation of any microcode.
#pragma once

#include <string>

namespace rspvexil {

// The text of "n_aspMain.cpp"; `microcode_name` is the identifying text the recipe named.
std::string asp_main_source(const std::string& microcode_name);

} // namespace rspvexil
