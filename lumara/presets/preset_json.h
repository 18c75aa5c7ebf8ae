// The presets' JSON forms of their float arrays: written through the renderer's vector forms (floats
// widened to doubles), read with a default for a missing key.
#pragma once

#include "lumara/app/float_vectors.h"
#include "lumara/app/renderer_json.h"

#include <nlohmann/json.hpp>

namespace Lumara {

inline nlohmann::json vectorJson(const float (&value)[3]) {
    return nlohmann::json(float3{value[0], value[1], value[2]});
}

inline nlohmann::json vectorJson(const float (&value)[4]) {
    return nlohmann::json(float4{value[0], value[1], value[2], value[3]});
}

// Reads `key` of the object `in` into `value`, or stores `fallback` when the key is missing. A value
// that is not an array of enough numbers raises the JSON library's error and changes nothing.
inline void readVector(const nlohmann::json& in, const char* key, float (&value)[3], const float3& fallback) {
    const float3 read = in.value(key, fallback);
    value[0] = read.x;
    value[1] = read.y;
    value[2] = read.z;
}

inline void readVector(const nlohmann::json& in, const char* key, float (&value)[4], const float4& fallback) {
    const float4 read = in.value(key, fallback);
    value[0] = read.x;
    value[1] = read.y;
    value[2] = read.z;
    value[3] = read.w;
}

} // namespace Lumara
