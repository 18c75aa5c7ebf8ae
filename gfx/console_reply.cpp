/*
 * Looks the link up on every call, and flushes printed replies so that a piped reader gets them
 * promptly.
 */
#include "gfx/console_reply.h"

#include "gfx/console_link.h"

#include <cstdio>

namespace zanth::gfx {

void console_reply(const std::string& text) {
    if (const ConsoleLink* link = console_link()) {
        link->reply(text);
        return;
    }
    std::printf("[ctl] %s\n", text.c_str());
    std::fflush(stdout);
}

} // namespace zanth::gfx
