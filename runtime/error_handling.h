// The runtime's failure path: tell the player, then end the process with a status.
#pragma once

namespace drovik::error_handling {

struct callbacks_t {
    // Shows the text to the player; the runtime usually ends the process right after.
    void (*message_box)(const char* text);
};

void set_callbacks(const callbacks_t& callbacks);

// Prints the text on standard error, then hands it to the host's message box when there is one.
void message_box(const char* text);

// Prints "Exiting with exit status '<status>'. Function <function>, at file <path>:<line>", flushes both
// standard streams and ends the process at once: quick-exit handlers run; ordinary exit handlers and
// static destructors do not. `path` is the calling unit's path without its extension.
[[noreturn]] void exit_with_status(const char* path, int line, const char* function, int status);

} // namespace drovik::error_handling
