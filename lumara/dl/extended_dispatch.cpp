// The process-wide table of extended handlers and the dispatcher that reads it.
#include "lumara/dl/extended_commands.h"
#include "lumara/dl/gbi_fields.h"

#include <mutex>

namespace Lumara {

namespace {

ExtendedTable extendedTable{};
std::once_flag extendedTableFilled;

} // namespace

void gbiRegisterExtendedHandlers() {
    std::call_once(extendedTableFilled, [] {
        gbiInstallExtendedAlignment(extendedTable);
        gbiInstallExtendedStacks(extendedTable);
        gbiInstallExtendedSettings(extendedTable);
    });
}

void gbiExtendedDispatch(State* state, DisplayList** cursor) {
    const uint32_t index = gbiField(gbiCommand(cursor).w0, 0, 24);
    if (index >= ExtendedCommandCount) return;
    if (GBIFunction handler = extendedTable[index]) handler(state, cursor);
}

} // namespace Lumara
