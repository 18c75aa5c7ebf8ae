// The vertex stage of the raster pass: positions moved by the draw's screen scale and offset into
// clip space, the texture coordinate and the shade colour, smooth and (FLAT_COLOR) flat.
// Built as the ubershader's stage (UBERSHADER) and as the specialisable modules with (FLAT_COLOR) and
// without a flat colour output (SMOOTH_SHADE only names the latter variant).
#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_control_flow_attributes : require
#extension GL_EXT_nonuniform_qualifier : require
#define VERTEX_STAGE
#ifdef UBERSHADER
#define FLAT_COLOR
#endif

#include "raster_interface.glsl"

layout(location = 0) in vec4 iPosition;
layout(location = 1) in vec2 iUV;
layout(location = 2) in vec4 iColor;

layout(location = 0) out vec2 oUV;
layout(location = 1) out vec4 oSmoothColor;
#ifdef FLAT_COLOR
layout(location = 2) flat out vec4 oFlatColor;
#endif

void main() {
    vec4 position = iPosition;
    // Positions arrive divided by their w (screen pixels, or the unit corners of a rectangle with a w
    // of 1): the scale and offset make them normalised, and multiplying by w again lets the
    // rasteriser's division land them there with perspective-correct interpolation.
    position.xy = position.xy * raster.screenScale + raster.screenOffset;
    position.xyz *= position.w;
    // The renderer's clip space has +y up; Vulkan's has it down.
    position.y = -position.y;
    gl_Position = position;
    oUV = iUV;
    oSmoothColor = iColor;
#ifdef FLAT_COLOR
    oFlatColor = iColor;
#endif
}
