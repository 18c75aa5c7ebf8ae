// Texture sampling as the rasteriser does it: the tile's shift and origin, clamp, mirror and mask per
// axis, then point sampling, the console's three-point filter or a bilinear filter over texels of
// the decoded tile in gTextures, or of the tile decoded here from its raw TMEM bytes in gTMEM.

// A raw TMEM tile's bytes: `source` is its slot of gTMEM.
uint tmemByte(uint source, uint index) {
    return texelFetch(gTMEM[source], int(index & 4095u), 0).r & 0xFFu;
}

#include "../tmem_texel.glsl"

// One axis of a texel coordinate relative to the tile origin: clamped to the tile's extent when the
// clamp bit (2) is set or there is no mask, then wrapped by the mask, mirrored every other period
// when the mirror bit (1) is set.
int wrapTexelAxis(int coordinate, uint mode, uint maskSize, float extent) {
    int c = coordinate;
    if ((mode & 2u) != 0u || maskSize == 0u) {
        c = clamp(c, 0, max(int(extent), 0));
    }
    if (maskSize != 0u) {
        const int size = int(maskSize);
        const int period = c >= 0 ? c / size : (c + 1) / size - 1;
        c -= period * size;
        if ((mode & 1u) != 0u && (period & 1) != 0) {
            c = size - 1 - c;
        }
    }
    return c;
}

// The texel of the decoded tile at tile-relative coordinate (s, t).
vec4 tileTexel(RDPTile tile, GPUTile gpuTile, ivec2 st) {
    const ivec2 wrapped = ivec2(wrapTexelAxis(st.x, tile.cms, tile.maskWidth, (tile.lrs - tile.uls) / 4.0),
                                wrapTexelAxis(st.y, tile.cmt, tile.maskHeight, (tile.lrt - tile.ult) / 4.0));
    if ((gpuTile.flags & gpuTileRawTMEM) != 0u) {
        // The palette bits of the other mode pick the palette entries' kind.
        const TMEMTile raw = TMEMTile(tile.fmt, tile.siz, tile.address, tile.stride, rpOtherModeH & 0xC000u,
                                      tile.palette);
        return tmemTexel(gpuTile.textureIndex, raw, uint(max(wrapped.x, 0)), uint(max(wrapped.y, 0)));
    }
    const vec2 dimensions = vec2(gpuTile.textureDimensions[0], gpuTile.textureDimensions[1]);
    const vec2 scaled = (vec2(wrapped) + 0.5) * vec2(gpuTile.tcScale[0], gpuTile.tcScale[1]);
    const ivec2 texel = clamp(ivec2(scaled), ivec2(0), max(ivec2(dimensions) - 1, ivec2(0)));
    return texelFetch(sampler2D(gTextures[gpuTile.textureIndex], gNearestClampClampSampler), texel, 0);
}

// Samples tile `tileIndex` at texture coordinate uv (texels before the tile's shift). filterMode: 0
// point, 2 bilinear (three-point unless the linear flag is set); anything else point.
vec4 sampleTile(uint tileIndex, vec2 uv, uint filterMode, bool linearFiltering) {
    const RDPTile tile = RDPTiles[tileIndex];
    const GPUTile gpuTile = GPUTiles[tileIndex];
    const vec2 st = uv * vec2(tile.shiftScaleS, tile.shiftScaleT) - vec2(tile.uls, tile.ult) / 4.0;
    const bool filtered = filterMode == 2u;
    const vec2 corner = filtered ? st - 0.5 : st;
    const ivec2 base = ivec2(floor(corner));
    const vec2 f = corner - floor(corner);
    // One fetch in a loop over the corners keeps a single copy of the wrapping code.
    const int count = filtered ? 4 : 1;
    vec4 corners[4] = vec4[4](vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0));
    for (int k = 0; k < count; ++k) {
        corners[k] = tileTexel(tile, gpuTile, base + ivec2(k & 1, k >> 1));
    }
    if (!filtered) {
        return corners[0];
    }
    if (linearFiltering) {
        return mix(mix(corners[0], corners[1], f.x), mix(corners[2], corners[3], f.x), f.y);
    }
    // The three-point filter: the triangle of the texel square that holds the sample.
    if (f.x + f.y >= 1.0) {
        return corners[3] + (1.0 - f.x) * (corners[2] - corners[3]) + (1.0 - f.y) * (corners[1] - corners[3]);
    }
    return corners[0] + f.x * (corners[1] - corners[0]) + f.y * (corners[2] - corners[0]);
}

// The level of detail of uv in texels per pixel, log2, at least 0.
float textureLevel(vec2 uv) {
    const vec2 dx = dFdx(uv);
    const vec2 dy = dFdy(uv);
    const float texelsPerPixel = max(max(abs(dx.x), abs(dx.y)), max(abs(dy.x), abs(dy.y)));
    return max(log2(max(texelsPerPixel, 1.0)), 0.0);
}
