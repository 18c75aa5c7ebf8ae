// BG_1CYC: a background scaled in one-cycle mode, clipped to the scissor, drawn in bands of as many
// image lines as TMEM holds at once, the image wrapping at its right and bottom edges. The bands and
// loads follow the console microcode's own method, so that a game's picture comes out as the console
// would draw it.
#include "lumara/app/enhancement_configuration.h"
#include "lumara/dl/background_record.h"
#include "lumara/dl/gbi_background_object.h"
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

#include <algorithm>
#include <cstdint>

namespace Lumara {

namespace {

constexpr uint32_t BilerpBit = 0x08;          // of the object render mode
constexpr uint32_t TextureFilterMask = 0x3000; // of the other mode's high word
constexpr uint32_t BilerpFilter = 0x2000;

int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The loads of one scaled background: where the next image line comes from, how many are left before
// the image wraps to its top, and the TMEM geometry of one load.
struct ScaledLoads {
    RDP& rdp;
    uint8_t siz;       // of the loads: 3 for 32-bit images, else 2
    bool wide;         // a 32-bit image
    int64_t J;         // TMEM words per line
    int64_t b;         // extra line for bilinear filtering
    int64_t lineBytes; // of one image line
    int64_t imageLines;
    int64_t base;
    int64_t row0; // the first visible column's word on the image's first line
    bool cross;   // the visible span runs past the image's right edge
    int64_t hOffset;
    int64_t loadAddr = 0;
    int64_t linesLeft = 0;

    // One load of c lines at address a, into TMEM word p when given, w words wide (J unless given).
    void load(int64_t c, int64_t a, int64_t p = -1, int64_t w = -1) {
        if (w < 0) w = J;
        if (p >= 0) rdp.setTile(7, 0, siz, static_cast<uint16_t>(J), static_cast<uint16_t>(p), 0, 0, 0, 0, 0, 0, 0);
        rdp.setTextureImage(0, siz, static_cast<uint16_t>(lineBytes / 2), static_cast<uint32_t>(a));
        rdp.loadTile(7, 0, 0, static_cast<uint16_t>(w * 16 - 16), static_cast<uint16_t>(wide ? 0 : c * 4 - 1));
    }

    // Moves the load position on by q lines, wrapping to the image's top.
    void advance(int64_t q) {
        const int64_t previous = linesLeft;
        linesLeft -= q;
        if (linesLeft <= 0) {
            loadAddr = row0 + (q - previous) * lineBytes;
            linesLeft = imageLines + previous - q;
        } else {
            loadAddr += q * lineBytes;
        }
    }

