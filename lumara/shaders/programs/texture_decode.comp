// Decodes texture memory (TMEM) into an RGBA image, one thread per texel (the texels as
// tmem_texel.glsl reads them).
#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1) uniform utexture1D TMEM;
layout(set = 0, binding = 2) writeonly uniform image2D RGBA32;

layout(push_constant) uniform TextureDecodeCB {
    uvec2 Resolution;
    uint fmt;
    uint siz;
    uint address;
    uint stride;
    uint tlut;
    uint palette;
} cb;

// One TMEM image here.
uint tmemByte(uint source, uint index) {
    return texelFetch(TMEM, int(index & 4095u), 0).r & 0xFFu;
}

#include "tmem_texel.glsl"

void main() {
    const uvec2 xy = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(xy, cb.Resolution))) {
        return;
    }
    const TMEMTile tile = TMEMTile(cb.fmt, cb.siz, cb.address, cb.stride, cb.tlut, cb.palette);
    imageStore(RGBA32, ivec2(xy), tmemTexel(0u, tile, xy.x, xy.y));
}
