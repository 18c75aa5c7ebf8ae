/*
 * Converts vectors to and from JSON arrays by position, and the two texture records to JSON
 * objects by field name. The code calling the library reaches these functions through its to_json
 * and from_json convention, so their names and signatures must stay as they are.
 */
#include "lumara/app/renderer_json.h"

#include <nlohmann/json.hpp>

namespace Lumara {

using json = nlohmann::json;

void to_json(json& out, const float3& value) {
    // Widening is exact, so 0.1f is written as 0.10000000149011612 and reads back as the same
    // float.
    out = json::array({double(value.x), double(value.y), double(value.z)});
}

void from_json(const json& in, float3& value) {
    // Every element is read before anything is stored, so a failure changes nothing.
    value = float3{in.at(0).get<float>(), in.at(1).get<float>(), in.at(2).get<float>()};
}

void to_json(json& out, const float4& value) {
    out = json::array({double(value.x), double(value.y), double(value.z), double(value.w)});
}

void from_json(const json& in, float4& value) {
    // at() raises an error for a missing element, where the constant operator[] would be
    // undefined; the temporary keeps the old value until all four are read.
    value =
        float4{in.at(0).get<float>(), in.at(1).get<float>(), in.at(2).get<float>(), in.at(3).get<float>()};
}

void to_json(json& out, const TileDescriptor& tile) {
    out = json{{"fmt", tile.fmt},       {"siz", tile.siz},         {"line", tile.line},
               {"tmem", tile.tmem},     {"palette", tile.palette}, {"cms", tile.cms},
               {"cmt", tile.cmt},       {"masks", tile.masks},     {"maskt", tile.maskt},
               {"shifts", tile.shifts}, {"shiftt", tile.shiftt},   {"uls", tile.uls},
               {"ult", tile.ult},       {"lrs", tile.lrs},         {"lrt", tile.lrt}};
}

void to_json(json& out, const TextureImage& image) {
    out = json{{"address", image.address}, {"fmt", image.fmt}, {"siz", image.siz}, {"width", image.width}};
}

} // namespace Lumara
