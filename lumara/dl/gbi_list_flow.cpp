// The commands that steer the walk of a display list: call and branch, end, the in-list microcode
// switch, and the two RDP half words that LOAD_UCODE and the conditional branches read.
#include "lumara/dl/display_list_processor.h"
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/gbi_shared_handlers.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

namespace Lumara {

void gbiNoOp(State*, DisplayList**) {}

// w0 bit 16 clear: a call, which returns here at the matching end; set: a branch.
void gbiDisplayList(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    if (gbiField(c.w0, 16, 1) == 0) state->pushReturnAddress(*cursor);
    *cursor = reinterpret_cast<DisplayList*>(state->fromRDRAM(state->rsp->fromSegmentedMasked(c.w1))) - 1;
}

// With nothing to return to, the null cursor ends the walk.
void gbiEndDisplayList(State* state, DisplayList** cursor) {
    *cursor = state->popReturnAddress();
}

void gbiLoadUCode(State* state, DisplayList** cursor) {
    state->ext.dlProcessor->loadUCode(gbiCommand(cursor).w1, state->rdpHalf1, false);
}

void gbiRDPHalf1(State* state, DisplayList** cursor) {
    state->rdpHalf1 = gbiCommand(cursor).w1;
}

void gbiRDPHalf2(State* state, DisplayList** cursor) {
    state->rdpHalf2 = gbiCommand(cursor).w1;
}

} // namespace Lumara
