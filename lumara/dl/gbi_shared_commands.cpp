// Commands that the families of one encoding decode alike: matrices, geometry and other modes,
// texture settings, and each encoding's constants.
#include "lumara/dl/gbi.h"
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/gbi_shared_handlers.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

#include <algorithm>

namespace Lumara {

// Assigns the whole set at once, so entries put into table.constants before this call are
// replaced. CullBoth is the union of the other two cull bits, 0x1000 | 0x2000 = 0x3000.
void gbiFirstEncodingConstants(GBI& table) {
    table.constants = {{GBIConstant::MatrixModelView, 0}, {GBIConstant::MatrixProjection, 0x1},
                       {GBIConstant::MatrixMultiply, 0},  {GBIConstant::MatrixLoad, 0x2},
                       {GBIConstant::MatrixNoPush, 0},    {GBIConstant::MatrixPush, 0x4},
                       {GBIConstant::TextureEnable, 0x2}, {GBIConstant::ShadingSmooth, 0x200},
                       {GBIConstant::CullFront, 0x1000},  {GBIConstant::CullBack, 0x2000},
                       {GBIConstant::CullBoth, 0x3000}};
}

// Projection and push trade values against the first encoding (0x4 and 0x1 here, 0x1 and 0x4
// there), so a matrix flag byte means nothing without its own table. TextureEnable is 0, a mask
// that matches no bit.
void gbiSecondEncodingConstants(GBI& table) {
    table.constants = {{GBIConstant::MatrixModelView, 0}, {GBIConstant::MatrixProjection, 0x4},
                       {GBIConstant::MatrixMultiply, 0},  {GBIConstant::MatrixLoad, 0x2},
                       {GBIConstant::MatrixNoPush, 0},    {GBIConstant::MatrixPush, 0x1},
                       {GBIConstant::TextureEnable, 0},   {GBIConstant::ShadingSmooth, 0x200000},
                       {GBIConstant::CullFront, 0x200},   {GBIConstant::CullBack, 0x400},
                       {GBIConstant::CullBoth, 0x600}};
}

// The flag byte in bits 16 to 23 goes on undecoded, in the first encoding's numbering: 0x3 is a
// projection load without a push.
void gbiMatrixF3D(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    state->rsp->setMatrix(c.w1, gbiByte(gbiField(c.w0, 16, 8)));
}

// w1 names the stack; only the modelview's (0) is popped.
void gbiPopMatrixF3D(State* state, DisplayList** cursor) {
    // No count is read from the command, so each one pops a single matrix.
    if (gbiCommand(cursor).w1 == 0) state->rsp->popMatrix(1);
}

// w1 is the mask of bits to clear, passed on in the microcode's own bit layout; gbiSetGeometryMode
// takes its mask the same way.
void gbiClearGeometryMode(State* state, DisplayList** cursor) {
    state->rsp->clearGeometryMode(gbiCommand(cursor).w1);
}

void gbiSetGeometryMode(State* state, DisplayList** cursor) {
    state->rsp->setGeometryMode(gbiCommand(cursor).w1);
}

// This encoding stores length and shift directly, unlike otherModeField: a w0 of 0xB900031D gives
// length 29 and shift 3.
void gbiSetOtherModeLowF3D(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    state->rsp->setOtherModeLow(gbiByte(gbiField(c.w0, 0, 8)), gbiByte(gbiField(c.w0, 8, 8)), c.w1);
}

void gbiSetOtherModeHighF3D(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    state->rsp->setOtherModeHigh(gbiByte(gbiField(c.w0, 0, 8)), gbiByte(gbiField(c.w0, 8, 8)), c.w1);
}

void gbiTextureF3D(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    // Tile comes from bits 8 to 10, level from bits 11 to 13, and w1 packs the s scale above the t
    // scale.
    state->rsp->setTexture(gbiByte(gbiField(c.w0, 8, 3)), gbiByte(gbiField(c.w0, 11, 3)),
                           gbiByte(gbiField(c.w0, 0, 8)), static_cast<uint16_t>(gbiField(c.w1, 16, 16)),
                           static_cast<uint16_t>(gbiField(c.w1, 0, 16)));
}

namespace {

// The second encoding stores length − 1 and the shift from the top: 32 − shift − length. A shift that
// would fall below bit 0 is clamped there.
struct OtherModeField {
    uint8_t length, shift;
};

// A low half of 0x001C gives length 29 and shift 31 - 0 - 28 = 3. The arithmetic is signed so that
// 31 - 31 - 1 = -1 reaches the clamp as a negative number instead of wrapping; the length stays as
// given.
OtherModeField otherModeField(uint32_t w0) {
    const int32_t fromTop = static_cast<int32_t>(gbiField(w0, 8, 8));
    const int32_t lengthMinusOne = static_cast<int32_t>(gbiField(w0, 0, 8));
    return {gbiByte(gbiField(w0, 0, 8) + 1), gbiByte(std::max(0, 31 - fromTop - lengthMinusOne))};
}

} // namespace

void gbiSetOtherModeLowF3DEX2(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    const OtherModeField f = otherModeField(c.w0);
    state->rsp->setOtherModeLow(f.length, f.shift, c.w1);
}

void gbiSetOtherModeHighF3DEX2(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    const OtherModeField f = otherModeField(c.w0);
    state->rsp->setOtherModeHigh(f.length, f.shift, c.w1);
}

// Replaces both mode words without a field to decode; the high word gets only 24 bits because the
// top byte of w0 is the opcode.
void gbiSetOtherMode(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    state->rsp->setOtherMode(gbiField(c.w0, 0, 24), c.w1);
}

} // namespace Lumara
