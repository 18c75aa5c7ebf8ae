// The edge-coefficient triangles of raw RDP lists (opcodes 0x08 to 0x0F) turned into three corners.
//
// The command gives the y of the top (YH), middle (YM) and bottom (YL) corners; the major edge H runs
// from the top to the bottom starting at XH on the top's scanline, the low edge L starts at XL on
// the middle corner's scanline. Shade, texture and depth values are given at the major edge on the
// top scanline with their change per scanline along that edge (DxDe) and per pixel across (DxDx).
#include "lumara/dl/gbi_background_object.h"
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/state.h"

#include <cmath>

namespace Lumara {

namespace {

constexpr uint32_t ShadeBit = 1u << 26, TextureBit = 1u << 25, DepthBit = 1u << 24;
constexpr uint32_t PerspectiveBit = 0x80000;

double fixed16(uint32_t word) {
    return static_cast<int32_t>(word) / 65536.0;
}

// A quarter-pixel y in pixels.
double quarterY(uint32_t bits16) {
    return static_cast<int16_t>(bits16 & 0xFFFF) * 0.25;
}

// Four s15.16 values (r, g, b, a or s, t, w, -) of one block: the integer halves in the first
// command, the fraction halves in the one `fractionAt` commands later.
void blockValues(const DisplayList* block, uint32_t command, uint32_t fractionAt, double out[4]) {
    const DisplayList& whole = block[command];
    const DisplayList& fraction = block[command + fractionAt];
    const uint32_t integers[4] = {whole.w0 >> 16, whole.w0 & 0xFFFF, whole.w1 >> 16, whole.w1 & 0xFFFF};
    const uint32_t fractions[4] = {fraction.w0 >> 16, fraction.w0 & 0xFFFF, fraction.w1 >> 16, fraction.w1 & 0xFFFF};
    for (int i = 0; i < 4; i++) out[i] = fixed16(integers[i] << 16 | fractions[i]);
}

// A shade or texture block: the values, their change per pixel across and per scanline along the
// major edge.
struct CoefficientBlock {
    double start[4], dx[4], de[4];

    explicit CoefficientBlock(const DisplayList* block) {
        blockValues(block, 0, 2, start);
        blockValues(block, 1, 2, dx);
        blockValues(block, 4, 2, de);
    }

    double at(int i, double across, double down) const { return start[i] + de[i] * down + dx[i] * across; }
};

} // namespace

void gbiRawTriangle(State* state, DisplayList** cursor) {
    const DisplayList* c = *cursor;
    const uint32_t w0 = c[0].w0;
    if (gbiField(w0, 27, 3) != 1) return;

    const double yl = quarterY(w0), ym = quarterY(c[0].w1 >> 16), yh = quarterY(c[0].w1);
    const double xl = fixed16(c[1].w0), dxldy = fixed16(c[1].w1);
    const double xh = fixed16(c[2].w0), dxhdy = fixed16(c[2].w1);
    const double top = std::floor(yh);
    const double ys[3] = {yh, ym, yl};
    const double xs[3] = {xh + dxhdy * (yh - top), xl + dxldy * (ym - std::floor(ym)), xh + dxhdy * (yl - top)};
    // Each corner's distance down the major edge from the top scanline and across from that edge.
    double down[3], across[3];
    for (int i = 0; i < 3; i++) {
        down[i] = ys[i] - top;
        across[i] = xs[i] - (xh + dxhdy * down[i]);
    }

    float positions[12] = {}, texcoords[6] = {}, colors[12] = {};
    for (int i = 0; i < 3; i++) {
        positions[4 * i] = static_cast<float>(xs[i]);
        positions[4 * i + 1] = static_cast<float>(ys[i]);
        positions[4 * i + 3] = 1.0f;
    }
    const DisplayList* next = c + 4;
    if (w0 & ShadeBit) {
        const CoefficientBlock shade(next);
        for (int i = 0; i < 3; i++) {
            for (int k = 0; k < 4; k++) colors[4 * i + k] = static_cast<float>(shade.at(k, across[i], down[i]) / 255.0);
        }
        next += 8;
    }
    if (w0 & TextureBit) {
        const CoefficientBlock texture(next);
        const bool perspective = (state->rdp->otherMode.high & PerspectiveBit) != 0;
        for (int i = 0; i < 3; i++) {
            // s and t are s10.5 texels; with perspective they come multiplied by w, whose 1.0 is 0x7FFF.
            const double s = texture.at(0, across[i], down[i]), t = texture.at(1, across[i], down[i]);
            const double w = texture.at(2, across[i], down[i]);
            if (perspective && w != 0.0) {
                texcoords[2 * i] = static_cast<float>(s * 1024.0 / w);
                texcoords[2 * i + 1] = static_cast<float>(t * 1024.0 / w);
                positions[4 * i + 3] = static_cast<float>(w / 32768.0);
            } else {
                texcoords[2 * i] = static_cast<float>(s / 32.0);
                texcoords[2 * i + 1] = static_cast<float>(t / 32.0);
            }
        }
        next += 8;
    }
    if (w0 & DepthBit) {
        // z and its changes as s15.16 numbers of which 0x7FFF.FFFF is the far plane.
        const double z = static_cast<int32_t>(next[0].w0), dzdx = static_cast<int32_t>(next[0].w1);
        const double dzde = static_cast<int32_t>(next[1].w0);
        for (int i = 0; i < 3; i++) {
            positions[4 * i + 2] = static_cast<float>((z + dzde * down[i] + dzdx * across[i]) / 2147483648.0);
        }
    }
    state->rdp->drawRawTriangles(1, positions, texcoords, colors, static_cast<uint8_t>(gbiField(w0, 16, 3)),
                                 static_cast<uint8_t>(gbiField(w0, 19, 3)));
}

} // namespace Lumara
