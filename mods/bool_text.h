// On/off settings written as text.
#pragma once

#include <string_view>

namespace vexil::config {

// "true", "on" and "yes" in any ASCII case; anything else (numbers included) is false.
bool parse_bool_text(std::string_view text);

} // namespace vexil::config
