// One reply line of the control console from the graphics code's console words: through the console's
// own reply when it runs, else "[ctl] " + text on standard output.
#pragma once

#include <string>

namespace zanth::gfx {

void console_reply(const std::string& text);

} // namespace zanth::gfx
