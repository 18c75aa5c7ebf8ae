/*
 * Merges lights by direction and reduces them to one distant light. addLight adds each colour,
 * weighted by its brightness, to the entry of its direction; pickStrongest takes the heaviest
 * entry and divides its sum by its weight to get the colour back. Entries stay until reset, so
 * lights of several calls add up.
 */
#include "lumara/frame/light_list.h"

#include <cmath>

namespace Lumara {

namespace {

// Byte i of a light record as the console orders it.
uint8_t lightByte(uint32_t word, uint32_t i) {
    return static_cast<uint8_t>(word >> (24 - 8 * i));
}

} // namespace

void LightList::addLight(const RawLight& light, bool skipPointLights) {
    if (skipPointLights && lightByte(light[0], 3) != 0) return;
    float color[3], direction[3];
    for (uint32_t c = 0; c < 3; c++) {
        color[c] = lightByte(light[0], c) / 255.0f;
        // The bytes are signed: 0x81 is -127 and becomes -1, 0x7F becomes 1.
        direction[c] = static_cast<int8_t>(lightByte(light[2], c)) / 127.0f;
    }
    // Squaring favours bright lights: full white weighs 3, full red 1 and black 0.
    const float weight = color[0] * color[0] + color[1] * color[1] + color[2] * color[2];
    Entry* entry = nullptr;
    for (Entry& e : entries) {
        // Exact comparison is enough, since equal bytes give equal floats.
        if (e.direction[0] == direction[0] && e.direction[1] == direction[1] && e.direction[2] == direction[2]) {
            entry = &e;
            break;
        }
    }
    if (entry == nullptr) {
        entry = &entries.emplace_back(Entry{{direction[0], direction[1], direction[2]}, {0, 0, 0}, 0});
    }
    for (uint32_t c = 0; c < 3; c++) entry->weightedColorSum[c] += color[c] * weight;
    entry->weightSum += weight;
}

LightRecord LightList::pickStrongest(float intensity, float distance) const {
    float color[3] = {0.8f, 0.7f, 0.6f};
    float direction[3] = {0.5f, 1.0f, 0.0f};
    const Entry* strongest = nullptr;
    for (const Entry& e : entries) {
        // Skipping weightless entries also keeps the division below from dividing by zero. On a
        // tie the earlier entry stays.
        if (e.weightSum > 0.0f && (strongest == nullptr || e.weightSum > strongest->weightSum)) strongest = &e;
    }
    if (strongest != nullptr) {
        for (uint32_t c = 0; c < 3; c++) {
            // The weighted mean: full red (weight 1) and full white (weight 3) from one direction
            // give (4, 3, 3) / 4 = (1, 0.75, 0.75).
            color[c] = strongest->weightedColorSum[c] / strongest->weightSum;
            direction[c] = strongest->direction[c];
        }
    }
    LightRecord record{};
    const float length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    for (uint32_t c = 0; c < 3; c++) {
        // A zero direction gives the light no place rather than an undefined one.
        record.position[c] = length > 0.0f ? direction[c] / length * distance : 0.0f;
        record.direction[c] = direction[c];
        record.diffuseColor[c] = color[c] * intensity;
        record.specularColor[c] = record.diffuseColor[c] * 0.5f;
    }
    record.attenuationRadius = 1e11f;
    record.pointRadius = distance * 0.01f;
    record.spotFalloffCosine = 1.0f;
    record.spotMaxCosine = 1.0f;
    record.shadowOffset = 0.0f;
    record.attenuationExponent = 1.0f;
    record.flickerIntensity = 0.0f;
    record.groupBits = 1;
    return record;
}

} // namespace Lumara
