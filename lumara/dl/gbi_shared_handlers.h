// Command handlers and helpers that several microcode families install: the list flow (call, branch,
// end, microcode switch), the RDP half words, the commands both encodings decode alike, the
// move-memory and move-word commands of each encoding and the reset hooks.
#pragma once

#include "lumara/dl/gbi.h"

namespace Lumara {

// Does nothing: commands the renderer has no use for (syncs, culling hints, sprite bases).
void gbiNoOp(State* state, DisplayList** cursor);
// The no-op of every family that, marked with the extended magic, controls the extended command set.
void gbiNoOpExtended(State* state, DisplayList** cursor);

// List flow.
void gbiDisplayList(State* state, DisplayList** cursor);
void gbiEndDisplayList(State* state, DisplayList** cursor);
void gbiLoadUCode(State* state, DisplayList** cursor);
void gbiRDPHalf1(State* state, DisplayList** cursor);
void gbiRDPHalf2(State* state, DisplayList** cursor);

// The segmented image commands of every family (0xFD to 0xFF): the geometry side translates the
// address before the rasteriser state takes it.
void gbiInstallSegmentedImageHandlers(GBI& table);
// The GBI-form texture rectangle: its coordinates follow in the next two commands, which it consumes.
void gbiTexRect(State* state, DisplayList** cursor);

// First encoding (F3D, F3DEX, S2DEX).
void gbiFirstEncodingConstants(GBI& table);
void gbiMatrixF3D(State* state, DisplayList** cursor);
void gbiPopMatrixF3D(State* state, DisplayList** cursor);
void gbiClearGeometryMode(State* state, DisplayList** cursor);
void gbiSetGeometryMode(State* state, DisplayList** cursor);
void gbiSetOtherModeLowF3D(State* state, DisplayList** cursor);
void gbiSetOtherModeHighF3D(State* state, DisplayList** cursor);
void gbiTextureF3D(State* state, DisplayList** cursor);
void gbiMoveMemF3D(State* state, DisplayList** cursor);
void gbiMoveWordF3D(State* state, DisplayList** cursor);
void gbiMoveWordS2DEX(State* state, DisplayList** cursor);

// Second encoding (F3DEX2, S2DEX2).
void gbiSecondEncodingConstants(GBI& table);
void gbiSetOtherModeLowF3DEX2(State* state, DisplayList** cursor);
void gbiSetOtherModeHighF3DEX2(State* state, DisplayList** cursor);
void gbiSetOtherMode(State* state, DisplayList** cursor);
void gbiMoveMemF3DEX2(State* state, DisplayList** cursor);
void gbiMoveWordF3DEX2(State* state, DisplayList** cursor);
void gbiMoveWordS2DEX2(State* state, DisplayList** cursor);

// The reset hooks the processor runs at a task start or after a microcode switch.
void gbiResetF3D(State* state);
void gbiResetF3DEX2(State* state);
void gbiResetS2DEX(State* state);
void gbiResetS2DEX2(State* state);

} // namespace Lumara
