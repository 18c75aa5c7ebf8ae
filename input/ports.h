// Which controller plays on which port, and the control console's "ports" word (main thread).
// Stand-in: port requests are not built yet; the word answers that it is not.
#pragma once

#include <string>
#include <string_view>

namespace zanth::input {

// "ports", "ports swap" or "ports assign INDEX 1|2" (the text after the word); returns the reply.
std::string ctl_ports(std::string_view args);

} // namespace zanth::input
