// Texture sampling as the rasteriser does it: the tile's shift and origin, clamp, mirror and mask per
// axis, then point sampling, the console's three-point filter or a bilinear filter over texels of
// the decoded tile in gTextures, or of the tile decoded here from its raw TMEM bytes in gTMEM.

// A raw TMEM tile's bytes: `source` is its slot of gTMEM.
uint tmemByte(uint source, uint index) {
    return texelFetch(gTMEM[source], int(index & 4095u), 0).r & 0xFFu;
}

#include "../tmem_texel.glsl"

// GPU tile flags the sampler reads: the texture is sampled at its own resolution (a replacement or
// an upscaled framebuffer copy); its texels are raw TMEM bytes; it carries a mip chain; its filter
// offset is half a console texel rather than half one of its own texels.
const uint gpuTileOwnResolution = 1u << 1;
const uint gpuTileRawTMEM = 1u << 3;
const uint gpuTileMipmaps = 1u << 4;
const uint gpuTileHalfShift = 1u << 5;

// One axis of a texel coordinate relative to the tile origin, in texels of the sampled image, which
// holds `scale` of them per console texel: clamped to the tile's extent when the clamp bit (2) is
// set or there is no mask, then wrapped by the mask, mirrored every other period when the mirror bit
// (1) is set. Extent and mask are the console's, carried into the image's texels.
int wrapTexelAxis(int coordinate, uint mode, uint maskSize, float extent, float scale) {
    int c = coordinate;
    if ((mode & 2u) != 0u || maskSize == 0u) {
        const float lastTexel = floor(max(extent, 0.0));
        c = clamp(c, 0, max(int(ceil((lastTexel + 1.0) * scale)) - 1, 0));
    }
    if (maskSize != 0u) {
        const int size = max(int(round(float(maskSize) * scale)), 1);
        const int period = c >= 0 ? c / size : (c + 1) / size - 1;
        c -= period * size;
        if ((mode & 1u) != 0u && (period & 1) != 0) {
            c = size - 1 - c;
        }
    }
    return c;
}

// The texel of the tile's image at tile-relative texel (s, t) of mip level `level`, whose texels per
// console texel are `scale` and whose size is `dimensions`.
vec4 tileTexel(RDPTile tile, GPUTile gpuTile, ivec2 st, vec2 scale, int level, ivec2 dimensions) {
    const ivec2 wrapped = ivec2(wrapTexelAxis(st.x, tile.cms, tile.maskWidth, (tile.lrs - tile.uls) / 4.0, scale.x),
                                wrapTexelAxis(st.y, tile.cmt, tile.maskHeight, (tile.lrt - tile.ult) / 4.0, scale.y));
    if ((gpuTile.flags & gpuTileRawTMEM) != 0u) {
        // The palette bits of the other mode pick the palette entries' kind.
        const TMEMTile raw = TMEMTile(tile.fmt, tile.siz, tile.address, tile.stride, rpOtherModeH & 0xC000u,
                                      tile.palette);
        return tmemTexel(gpuTile.textureIndex, raw, uint(max(wrapped.x, 0)), uint(max(wrapped.y, 0)));
    }
    const ivec2 texel = clamp(wrapped, ivec2(0), max(dimensions - 1, ivec2(0)));
    return texelFetch(sampler2D(gTextures[gpuTile.textureIndex], gNearestClampClampSampler), texel, level);
}

// One console texel coordinate axis under the tile's texel mask and shift (a reinterpreted copy
// read at a fixed phase of every group of texels); the identity for mask ~0 and shift 0.
float maskedTexelAxis(float coordinate, uint mask, uint shift) {
    const float whole = floor(coordinate);
    return float(int((uint(int(whole)) & mask) + shift)) + (coordinate - whole);
}

