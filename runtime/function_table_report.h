// The control console's report on the game library's function tables: how many of the library's
// ROM ranges hold translated functions, and how many functions they hold.
#pragma once

#include "gamedata/payload.h"

#include <string>

namespace zanth::ctl {

// "table=<ranges> with_code=<ranges with functions> funcs=<functions> seen=0 names=", counting per range
// the functions of the sections whose ROM address lies inside it; "table=0" for no payload or no ranges.
std::string function_table_report(const Payload* payload);

// The report for the active edition's code class.
std::string report_function_tables();

} // namespace zanth::ctl
