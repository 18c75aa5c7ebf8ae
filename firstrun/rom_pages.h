// Page ids and titles for the results of checking a ROM the player chose; the id also
// names the result in the first-run log.
#pragma once

#include <string_view>

namespace zanth::firstrun {

std::string_view rom_page_id(int result);
std::string_view rom_page_title(int result);

} // namespace zanth::firstrun
