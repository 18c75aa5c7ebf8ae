// Lights, look-at directions and fog as the geometry commands set them.
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"
#include "runtime/guest_memory.h"

#include <cmath>
#include <cstring>

namespace Lumara {

// Light indices past the table come from some families' move-memory decodings; they are ignored
// rather than written past the eight slots.
void RSP::setLight(uint8_t index, uint32_t address) {
    if (index >= LightSlots) return;
    const uint32_t offset = fromSegmentedMasked(address);
    if (!readable(offset, sizeof(RawLight))) return;
    std::memcpy(lights[index].data(), state->fromRDRAM(offset), sizeof(RawLight));
    lightsChanged = true;
}

void RSP::setLightColor(uint8_t index, uint32_t color) {
    if (index >= LightSlots) return;
    lights[index][0] = color;
    lights[index][1] = color;
    lightsChanged = true;
}

void RSP::setLightCount(uint8_t count) {
    // Loads read lights 0 to lightNumber; the table ends at 7.
    lightNumber = count < LightSlots ? count : LightSlots - 1;
    lightsChanged = true;
}

void RSP::setLookAt(uint8_t index, uint32_t address) {
    const uint32_t offset = fromSegmentedMasked(address);
    if (!readable(offset, sizeof(RawLight))) return;
    float direction[3];
    for (uint32_t i = 0; i < 3; i++) {
        direction[i] = vexil::guest::read_s8(state->rdram, 0x80000000u | (offset + 8 + i));
    }
    const float length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    float* target = index == 1 ? lookAtY : lookAtX;
    for (uint32_t i = 0; i < 3; i++) target[i] = length > 0.0f ? direction[i] / length : 0.0f;
    lookAtChanged = true;
}

void RSP::setLookAtVectors(const float x[3], const float y[3]) {
    std::memcpy(lookAtX, x, sizeof(lookAtX));
    std::memcpy(lookAtY, y, sizeof(lookAtY));
    lookAtChanged = true;
}

void RSP::setFog(int16_t multiplier, int16_t offset) {
    fogMultiplier = multiplier;
    fogOffset = offset;
    fogChanged = true;
}

} // namespace Lumara