    // Loads the next q lines (plus the bilinear line), splitting the load where the image wraps.
    void loadLines(int64_t q) {
        const int64_t avail = linesLeft - (cross ? 1 : 0);
        const int64_t need = q + b;
        if (avail >= need) {
            load(need, loadAddr);
            loadAddr += q * lineBytes;
            linesLeft -= q;
            return;
        }
        const int64_t o = linesLeft & 1;
        const int64_t wrapAddr = o ? (((row0 - lineBytes) & 0xFFFFFF) | (base & 0xFF000000)) : row0;
        if (need - linesLeft > 0) load(need - linesLeft + o, wrapAddr, J * (linesLeft - o));
        if (cross) {
            // The part of the line past the image's right edge continues from the image's left edge.
            const int64_t A = (lineBytes - hOffset) >> 3;
            const int64_t odd = avail & 1;
            const int64_t B = J * (avail - odd);
            load(1 + odd, base - odd * lineBytes, B + A, J - A);
            load(1 + odd, loadAddr + (avail - odd) * lineBytes, B, A);
        }
        if (avail > 0) {
            load(avail, loadAddr, 0);
        } else {
            rdp.setTile(7, 0, siz, static_cast<uint16_t>(J), 0, 0, 0, 0, 0, 0, 0, 0);
        }
        advance(q);
    }
};

} // namespace

void gbiBackground1Cycle(State* state, DisplayList** cursor) {
    const std::optional<BackgroundRecord> record =
        readBackgroundRecord(*state, state->rsp->fromSegmentedMasked(gbiCommand(cursor).w1));
    if (!record) return;
    const BackgroundRecord& bg = *record;
    RDP& rdp = *state->rdp;
    const int64_t sx = bg.tmemW == 0 ? 1 : bg.tmemW, sy = bg.tmemH == 0 ? 1 : bg.tmemH;
    const int64_t imageW = bg.imageW, imageH = bg.imageH, frameW = bg.frameW, frameH = bg.frameH;
    const int64_t frameX = bg.frameX, frameY = bg.frameY;
    const bool flipped = (bg.imageFlip & 1) != 0;

    // The image's extent on screen, and the frame clipped to it and to the scissor.
    const int64_t iw = (imageW * 1024 / sx - 1) & ~int64_t{3};
    const int64_t ih = (imageH * 1024 / sy - 1) & ~int64_t{3};
    const FixedRect& scissor = rdp.scissor();
    const int64_t extra = std::max<int64_t>(0, frameW - iw);
    const int64_t x0 = flipped ? frameX + extra : frameX;
    const int64_t left = std::max<int64_t>(0, scissor.ulx - x0);
    const int64_t right = std::max<int64_t>(0, (frameW - extra) + x0 - scissor.lrx);
    const int64_t vw = frameW - extra - left - right;
    if (vw <= 0) return;
    const int64_t top = std::max<int64_t>(0, scissor.uly - frameY);
    const int64_t fh = frameH - std::max<int64_t>(0, frameH - ih);
    const int64_t vh = fh - top - std::max<int64_t>(0, frameY + fh - scissor.lry);
    if (vh <= 0) return;

    int64_t b = 0;
    if (state->rsp->objRenderMode & BilerpBit) {
        const EnhancementConfiguration* settings = state->ext.enhancementConfig;
        const bool fixMismatch = settings == nullptr || settings->fixBilerpMismatch;
        b = ((rdp.otherMode.high & TextureFilterMask) == BilerpFilter || !fixMismatch) ? 1 : 0;
    }

    // Where the visible part starts in the image (5 fraction bits), wrapped into it.
    int64_t sS = bg.imageX + ((sx * (flipped ? right : left)) >> 7);
    int64_t tT = bg.imageY + ((top * sy) >> 7);
    int64_t yo = bg.imageYorig;
    const int64_t widthTexels = imageW * 8, heightTexels = imageH * 8;
    if (sS >= widthTexels) {
        const int64_t wraps = sS / widthTexels;
        sS -= wraps * widthTexels;
        tT += 32 * wraps;
        yo += 32 * wraps;
    }
    if (tT >= heightTexels) {
        const int64_t wraps = tT / heightTexels;
        tT -= wraps * heightTexels;
        yo -= wraps * heightTexels;
    }
    const int64_t clippedLeft = x0 + left, clippedTop = frameY + top;

    const EnhancementConfiguration* enhancement = state->ext.enhancementConfig;
    uint64_t hash = 0;
    if (enhancement != nullptr && enhancement->framebufferFastPath) {
        setWholeBackgroundImage(*state, bg);
        if (beginWholeBackground(*state, bg, hash)) {
            // Loaded from the first visible line, which the tile's origin then stands for.
            const uint16_t lrs = static_cast<uint16_t>(imageW - 4), lrt = static_cast<uint16_t>(imageH - 4);
            const uint16_t ult = static_cast<uint16_t>((tT >> 5) << 2);
            rdp.setReplacementHash(0, hash);
            rdp.setTileSize(0, 0, ult, lrs, lrt);
            rdp.loadTile(7, 0, ult, lrs, lrt);
            rdp.texRect(static_cast<int32_t>(clippedLeft), static_cast<int32_t>(clippedTop & ~int64_t{3}),
                        static_cast<int32_t>(clippedLeft + vw), static_cast<int32_t>(clippedTop + vh), 0,
                        static_cast<int16_t>(sS), static_cast<int16_t>(tT), static_cast<int16_t>(sx),
                        static_cast<int16_t>(sy), false);
            rdp.clearReplacementHash(0);
            state->endDrawCallGroup();
            return;
        }
    }

    // TMEM geometry: words per line and lines per load.
    const bool wide = bg.imageSiz == 3;
    const int64_t k = 512 >> bg.imageSiz;
    const int64_t Y = wide ? 10240 : std::min(frameW * sx / 128 + 32 * b, widthTexels);
    const int64_t J = (Y + k - 1) / k + 1;
    const uint8_t loadSiz = wide ? 3 : 2;
    rdp.setTile(7, 0, loadSiz, static_cast<uint16_t>(J), 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.setTile(0, bg.imageFmt, bg.imageSiz, static_cast<uint16_t>(J), 0, static_cast<uint8_t>(bg.imagePal & 0xFF),
                1, 1, 15, 15, 0, 0);
    const int64_t d = wide ? 480 : (bg.imageFmt == 2 ? 256 : 512);
    const int64_t n = d / J - b;
    if (n < 1) {
        // An image line wider than TMEM holds: nothing can be loaded.
        state->endDrawCallGroup();
        return;
    }

    const int64_t base = state->rsp->fromSegmented(bg.imagePtr);
    ScaledLoads loads{.rdp = rdp,
                      .siz = loadSiz,
                      .wide = wide,
                      .J = J,
                      .b = b,
                      .lineBytes = ((imageW * 8) / k) << 3,
                      .imageLines = imageH / 4,
                      .base = base,
                      .row0 = base + ((sS / k) << 3),
                      .cross = sS + (((sx * vw) << 9) >> 16) + 32 * b >= widthTexels,
                      .hOffset = (sS / k) << 3};
    const int64_t K = n * (int64_t{1} << 20) / sy; // screen lines per load, 10 fraction bits
    const int64_t L0 = floorDiv((tT - yo) * 32, sy) << 10;
    const int64_t M = floorDiv(L0, K);
    const int64_t L = L0 - ((K * M) & ~int64_t{0x3FF});
    const int64_t t0 = sy * (L >> 10);
    const int16_t tFrac = static_cast<int16_t>((t0 / 32) & 0x1F);
    if (loads.imageLines < 1) {
        state->endDrawCallGroup();
        return;
    }
    int64_t i = n * M + yo / 32 + (t0 >> 10);
    i = ((i % loads.imageLines) + loads.imageLines) % loads.imageLines;
    loads.loadAddr = loads.row0 + i * loads.lineBytes;
    loads.linesLeft = loads.imageLines - i;
    const int64_t sStart = flipped ? -(sS & (k - 1)) - ((sx * vw) >> 7) : (sS & (k - 1));

    rdp.setTileSize(0, 0, 0, 0, 0);
    if (vh >= 4) {
        int64_t y = clippedTop / 4;
        int64_t u = vh / 4;
        const auto band = [&](int64_t h, int16_t t) {
            rdp.texRect(static_cast<int32_t>(clippedLeft), static_cast<int32_t>(y * 4),
                        static_cast<int32_t>(clippedLeft + vw), static_cast<int32_t>((y + h) * 4), 0,
                        static_cast<int16_t>(sStart), t, static_cast<int16_t>(sx), static_cast<int16_t>(sy), false);
        };
        // The first band starts part-way into its load.
        int64_t R = ((K * M) & 0x3FF) + K - L;
        int64_t h = R >> 10;
        int64_t q = n - (t0 >> 10);
        bool more = true;
        if (h > 0) {
            const int64_t rest = u - h;
            if (rest < 0) {
                q = std::min(n, q + ((rest * sy) >> 10) + 1);
                h = u;
            }
            loads.loadLines(std::max<int64_t>(q, 1));
            band(h, tFrac);
            more = rest > 0;
            R &= 0x3FF;
            y += h;
            u = rest;
        } else {
            loads.advance(q);
            more = u != 0;
        }
        while (more) {
            R += K;
            h = R >> 10;
            int64_t rest = u;
            if (h > 0) {
                rest = u - h;
                q = n;
                if (rest < 0) {
                    q = std::min(n, (rest * sy) / 1024 + n + 1);
                    h = u;
                }
                loads.loadLines(std::max<int64_t>(q, 1));
                band(h, 0);
                R &= 0x3FF;
                y += h;
            } else {
                loads.advance(n);
            }
            more = rest >= 1;
            u = rest;
        }
    }
    state->endDrawCallGroup();
}

} // namespace Lumara
