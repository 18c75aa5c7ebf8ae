// What a microcode sets up when a task starts with it or a list switches to it: the state its own
// initialisation would leave behind.
#include "lumara/dl/gbi_shared_handlers.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

namespace Lumara {

void gbiResetF3D(State* state) {
    const float x[3] = {0.0f, 1.0f, 0.0f};
    const float y[3] = {1.0f, 0.0f, 0.0f};
    state->rsp->setLookAtVectors(x, y);
    state->rsp->setFog(256, 0);
}

void gbiResetF3DEX2(State* state) {
    state->rsp->setClipRatios(2);
}

// Set directly: the reset marks no draw attribute.
void gbiResetS2DEX(State* state) {
    state->rsp->objRenderMode = 0;
}

void gbiResetS2DEX2(State* state) {
    RSP& rsp = *state->rsp;
    rsp.objRenderMode = 0;
    rsp.objTexture.fill(0);
    rsp.objLoadStatus.fill(0);
    rsp.objLastLoad = 0x80;
}

} // namespace Lumara
