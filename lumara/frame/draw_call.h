// One run of primitives with unchanged render state: what the display-list side closes into a
// projection of a framebuffer pair, and what the frame pipeline groups, matches, draws and shows in
// the debugger. Colours are floats (red, green, blue, alpha) as the rasteriser state holds them.
//
// The display-list side keeps one pending draw call and copies its fields up to and including
// `changedAttributes` when it closes it; `material` and the fields after `changedAttributes` are
// written at the end of the frame.
#pragma once

#include "lumara/frame/draw_attributes.h"
#include "lumara/frame/fixed_rect.h"
#include "lumara/presets/material_attributes.h"
#include "lumara/shaders/shader_description.h"

#include <cstdint>

namespace Lumara {

// Default construction gives what storage growth adds: every field 0, both rectangles empty.
struct DrawCall {
    uint32_t index = 0;                  // running number in its workload, assigned when closed
    uint16_t minWorldTransformIndex = 0; // 0xFFFF while the call has no triangle
    uint16_t maxWorldTransformIndex = 0;
    uint32_t triangleCount = 0; // a rectangle counts two
    FixedRect rect;             // of a fill or texture rectangle; empty otherwise
    int16_t dsdx = 0;           // texture steps of a texture rectangle, s5.10
    int16_t dtdy = 0;
    uint16_t rectHorizontalOrigin = 0; // alignment origins; 2048 means none
    uint16_t rectVerticalOrigin = 0;
    FixedRect scissor;
    uint16_t scissorHorizontalOrigin = 0; // 2048 means none
    uint16_t scissorVerticalOrigin = 0;
    uint32_t combineL = 0;
    uint32_t combineH = 0;
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    float primColor[4] = {};
    float primLOD[2] = {};   // fraction and minimum
    float primDepth[2] = {}; // z and delta z
    float envColor[4] = {};
    float fogColor[4] = {};
    float blendColor[4] = {};
    float keyCenter[3] = {};
    float keyScale[3] = {};
    int32_t convertK[6] = {};
    uint32_t fillColor = 0; // RGBA8888 for a 32-bit colour image, else RGBA5551 in the low half
    uint32_t tileIndex = 0; // first entry and count in the workload's per-draw tile arrays
    uint32_t tileCount = 0;
    uint32_t loadIndex = 0; // first entry and count in the workload's load operations
    uint32_t loadCount = 0;
    uint8_t rectAdjustMode = 0; // 0 automatic, 1 off, 2 on
    uint8_t scissorMode = 0;    // scissor interlace mode
    bool textureEnabled = false;
    uint8_t firstTile = 0; // further tiles follow modulo 8
    uint8_t tileLevels = 0;
    bool noNearClipping = false;
    uint32_t geometryMode = 0;
    uint32_t cullMask = 0;          // the geometry-mode bits that mean culling
    uint32_t shadingSmoothMask = 0; // the geometry-mode bit that means smooth shading
    uint8_t vertexTestMode = 0;     // 0 ordinary, 1 opens a run that depends on a vertex test, 2 closes it
    uint32_t vertexTestIndex = 0;   // the tested vertex in the workload's vertex list
    uint32_t extendedFlags = 0;
    DrawCallMaterial material;
    DrawAttributes changedAttributes; // what had changed when the call was opened
    ShaderDescription shaderDescription;
    uint32_t rawFaceIndexStart = 0; // rectangles and RDP triangles: first index in the raw index list
    uint32_t faceIndexStart = 0;    // perspective and orthographic: first index in the index list
    uint32_t highlightColor = 0;    // the debugger's paint colour, 0 = none
    bool presetFlag = false;        // interpolation switch: true, or the last matched material preset's
};

} // namespace Lumara
