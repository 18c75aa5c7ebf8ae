/*
 * Reports failures on standard error and ends the process. The text is printed and flushed before
 * the optional callback runs, so it is out even if the callback blocks.
 */
#include "runtime/error_handling.h"

#include <cstdio>
#include <cstdlib>

namespace drovik::error_handling {

namespace {
// Written once before any runtime thread starts, then only read.
callbacks_t stored_callbacks{};
} // namespace

void set_callbacks(const callbacks_t& callbacks) {
    // Keeps a copy, so the caller's struct need not outlive the call.
    stored_callbacks = callbacks;
}

void message_box(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    if (stored_callbacks.message_box != nullptr) stored_callbacks.message_box(text);
}

void exit_with_status(const char* path, int line, const char* function, int status) {
    std::fprintf(stderr, "Exiting with exit status '%i'. Function %s, at file %s:%i\n", status, function,
                 path, line);
    // quick_exit need not flush the C streams, so buffered output could be lost without these two
    // calls.
    std::fflush(stdout);
    std::fflush(stderr);
    std::quick_exit(status);
}

} // namespace drovik::error_handling
