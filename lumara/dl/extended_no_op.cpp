// The no-op of every microcode family. Marked with the extended magic, its w1 carries a sub-command
// in the top four bits and an address or value in the low 28.
#include "lumara/dl/extended_commands.h"
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/gbi_shared_handlers.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

#include <cstring>

namespace Lumara {

namespace {

enum SubCommand : uint32_t { SupportCheck = 0, Enable = 1, Disable = 2, Call = 3, Branch = 4 };

} // namespace

void gbiNoOpExtended(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    if (gbiField(c.w0, 0, 24) != ExtendedMagic) return;
    const uint32_t a = gbiField(c.w1, 0, 28);
    switch (gbiField(c.w1, 28, 4)) {
    case SupportCheck: {
        // The game wrote 0 there and reads it back; a word outside RDRAM is left alone.
        const uint32_t offset = state->rsp->fromSegmentedMasked(a);
        if (uint64_t{offset} + sizeof(uint32_t) > state->rdramSize) return;
        const uint32_t one = 1;
        std::memcpy(state->fromRDRAM(offset), &one, sizeof one);
        return;
    }
    case Enable:
        state->enableExtendedGBI(a);
        return;
    case Disable:
        state->disableExtendedGBI();
        return;
    case Call:
        state->pushReturnAddress(*cursor);
        [[fallthrough]];
    case Branch:
        // The walk stops by itself when the target lies outside RDRAM.
        *cursor = reinterpret_cast<DisplayList*>(state->fromRDRAM(state->rsp->fromSegmentedMasked(a))) - 1;
        return;
    default:
        return;
    }
}

} // namespace Lumara
