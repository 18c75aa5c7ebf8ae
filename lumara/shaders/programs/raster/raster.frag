// The pixel stage of the raster pass: the draw's tiles sampled, the colour combiner, alpha compare,
// decal depth against the background depth, the noise input, coverage and the blender, written as
// two outputs for dual-source blending (the colour with memory's new coverage as its alpha, and in
// the second output's alpha the weight of the colour against the memory colour). Built as the
// ubershader's stage (UBERSHADER) and as the specialisable modules, each single-sampled and
// multisampled (MULTISAMPLED), the latter with (FLAT_COLOR) and without a flat colour input
// (SMOOTH_SHADE only names the latter variant).
#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_nonuniform_qualifier : require
#extension GL_EXT_samplerless_texture_functions : require
#ifdef UBERSHADER
#define FLAT_COLOR
#endif

#include "raster_interface.glsl"
#include "raster_texture.glsl"
#include "raster_combiner.glsl"
#include "raster_blender.glsl"
#include "raster_coverage.glsl"
#include "raster_noise.glsl"

layout(location = 0) in vec2 vertexUV;
layout(location = 1) in vec4 vertexSmoothColor;
#ifdef FLAT_COLOR
layout(location = 2) flat in vec4 vertexFlatColor;
#endif

layout(location = 0, index = 0) out vec4 pixelColor;
layout(location = 0, index = 1) out vec4 pixelAlpha;

// Largest difference from the background depth at which a decal still draws.
const float decalDepthTolerance = 1.0 / 2048.0;

void main() {
    loadRenderParams();
    // Derivatives while every pixel of the quad still runs.
    const vec2 uvDx = dFdx(vertexUV);
    const vec2 uvDy = dFdy(vertexUV);
    const uint flags = rpFlagsValue;
    const uint cycles = cycleType();
    const RenderIndices indices = instanceRenderIndices[raster.renderIndex];
    const RDPParams rdp = instanceRDPParams[indices.instanceIndex];

#ifdef UBERSHADER
    // Ubershader pipelines never cull; the draw's own culling drops front faces (clockwise).
    if ((flags & flagCulling) != 0u && gl_FrontFacing) {
        discard;
    }
#endif

    vec4 shade = vertexSmoothColor;
#ifdef FLAT_COLOR
    if ((flags & flagSmoothShade) == 0u) {
        shade = vertexFlatColor;
    }
#endif

    // Tiles: the first two of the draw, or with texture LOD the level's tile and the next.
    const uint filterMode = (rpOtherModeH >> 12) & 3u;
    const bool linearFiltering = (flags & flagLinearFiltering) != 0u;
    TextureLevel level = TextureLevel(0u, 0.0);
    if ((flags & flagTextureLOD) != 0u && indices.rdpTileCount > 1u) {
        // Per console pixel, whatever the resolution the draw is upscaled to.
        level = textureLevel(uvDx * fbParams.resolutionScale.x, uvDy * fbParams.resolutionScale.y,
                             indices.rdpTileCount - 1u);
    }
    const uint firstTile = min(level.tile, indices.rdpTileCount - 1u);
    // One sampling loop serves both texels, so that the ubershader carries one copy of the sampler.
    vec4 texel[2] = vec4[2](vec4(0.0), vec4(0.0));
    uint texelCount = (flags & flagUsesTexel1) != 0u ? 2u : ((flags & flagUsesTexel0) != 0u ? 1u : 0u);
    if (indices.rdpTileCount == 0u) {
        texelCount = 0u;
    }
    for (uint t = 0u; t < texelCount; ++t) {
        if (t == 0u && (flags & flagUsesTexel0) == 0u) {
            continue;
        }
        const uint tile = min(firstTile + t, indices.rdpTileCount - 1u);
        texel[t] = sampleTile(indices.rdpTileIndex + tile, vertexUV, uvDx, uvDy, filterMode, linearFiltering);
    }
    CombinerInputs inputs;
    inputs.texel0 = texel[0];
    inputs.texel1 = texel[1];
    inputs.prim = rdp.primColor;
    inputs.shade = shade;
    inputs.env = rdp.envColor;
    inputs.keyCenter = vec3(rdp.keyCenter[0], rdp.keyCenter[1], rdp.keyCenter[2]);
    inputs.keyScale = vec3(rdp.keyScale[0], rdp.keyScale[1], rdp.keyScale[2]);
    inputs.k4 = float(rdp.convertK[4]) / 255.0;
    inputs.k5 = float(rdp.convertK[5]) / 255.0;
    inputs.lodFraction = level.fraction;
    inputs.primLodFraction = rdp.primLOD.x;
    const uvec2 pixel = uvec2(gl_FragCoord.xy);
    inputs.noise = float(rasterNoise(pixel, frameParams.frameCount) >> 24) / 255.0;

    const vec4 combined = combine(cycles, inputs);

    // Alpha compare: 1 against the blend colour's alpha, 3 against noise.
    const uint alphaCompare = rpOtherModeL & 3u;
    if (alphaCompare == 1u && combined.a < rdp.blendColor.a) {
        discard;
    }
    if (alphaCompare == 3u && combined.a < inputs.noise) {
        discard;
    }

    // Decals draw only where they lie on the depth drawn before them.
    if (cycles < 2u && ((rpOtherModeL >> 10) & 3u) == 3u) {
#ifdef MULTISAMPLED
        const float background = texelFetch(sampler2DMS(gBackgroundDepth, gNearestClampClampSampler),
                                             ivec2(gl_FragCoord.xy), 0).r;
#else
        const float background = texelFetch(sampler2D(gBackgroundDepth, gNearestClampClampSampler),
                                             ivec2(gl_FragCoord.xy), 0).r;
#endif
        if (abs(gl_FragCoord.z - background) > decalDepthTolerance) {
            discard;
        }
    }

    vec3 color = combined.rgb;
    float factor = 1.0;
    // Copy and fill modes write their colour's own alpha.
    float alpha = combined.a;
    if (cycles < 2u) {
        const uint coverage = pixelCoverage(combined.a);
        if (coverage == 0u) {
            discard;
        }
        const vec4 blenderInput = vec4(combined.rgb, blenderAlpha(coverage, combined.a));
        const BlenderResult blended = blend(cycles, blenderInput, shade.a, rdp.blendColor, rdp.fogColor);
        color = blended.color;
        factor = blended.factor;
        alpha = memoryCoverage(coverage);
    }

    // A draw the debugger highlights shows in its colour (RGBA8, red in the top byte).
    if (indices.highlightColor != 0u) {
        const uint c = indices.highlightColor;
        color = vec3(float(c >> 24), float((c >> 16) & 0xFFu), float((c >> 8) & 0xFFu)) / 255.0;
        factor = 1.0;
    }

    pixelColor = vec4(color, alpha);
    pixelAlpha = vec4(factor);
}