// Samples tile `tileIndex` at texture coordinate uv (texels before the tile's shift), whose
// derivatives across the screen are uvDx and uvDy. filterMode: 0 point, 2 bilinear (three-point
// unless the linear flag is set); anything else point. A tile drawn at its image's own resolution
// reads the image's texels; one with a mip chain reads the levels its size on screen calls for.
vec4 sampleTile(uint tileIndex, vec2 uv, vec2 uvDx, vec2 uvDy, uint filterMode, bool linearFiltering) {
    const RDPTile tile = loadRDPTile(tileIndex);
    const GPUTile gpuTile = loadGPUTile(tileIndex);
    const vec2 shiftScale = vec2(tile.shiftScaleS, tile.shiftScaleT);
    const bool ownResolution = (gpuTile.flags & gpuTileOwnResolution) != 0u;
    const vec2 scale = ownResolution ? vec2(gpuTile.tcScale[0], gpuTile.tcScale[1]) : vec2(1.0);
    const vec2 originScale = ownResolution ? vec2(gpuTile.ulScale[0], gpuTile.ulScale[1]) : vec2(1.0);
    const bool filtered = filterMode == 2u;
    // A point sample takes the console's coordinate, which has five fractional bits: a rectangle
    // drawn one texel per pixel lands exactly on texel edges, where the interpolator's rounding
    // must not tip it into the texel before.
    const vec2 consoleUV = filtered ? uv : round(uv * 32.0) / 32.0;
    const vec2 absolute = consoleUV * shiftScale;
    const vec2 masked = vec2(maskedTexelAxis(absolute.x, gpuTile.texelMask[0], gpuTile.texelShift[0]),
                             maskedTexelAxis(absolute.y, gpuTile.texelMask[1], gpuTile.texelShift[1]));
    const vec2 st = masked * scale - vec2(tile.uls, tile.ult) / 4.0 * originScale;
    const bool halfShift = (gpuTile.flags & gpuTileHalfShift) != 0u;

    // The mip level from the footprint of a pixel in texels of the image's first level.
    float level = 0.0;
    int levelCount = 1;
    if ((gpuTile.flags & (gpuTileMipmaps | gpuTileRawTMEM)) == gpuTileMipmaps) {
        const int mips = max(int(gpuTile.textureDimensions[2]), 1);
        const vec2 footprint = max(abs(uvDx * shiftScale * scale), abs(uvDy * shiftScale * scale));
        level = clamp(log2(max(max(footprint.x, footprint.y), 1.0)), 0.0, float(mips - 1));
        levelCount = filtered && level < float(mips - 1) ? 2 : 1;
    }
    const int firstLevel = int(level);
    const ivec2 baseSize = max(ivec2(gpuTile.textureDimensions[0], gpuTile.textureDimensions[1]), ivec2(1));

    // One fetch in one loop over the levels and the filter's corners keeps a single copy of the
    // wrapping and decoding code (each texel fetch from a per-draw image costs the pipeline's
    // creation dearly); each corner adds its weight.
    const int corners = filtered ? 4 : 1;
    vec4 result = vec4(0.0);
    for (int k = 0; k < levelCount * corners; ++k) {
        const int mip = firstLevel + k / corners;
        const int corner = k % corners;
        // Level sizes halve down to 1; texels per console texel on this level.
        const ivec2 size = max(baseSize >> mip, ivec2(1));
        const vec2 levelScale = scale * vec2(size) / vec2(baseSize);
        const vec2 at = st * vec2(size) / vec2(baseSize);
        // The filter centres texels half an image texel in, or with the half shift half a console texel.
        const vec2 origin = filtered ? at - (halfShift ? 0.5 * levelScale : vec2(0.5)) : at;
        const vec2 f = origin - floor(origin);
        const ivec2 cornerOffset = ivec2(corner & 1, corner >> 1);
        float weight = 1.0;
        if (filtered && linearFiltering) {
            weight = (cornerOffset.x == 1 ? f.x : 1.0 - f.x) * (cornerOffset.y == 1 ? f.y : 1.0 - f.y);
        } else if (filtered) {
            // The three-point filter: the triangle of the texel square that holds the sample.
            const bool upper = f.x + f.y >= 1.0;
            const float weights[4] = upper ? float[4](0.0, 1.0 - f.y, 1.0 - f.x, f.x + f.y - 1.0)
                                           : float[4](1.0 - f.x - f.y, f.x, f.y, 0.0);
            weight = weights[corner];
        }
        if (levelCount == 2) {
            weight *= mip == firstLevel ? 1.0 - fract(level) : fract(level);
        }
        result += weight * tileTexel(tile, gpuTile, ivec2(floor(origin)) + cornerOffset, levelScale, mip, size);
    }
    return result;
}

// The console's level of detail: the tile of the level and the fraction towards the next.
struct TextureLevel {
    uint tile;
    float fraction;
};

// The level of detail of a coordinate whose derivatives per console pixel are dx and dy, as the
// console works it out: the largest step in texels; below one texel per pixel the first tile with no
// fraction; else the tile of its power of two (at most maxTile) and the linear fraction from that
// power to the next, 1 past the last tile.
TextureLevel textureLevel(vec2 dx, vec2 dy, uint maxTile) {
    const float lod = max(max(abs(dx.x), abs(dx.y)), max(abs(dy.x), abs(dy.y)));
    if (lod < 1.0) {
        return TextureLevel(0u, 0.0);
    }
    const uint tile = uint(floor(log2(lod)));
    if (tile >= maxTile) {
        return TextureLevel(maxTile, 1.0);
    }
    return TextureLevel(tile, clamp(lod / exp2(float(tile)) - 1.0, 0.0, 1.0));
}
