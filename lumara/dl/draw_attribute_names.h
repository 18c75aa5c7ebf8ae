// The numbers of the draw attributes that display-list commands mark on the renderer state, and their
// display names as the inspector shows them.
#pragma once

#include "lumara/frame/draw_attributes.h"

#include <cstdint>
#include <string_view>

namespace Lumara {

namespace DrawAttribute {
enum : uint32_t {
    Zero = 0,
    UID = 1,
    Tris = 2,
    Scissor = 5,
    Combine = 7,
    Texture = 8,
    OtherMode = 9,
    GeometryMode = 11,
    PrimColor = 12,
    EnvColor = 13,
    FogColor = 14,
    FillColor = 15,
    BlendColor = 16,
    Lights = 18,
    FramebufferPair = 21, // forces a new draw call; nothing is copied
    PrimDepth = 22,
    Convert = 23,
    Key = 24,
    ObjRenderMode = 25,
    Extended = 26,
    ExtendedFlags = 27,
};
} // namespace DrawAttribute

// "Unknown" for every number without a name of its own.
std::string_view drawAttributeName(uint32_t attribute);

} // namespace Lumara
