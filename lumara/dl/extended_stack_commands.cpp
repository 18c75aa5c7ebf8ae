// Extended commands 21 to 42: push and pop of the state the console's microcodes cannot save.
#include "lumara/dl/extended_commands.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

namespace Lumara {

namespace {

// Each instantiation wraps one parameterless RSP or RDP member function in a plain function with
// the handler signature, so the table holds bare pointers and the target object is looked up
// through the state on each call. The cursor stays unnamed because these commands read no operands
// and never move it.
template <void (RSP::*operation)()> void onRSP(State* state, DisplayList**) {
    (state->rsp.get()->*operation)();
}

template <void (RDP::*operation)()> void onRDP(State* state, DisplayList**) {
    (state->rdp.get()->*operation)();
}

} // namespace

// Slots go in pairs, push on the odd number and pop of the same state on the next even one; other
// slots are left alone.
void gbiInstallExtendedStacks(ExtendedTable& table) {
    table[21] = onRSP<&RSP::pushViewport>;
    table[22] = onRSP<&RSP::popViewport>;
    // Other mode is stacked by the RSP object, not the RDP, and the wrapper must match the
    // member's class to compile.
    table[23] = onRDP<&RDP::pushScissor>;
    table[24] = onRDP<&RDP::popScissor>;
    table[25] = onRSP<&RSP::pushOtherMode>;
    table[26] = onRSP<&RSP::popOtherMode>;
    table[27] = onRDP<&RDP::pushCombine>;
    table[28] = onRDP<&RDP::popCombine>;
    table[29] = onRSP<&RSP::pushProjectionMatrix>;
    table[30] = onRSP<&RSP::popProjectionMatrix>;
    table[31] = onRDP<&RDP::pushEnvColor>;
    table[32] = onRDP<&RDP::popEnvColor>;
    table[33] = onRDP<&RDP::pushBlendColor>;
    table[34] = onRDP<&RDP::popBlendColor>;
    table[35] = onRDP<&RDP::pushFogColor>;
    table[36] = onRDP<&RDP::popFogColor>;
    table[37] = onRDP<&RDP::pushFillColor>;
    table[38] = onRDP<&RDP::popFillColor>;
    table[39] = onRDP<&RDP::pushPrimColor>;
    table[40] = onRDP<&RDP::popPrimColor>;
    table[41] = onRSP<&RSP::pushGeometryMode>;
    table[42] = onRSP<&RSP::popGeometryMode>;
}

} // namespace Lumara
