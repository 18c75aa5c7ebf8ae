#include "gfx/context_services.h"

namespace zanth::gfx {

namespace {
// Written before the runtime's threads start and only read by them afterwards.
ContextServices g_services;
} // namespace

void set_context_services(const ContextServices& services) {
    g_services = services;
}

const ContextServices& context_services() {
    return g_services;
}

} // namespace zanth::gfx
