// The control console's start ("--control"): it gets the game's memory and the renderer context gets
// the console's shots and waits, then its reader starts. Called once, before the runtime starts.
#pragma once

namespace zanth::startup {

void start_console_when_asked();

} // namespace zanth::startup
