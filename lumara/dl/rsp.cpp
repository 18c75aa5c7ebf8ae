#include "lumara/dl/rsp.h"

namespace Lumara {

void RSP::reset() {
    lightNumber = 0;
    geometryModeStack.fill(0);
    geometryModeStackSize = 1;
    textureTile = 0;
    textureLevels = 0;
    textureOn = 0;
    objRenderMode = 0;
    markerType = 0;
    markerVertex = 0;
}

} // namespace Lumara
