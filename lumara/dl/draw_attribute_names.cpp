#include "lumara/dl/draw_attribute_names.h"

#include <array>

namespace Lumara {

std::string_view drawAttributeName(uint32_t attribute) {
    // Attributes 21 to 25 and 27 are marked but were never given a name of their own.
    static constexpr std::array<std::string_view, 27> names = {
        "Zero",     "UID",       "Tris",       "Unknown", "Unknown",      "Scissor",   "Unknown",
        "Combine",  "Texture",   "OtherMode",  "Unknown", "GeometryMode", "PrimColor", "EnvColor",
        "FogColor", "FillColor", "BlendColor", "Unknown", "Lights",       "Unknown",   "Unknown",
        "Unknown",  "Unknown",   "Unknown",    "Unknown", "Unknown",      "Extended",
    };
    return attribute < names.size() ? names[attribute] : "Unknown";
}

} // namespace Lumara
