#include "gfx/console_link.h"

namespace zanth::gfx {

namespace {
// Written before the runtime's threads start and only read by them afterwards.
ConsoleLink g_link;
bool g_linked = false;
} // namespace

void set_console_link(const ConsoleLink& link) {
    g_link = link;
    g_linked = true;
}

const ConsoleLink* console_link() {
    return g_linked ? &g_link : nullptr;
}

} // namespace zanth::gfx
