// Extended commands 9 to 20 and 43 to 51: frame rate, markers, matrix groups, draw flags, vertex
// deltas and overrides, resolution scale, direct addressing, adjust and float matrices, texture
// coordinate wrap and the rectangle flag.
#include "lumara/dl/extended_commands.h"
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

namespace Lumara {

namespace {

// Must be called before gbiConsume, which moves the cursor on to an operand; the handlers below
// read all they need first.
uint32_t w1(DisplayList** cursor) {
    return gbiCommand(cursor).w1;
}

bool bit0(DisplayList** cursor) {
    return gbiField(w1(cursor), 0, 1) != 0;
}

void setRefreshRate(State* state, DisplayList** cursor) {
    state->setRefreshRate(static_cast<uint16_t>(gbiField(w1(cursor), 0, 16)));
}

void beginMarker(State* state, DisplayList** cursor) {
    state->rsp->beginMarker(static_cast<uint8_t>(gbiField(w1(cursor), 0, 8)));
}

// Nothing in the command is read: its index alone ends the marker.
void endMarker(State* state, DisplayList**) {
    state->rsp->endMarker();
}

// w1 names the group (an id, or an address whose recorded matrices are edited); the next command's
// w0 packs the settings.
void setMatrixGroup(State* state, DisplayList** cursor, bool byAddress) {
    const uint32_t s = gbiCommand(cursor, 1).w0;
    // No field is wider than two bits, so the cast to a byte loses nothing. For s = 0x2A, bits 1,
    // 3 and 5 are set: the second flag is true, position and rotation are 1, and the other
    // settings are 0.
    const auto field = [s](uint32_t shift, uint32_t bits) { return static_cast<uint8_t>(gbiField(s, shift, bits)); };
    RSP::GroupSettings settings{};
    settings.decompose = field(2, 1);
    settings.position = field(3, 2);
    settings.rotation = field(5, 2);
    settings.scale = field(7, 2);
    settings.skew = field(9, 2);
    settings.perspective = field(11, 2);
    settings.vertices = field(13, 2);
    settings.tile = field(15, 2);
    settings.order = field(17, 2);
    settings.editable = field(19, 1);
    settings.aspect = field(20, 2);
    settings.texcoords = field(22, 2);
    settings.lookAt = field(24, 2);
    // Bits 0 and 1 travel as separate flags beside the settings, which fill bits 2 to 25; higher
    // bits are not read. byAddress fills both last arguments, so an id passes false for each.
    state->rsp->setMatrixGroup(w1(cursor), field(0, 1) != 0, field(1, 1) != 0, settings, byAddress, byAddress);
    gbiConsume(cursor, 1);
}

void setMatrixGroupById(State* state, DisplayList** cursor) {
    setMatrixGroup(state, cursor, false);
}

// Same layout as the command by id; only the meaning of w1 differs, so a change to the packing
// affects indices 12 and 19 alike.
void setMatrixGroupByAddress(State* state, DisplayList** cursor) {
    setMatrixGroup(state, cursor, true);
}

void popMatrixGroup(State* state, DisplayList** cursor) {
    state->rsp->popMatrixGroup(static_cast<uint8_t>(gbiField(w1(cursor), 0, 8)),
                               gbiField(gbiCommand(cursor).w0, 8, 1) != 0);
}

void setExtendedFlag0(State* state, DisplayList** cursor) {
    state->rdp->setExtendedFlag0(bit0(cursor));
}

// Both bits are set by one command, so a list that wants to change one must send the other with
// it.
void setExtendedFlags1(State* state, DisplayList** cursor) {
    state->rdp->setExtendedFlags1(static_cast<uint8_t>(gbiField(w1(cursor), 0, 2)));
}

void setExtendedFlag3(State* state, DisplayList** cursor) {
    state->rdp->setExtendedFlag3(bit0(cursor));
}

void setForceBranch(State* state, DisplayList** cursor) {
    state->rsp->setForceBranch(bit0(cursor));
}

void setRenderToRAM(State* state, DisplayList** cursor) {
    state->setRenderToRAM(static_cast<uint8_t>(gbiField(w1(cursor), 0, 1)));
}

void loadVertexDeltas(State* state, DisplayList** cursor) {
    const uint32_t w = w1(cursor);
    // The address is in the operand's w1, whose w0 is not read. Bits 8 to 15 are passed before
    // bits 0 to 7: a w1 of 0x0410 passes 4, then 16.
    state->rsp->loadVertexDeltas(gbiCommand(cursor, 1).w1, gbiField(w, 8, 8), gbiField(w, 0, 8));
    gbiConsume(cursor, 1);
}

void setResolutionScale(State* state, DisplayList** cursor) {
    // Fixed point with ten fraction bits: 1024 gives 1.0, 1536 gives 1.5, and the largest field,
    // 65535, just under 64. Zero is passed on as 0.0, with no lower limit applied here.
    state->setResolutionScale(static_cast<float>(gbiField(w1(cursor), 0, 16)) / 1024.0f);
}

void setExtendedRDRAMAddressing(State* state, DisplayList** cursor) {
    state->setExtendedRDRAMAddressing(bit0(cursor));
}

void setProjectionAdjust(State* state, DisplayList** cursor) {
    // The whole word is handed over, with no masking or segment translation at this point.
    state->rsp->setProjectionAdjust(w1(cursor));
}

void setViewAdjust(State* state, DisplayList** cursor) {
    state->rsp->setViewAdjust(w1(cursor));
}

// A set bit turns near-plane clipping back on.
void setNoN(State* state, DisplayList** cursor) {
    state->rsp->setNoN(!bit0(cursor));
}

// The parameter byte uses the current microcode's sense of the push bit.
void setMatrixFloat(State* state, DisplayList** cursor) {
    // The exclusive or flips exactly the bits set in pushFlag: with pushFlag 1, a parameter of 3
    // becomes 2, and with pushFlag 0 it stays 3. Leaving it out would invert push and no-push
    // under a microcode whose flag is set.
    const uint32_t params = gbiField(w1(cursor), 0, 8) ^ state->rsp->pushFlag;
    state->rsp->setMatrixFloat(gbiCommand(cursor, 1).w1, static_cast<uint8_t>(params));
    gbiConsume(cursor, 1);
}

void setVertexOverride(State* state, DisplayList** cursor) {
    const uint32_t w = w1(cursor);
    const DisplayList& addresses = gbiCommand(cursor, 1);
    // Bit 0 is a flag and bits 1 to 4 a number from 0 to 15. Both words of the operand are used,
    // so two addresses need only one extra command.
    state->rsp->setVertexOverride(gbiField(w, 0, 1) != 0, gbiField(w, 1, 4), addresses.w0, addresses.w1);
    gbiConsume(cursor, 1);
}

void setTexcoordWrap(State* state, DisplayList** cursor) {
    const uint32_t w = w1(cursor);
    // Both halves are signed: 0xFFFF0020 passes -1 and 32.
    state->setTexcoordWrap(static_cast<int16_t>(w >> 16), static_cast<int16_t>(w & 0xFFFF));
}

void setRectFlag(State* state, DisplayList** cursor) {
    // Keeps two bits, values 0 to 3; the rest of w1 is ignored.
    state->rdp->setRectFlag(static_cast<uint8_t>(gbiField(w1(cursor), 0, 2)));
}

} // namespace

// Leaves 21 to 42 to the stack commands. This group is installed last, so an index repeated here
// would replace another group's handler without any error.
void gbiInstallExtendedSettings(ExtendedTable& table) {
    table[9] = setRefreshRate;
    table[10] = beginMarker;
    table[11] = endMarker;
    table[12] = setMatrixGroupById;
    table[13] = popMatrixGroup;
    table[14] = setExtendedFlag0;
    table[15] = setExtendedFlags1;
    table[16] = setExtendedFlag3;
    table[17] = setForceBranch;
    table[18] = setRenderToRAM;
    table[19] = setMatrixGroupByAddress;
    table[20] = loadVertexDeltas;
    table[43] = setResolutionScale;
    table[44] = setExtendedRDRAMAddressing;
    table[45] = setProjectionAdjust;
    table[46] = setViewAdjust;
    table[47] = setNoN;
    table[48] = setMatrixFloat;
    table[49] = setVertexOverride;
    table[50] = setTexcoordWrap;
    table[51] = setRectFlag;
}

} // namespace Lumara
