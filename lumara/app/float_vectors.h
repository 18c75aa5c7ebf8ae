// The renderer's vectors of three and four 32-bit floats.
#pragma once

namespace Lumara {

struct float3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct float4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

} // namespace Lumara
