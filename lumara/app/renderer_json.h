// JSON forms of the renderer's vectors, as arrays of numbers: the floats widened to doubles on
// writing; numbers or booleans read back, extra elements ignored. Readers raise the JSON library's
// exceptions (not an array, too short, not a number) and leave the target as it was. The RDP's tile
// descriptor and texture image are written (never read) as objects of unsigned numbers named after
// their fields, for texture dumps and preset libraries.
#pragma once

#include "lumara/app/float_vectors.h"
#include "lumara/frame/load_operation.h"

#include <nlohmann/json_fwd.hpp>

namespace Lumara {

void to_json(nlohmann::json& out, const float3& value);
void from_json(const nlohmann::json& in, float3& value);
void to_json(nlohmann::json& out, const float4& value);
void from_json(const nlohmann::json& in, float4& value);
void to_json(nlohmann::json& out, const TileDescriptor& tile);
void to_json(nlohmann::json& out, const TextureImage& image);

} // namespace Lumara
