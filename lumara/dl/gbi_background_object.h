// The handlers of the two-dimensional microcodes' background and object-texture commands and of the
// edge-coefficient triangles of raw RDP lists.
#pragma once

#include "lumara/dl/gbi.h"

namespace Lumara {

// BG_COPY: a background copied from RDRAM in strips.
void gbiBackgroundCopy(State* state, DisplayList** cursor);
// BG_1CYC: a scaled background.
void gbiBackground1Cycle(State* state, DisplayList** cursor);
// OBJ_LOADTXTR and the three load-and-draw forms, which only load.
void gbiObjectLoadTexture(State* state, DisplayList** cursor);
// Raw opcodes 0x08 to 0x0F.
void gbiRawTriangle(State* state, DisplayList** cursor);

} // namespace Lumara
