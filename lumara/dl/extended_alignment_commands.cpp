// Extended commands 2 to 8: rectangles, scissors and viewports anchored to the edges of a wider
// screen, and the stored alignments the plain commands use from then on.
#include "lumara/dl/extended_commands.h"
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

namespace Lumara {

namespace {

// Offsets stay zero and bounds stay at the full 32-bit range, so an alignment made here only
// anchors. The 12-bit fields passed in reach 4095, and a value from 2048 up leaves its edge
// unanchored.
ExtendedAlignment origins(uint32_t left, uint32_t right) {
    ExtendedAlignment a;
    a.leftOrigin = static_cast<uint16_t>(left);
    a.rightOrigin = static_cast<uint16_t>(right);
    return a;
}

// The origins in w1 and the four edge offsets in the next command, as indices 6 and 8 carry them.
ExtendedAlignment alignmentWithOffsets(DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    const DisplayList& next = gbiCommand(cursor, 1);
    ExtendedAlignment a = origins(gbiField(c.w1, 0, 12), gbiField(c.w1, 12, 12));
    a.leftOffset = gbiHigh16(next.w0);
    a.topOffset = gbiLow16(next.w0);
    a.rightOffset = gbiHigh16(next.w1);
    a.bottomOffset = gbiLow16(next.w1);
    return a;
}

// The bit that flips the texture lies inside the left-origin field.
void texRectAligned(State* state, DisplayList** cursor) {
    const uint32_t w1 = gbiCommand(cursor).w1;
    const DisplayList& corners = gbiCommand(cursor, 1);
    const DisplayList& texture = gbiCommand(cursor, 2);
    state->rdp->texRectAligned(gbiHigh16(corners.w0), gbiLow16(corners.w0), gbiHigh16(corners.w1),
                               gbiLow16(corners.w1), static_cast<uint8_t>(gbiField(w1, 0, 3)),
                               gbiHigh16(texture.w0), gbiLow16(texture.w0), gbiHigh16(texture.w1),
                               gbiLow16(texture.w1), gbiField(w1, 7, 1) != 0,
                               origins(gbiField(w1, 3, 12), gbiField(w1, 15, 12)));
    // Moves past the two operand commands, which the walk would otherwise run as commands of their
    // own; the walk's own step then passes the last one. It comes last because the operands are
    // found relative to the cursor.
    gbiConsume(cursor, 2);
}

void fillRectAligned(State* state, DisplayList** cursor) {
    const uint32_t w1 = gbiCommand(cursor).w1;
    const DisplayList& corners = gbiCommand(cursor, 1);
    state->rdp->fillRectAligned(gbiHigh16(corners.w0), gbiLow16(corners.w0), gbiHigh16(corners.w1),
                                gbiLow16(corners.w1), origins(gbiField(w1, 0, 12), gbiField(w1, 12, 12)));
    gbiConsume(cursor, 1);
}

void setViewportAligned(State* state, DisplayList** cursor) {
    const uint32_t origin = gbiField(gbiCommand(cursor).w1, 0, 12);
    // The viewport's address is in the operand's w1, and its w0 is not read. The zero offsets
    // leave the origin as the only adjustment this command asks for.
    state->rsp->setViewport(gbiCommand(cursor, 1).w1, static_cast<uint16_t>(origin), 0, 0);
    gbiConsume(cursor, 1);
}

void setScissorAligned(State* state, DisplayList** cursor) {
    // The two low bits are passed on as the first argument, so the origins start at bits 2 and 14,
    // not at 0 and 12 as in the fill rectangle. Left 512 and right 1024 with those bits clear make
    // w1 0x01000800.
    const uint32_t w1 = gbiCommand(cursor).w1;
    const DisplayList& corners = gbiCommand(cursor, 1);
    state->rdp->setScissorAligned(static_cast<uint8_t>(gbiField(w1, 0, 2)), gbiHigh16(corners.w0),
                                  gbiLow16(corners.w0), gbiHigh16(corners.w1), gbiLow16(corners.w1),
                                  origins(gbiField(w1, 2, 12), gbiField(w1, 14, 12)));
    gbiConsume(cursor, 1);
}

void setRectAlign(State* state, DisplayList** cursor) {
    // Bounds are not part of this command, so the alignment handed over keeps the unlimited
    // defaults.
    state->rdp->setRectAlign(alignmentWithOffsets(cursor));
    gbiConsume(cursor, 1);
}

void setViewportAlign(State* state, DisplayList** cursor) {
    const uint32_t origin = gbiField(gbiCommand(cursor).w1, 0, 12);
    // A viewport has one origin and two offsets, so one word holds both offsets and the operand's
    // w1 goes unread.
    const uint32_t offsets = gbiCommand(cursor, 1).w0;
    state->rsp->setViewportAlign(static_cast<uint16_t>(origin), gbiHigh16(offsets), gbiLow16(offsets));
    gbiConsume(cursor, 1);
}

// The bounds are unsigned 16-bit values.
void setScissorAlign(State* state, DisplayList** cursor) {
    // Takes three commands in all: origins in the first, offsets in the second, bounds in the
    // third.
    ExtendedAlignment a = alignmentWithOffsets(cursor);
    const DisplayList& bounds = gbiCommand(cursor, 2);
    // Read without a sign, 0xFFFF is 65535 quarter pixels and not -1, so no bound can be negative.
    // A zero w1 sets the right and bottom bounds to 0, and since the upper bound wins,
    // alignedScissor would then hold all four edges at 0 or below their lower bound's reach.
    a.leftBound = static_cast<int32_t>(gbiField(bounds.w0, 16, 16));
    a.topBound = static_cast<int32_t>(gbiField(bounds.w0, 0, 16));
    a.rightBound = static_cast<int32_t>(gbiField(bounds.w1, 16, 16));
    a.bottomBound = static_cast<int32_t>(gbiField(bounds.w1, 0, 16));
    state->rdp->setScissorAlign(a);
    gbiConsume(cursor, 2);
}

} // namespace

// Display lists carry these indices in w0's low 24 bits, so renumbering a handler changes what
// existing lists do.
void gbiInstallExtendedAlignment(ExtendedTable& table) {
    table[2] = texRectAligned;
    table[3] = fillRectAligned;
    table[4] = setViewportAligned;
    table[5] = setScissorAligned;
    table[6] = setRectAlign;
    table[7] = setViewportAlign;
    table[8] = setScissorAlign;
}

} // namespace Lumara
