/*
 * Turns the raw words and records of a frame into readable text for the inspector. The functions
 * read their input without changing it and return strings or lines, leaving the drawing to the
 * caller. Small helpers cut bit fields out of a word, look up names and print numbers; a line then
 * carries its indent depth, its text and an optional second text for the same row. Data missing
 * from the workload is left out instead of read past the end. The viewport function differs from
 * the rest in that it returns a rectangle in quarter pixels.
 */
#include "lumara/inspector/draw_call_texts.h"

#include "lumara/dl/blender_emulation.h"
#include "lumara/frame/draw_call.h"
#include "lumara/frame/framebuffer_operation.h"
#include "lumara/frame/transform_group.h"
#include "lumara/frame/vi.h"
#include "lumara/frame/workload.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace Lumara {

namespace {

// Prints into a fixed buffer, so text beyond 255 characters is cut off, and returns it as a string
// of its own. The attribute lets the compiler check the arguments against the pattern.
__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...) {
    char buffer[256];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, arguments);
    va_end(arguments);
    return buffer;
}

// Shifts the field down and masks it to count bits: bits(0x00200000, 20, 2) gives 2. The count
// must stay below 32, as a shift by the full width is undefined.
uint32_t bits(uint32_t word, uint32_t low, uint32_t count) {
    return (word >> low) & ((1u << count) - 1);
}

int bit(uint32_t word, uint32_t index) {
    return static_cast<int>((word >> index) & 1);
}

// A value past the table and a null entry within it both come out as "Unknown (n)", so a table can
// leave gaps for values that have no name.
template <size_t N> std::string named(const std::array<const char*, N>& names, uint32_t value) {
    return value < N && names[value] != nullptr ? names[value]
                                                : format("Unknown (%d)", static_cast<int>(value));
}

// The depth comes last, so an indented line without a second text passes {} in between.
TextLine line(std::string text, std::string sameLine = {}, uint32_t depth = 0) {
    return TextLine{depth, std::move(text), std::move(sameLine)};
}

} // namespace

std::string imageFormatName(uint32_t format) {
    // The null entry holds the place of value 1 so that the later names keep their positions: 1
    // gives "Unknown (1)" and 2 gives "G_IM_FMT_CI".
    static constexpr std::array<const char*, 5> names = {"G_IM_FMT_RGBA", nullptr, "G_IM_FMT_CI",
                                                         "G_IM_FMT_IA", "G_IM_FMT_I"};
    return named(names, format);
}

std::string pixelSizeName(uint32_t size) {
    static constexpr std::array<const char*, 4> names = {"G_IM_SIZ_4b", "G_IM_SIZ_8b", "G_IM_SIZ_16b",
                                                         "G_IM_SIZ_32b"};
    return named(names, size);
}

std::string clampMirrorName(uint32_t mode) {
    static constexpr std::array<const char*, 4> names = {"G_TX_WRAP", "G_TX_MIRROR", "G_TX_CLAMP",
                                                         "G_TX_MIRROR | G_TX_CLAMP"};
    return named(names, mode);
}

// The names are string literals, so the returned pointer stays valid and callers have nothing to
// free.
const char* framebufferOperationName(uint32_t kind) {
    switch (kind) {
    case FramebufferOperation::WriteChanges:
        return "WriteChanges";
    case FramebufferOperation::CreateTileCopy:
        return "CreateTileCopy";
    case FramebufferOperation::ReinterpretTile:
        return "ReinterpretTile";
    default:
        return "Unknown";
    }
}

std::vector<TextLine> rectangleLines(const DrawCall& call) {
    const FixedRect& r = call.rect;
    // The steps are signed 5.10 values; the line shows their 32-bit sign extension as unsigned.
    const int32_t dsdx = call.dsdx;
    const int32_t dtdy = call.dtdy;
    // Rectangle edges are in quarter pixels, so 320 also prints as 80.00. The steps have ten
    // fraction bits: 1024 prints as 1.000000, and -512 as 4294966784 (-0.500000).
    return {
        line(format("Rect: %d %d %d %d (%0.2f %0.2f %0.2f %0.2f)", r.ulx, r.uly, r.lrx, r.lry, r.ulx / 4.0,
                    r.uly / 4.0, r.lrx / 4.0, r.lry / 4.0)),
        line(format("Dsdx: %u (%0.6f)", static_cast<uint32_t>(dsdx), dsdx / 1024.0)),
        line(format("Dtdy: %u (%0.6f)", static_cast<uint32_t>(dtdy), dtdy / 1024.0)),
    };
}

// The lines come from the low word; the high word is needed only because the blender emulation is
// worked out from both.
std::vector<TextLine> otherModeLowLines(uint32_t l, uint32_t h) {
    static constexpr std::array<const char*, 4> alphaCompare = {"G_AC_NONE", "G_AC_THRESHOLD", "UNKNOWN",
                                                                "G_AC_DITHER"};
    static constexpr std::array<const char*, 4> coverage = {"CVG_DST_CLAMP", "CVG_DST_WRAP", "CVG_DST_FULL",
                                                            "CVG_DST_SAVE"};
    static constexpr std::array<const char*, 4> zMode = {"ZMODE_OPA", "ZMODE_INTER", "ZMODE_XLU",
                                                         "ZMODE_DEC"};
    // The name tables have four entries and are indexed by two-bit fields, so no lookup can leave
    // its table. With l = 0x0200, the field at bit 8 is 2 and gives "CVG_DST_FULL".
    std::vector<TextLine> lines = {
        line(std::string("Alpha compare: ") + alphaCompare[bits(l, 0, 2)]),
        line(std::string("Coverage destination: ") + coverage[bits(l, 8, 2)]),
        line(format("Coverage multiply alpha: %d", bit(l, 12))),
        line(format("Alpha coverage select: %d", bit(l, 13))),
        line(format("Color on coverage: %d", bit(l, 7))),
        line(format("Anti-aliasing enabled: %d", bit(l, 3))),
        line(bit(l, 2) != 0 ? "Z source: G_ZS_PRIM" : "Z source: G_ZS_PIXEL"),
        line(format("Z compare: %d", bit(l, 4))),
        line(format("Z update: %d", bit(l, 5))),
        line(std::string("Z mode: ") + zMode[bits(l, 10, 2)]),
        line(format("Force blender: %d", bit(l, 14))),
    };
    const BlenderEmulation blender(l, h);
    lines.push_back(line(format("Blender cycles used: %d", static_cast<int>(blender.cyclesUsed))));
    lines.push_back(line(format("Blender cycles computed: %d", static_cast<int>(blender.cyclesComputed))));
    lines.push_back(line(format("Blender simple emulation: %d", blender.simpleEmulation ? 1 : 0)));
    // The approximation, like the three extra lines per cycle below, is listed only when the
    // simple emulation isn't in use.
    if (!blender.simpleEmulation) {
        lines.push_back(line(format("Blender approximation: %d", static_cast<int>(blender.approximation))));
    }
    // Both cycles are listed whatever the counts above say, so compare them with "Blender cycles
    // computed" before reading the second one as active.
    for (uint32_t i = 0; i < 2; i++) {
        const BlenderEmulation::Cycle& c = blender.cycles[i];
        const char* p = blenderColorInputName(c.p);
        const char* m = blenderColorInputName(c.m);
        const char* a = blenderAInputName(c.a);
        const char* b = blenderBInputName(c.b);
        lines.push_back(line(format("Cycle #%d:", static_cast<int>(i))));
        lines.push_back(line(format("P: %s", p), {}, 1));
        lines.push_back(line(format("M: %s", m), {}, 1));
        lines.push_back(line(format("A: %s", a), {}, 1));
        lines.push_back(line(format("B: %s", b), {}, 1));
        // Only the last computed cycle shows the division by A + B. With two computed cycles that
        // is cycle 1, and cycle 0 shows the bare sum; with one it is cycle 0.
        const bool divided = i + 1 == blender.cyclesComputed;
        lines.push_back(line(format("Color = (%s * %s + %s * %s)", p, a, m, b),
                             divided ? format(" / (%s + %s)", a, b) : std::string(), 1));
        if (!blender.simpleEmulation) {
            lines.push_back(line(format("Passthrough: %d", c.passthrough ? 1 : 0), {}, 1));
            lines.push_back(
                line(format("Numerator can overflow: %d", c.numeratorCanOverflow ? 1 : 0), {}, 1));
            lines.push_back(
                line(format("Uses framebuffer color: %d", c.usesFramebufferColor ? 1 : 0), {}, 1));
        }
    }
    return lines;
}

// As in the low word, two-bit fields index tables of four, so the unnamed values need an "Unknown"
// entry of their own instead of a range check. For h = 0x00100000 the field at bit 20 is 1, which
// gives "G_CYC_2CYCLE".
std::vector<TextLine> otherModeHighLines(uint32_t h) {
    static constexpr std::array<const char*, 4> cycleType = {"G_CYC_1CYCLE", "G_CYC_2CYCLE", "G_CYC_COPY",
                                                             "G_CYC_FILL"};
    static constexpr std::array<const char*, 4> filter = {"G_TF_POINT", "Unknown", "G_TF_BILERP",
                                                          "G_TF_AVERAGE"};
    static constexpr std::array<const char*, 4> detail = {"G_TD_CLAMP", "G_TD_SHARPEN", "G_TD_DETAIL",
                                                          "G_TD_SHARPEN | G_TD_DETAIL"};
    static constexpr std::array<const char*, 4> lut = {"G_TT_NONE", "Unknown", "G_TT_RGBA16", "G_TT_IA16"};
    static constexpr std::array<const char*, 4> alphaDither = {"G_AD_PATTERN", "G_AD_NOTPATTERN",
                                                               "G_AD_NOISE", "G_AD_DISABLE"};
    static constexpr std::array<const char*, 4> rgbDither = {"G_CD_MAGICSQ", "G_CD_BAYER", "G_CD_NOISE",
                                                             "G_CD_DISABLE"};
    return {
        line("Cycle type:", cycleType[bits(h, 20, 2)]),
        line("Texture filtering:", filter[bits(h, 12, 2)]),
        line("Texture detail:", detail[bits(h, 17, 2)]),
        line("Texture LUT:", lut[bits(h, 14, 2)]),
        line("Alpha Dither:", alphaDither[bits(h, 4, 2)]),
        line("RGB Dither:", rgbDither[bits(h, 6, 2)]),
        line(format("Combiner key: %s", bit(h, 8) != 0 ? "G_CK_KEY" : "G_CK_NONE")),
        line(format("Texture LOD: %s", bit(h, 16) != 0 ? "G_TL_LOD" : "G_TL_TILE")),
        line(format("Texture perspective: %s", bit(h, 19) != 0 ? "G_TP_PERSP" : "G_TP_NONE")),
    };
}

// Most flags sit at fixed bits, but the cull and smooth shading bits are found through masks
// stored in the draw call. The cull flags are printed in place, not shifted down: with mask 0x3000
// and bit 0x1000 set, the line shows 4096.
std::vector<TextLine> geometryModeLines(const DrawCall& call) {
    const uint32_t g = call.geometryMode;
    return {
        line(format("Lighting: %d", bit(g, 17))),
        line(format("Point lighting: %d", bit(g, 22))),
        line(format("Texture gen: %d", bit(g, 18))),
        line(format("Texture gen linear: %d", bit(g, 19))),
        line(format("Fog: %d", bit(g, 16))),
        line(format("Cull flags: %u", g & call.cullMask)),
        line(format("Shading: %u", static_cast<uint32_t>(bit(g, 2)))),
        line(format("Shading smooth: %u", (g & call.shadingSmoothMask) != 0 ? 1u : 0u)),
    };
}

// Lists the vertices of indexed triangles, three face indices per triangle. A vertex shared by
// several triangles appears once for each use.
std::vector<std::string> vertexContentLines(const Workload& w, const DrawCall& call) {
    std::vector<std::string> lines;
    // Computed in 64 bits, since three times the triangle count plus the start could overflow 32.
    // The loop also stops at the end of the face index list.
    const uint64_t end = static_cast<uint64_t>(call.faceIndexStart) + 3ull * call.triangleCount;
    for (uint64_t i = call.faceIndexStart; i < end && i < w.faceIndices.size(); i++) {
        const uint64_t v = w.faceIndices[i];
        // Every array read below is tested here with its own stride: three floats per position,
        // two per texture coordinate, four bytes per colour and one entry elsewhere. Vertex 4
        // therefore needs at least 15 position floats. An array added to the printed line needs a
        // test here too.
        const bool present =
            (v + 1) * 3 <= w.positions.size() && (v + 1) * 2 <= w.texcoords.size() &&
            (v + 1) * 4 <= w.colors.size() && v < w.viewProjIndices.size() && v < w.worldIndices.size() &&
            v < w.fogIndices.size() && v < w.lightIndices.size() && v < w.lightCounts.size() &&
            v < w.lookAtIndices.size() && v < w.clipPositions.size() && v < w.screenPositions.size();
        // Skips instead of stopping, because indices come in any order and a later one may point
        // to a vertex that is present.
        if (!present) continue;
        const float* p = &w.positions[v * 3];
        const float* tc = &w.texcoords[v * 2];
        const uint8_t* c = &w.colors[v * 4];
        const Float4& tf = w.clipPositions[v];
        const Float4& scr = w.screenPositions[v];
        // The number after # is the place in the face index list, while INDEX is the vertex it
        // refers to.
        lines.push_back(format(
            "#%u: INDEX %u POS %0.2f %0.2f %0.2f TC %0.2f %0.2f NORM/COL %u %u %u %u VIEWPROJ %u "
            "WORLD %u FOG %u LIGHT %u/%u LOOKAT %u POS_TF %0.2f %0.2f %0.2f %0.2f POS_SCR %0.2f "
            "%0.2f %0.4f",
            static_cast<uint32_t>(i), static_cast<uint32_t>(v), p[0], p[1], p[2], tc[0], tc[1], c[0], c[1],
            c[2], c[3], w.viewProjIndices[v], w.worldIndices[v], w.fogIndices[v], w.lightIndices[v],
            w.lightCounts[v], w.lookAtIndices[v], tf.x, tf.y, tf.z, tf.w, scr.x, scr.y, scr.z));
    }
    return lines;
}

// Lists the vertices of triangles that have no index list: the running number is itself the
// vertex, starting at rawFaceIndexStart. The colours here are floats, not bytes as for indexed
// vertices.
std::vector<std::string> triangleContentLines(const Workload& w, const DrawCall& call) {
    std::vector<std::string> lines;
    const uint64_t end = static_cast<uint64_t>(call.rawFaceIndexStart) + 3ull * call.triangleCount;
    for (uint64_t i = call.rawFaceIndexStart; i < end; i++) {
        if ((i + 1) * 4 > w.rectPositions.size() || (i + 1) * 2 > w.rectTexcoords.size() ||
            (i + 1) * 4 > w.rectColors.size()) {
            // The vertex number only grows, so once one vertex doesn't fit the arrays, no later
            // one will. Vertex 2 needs 12 position floats, 6 texture coordinates and 12 colour
            // floats.
            break;
        }
        const float* p = &w.rectPositions[i * 4];
        const float* tc = &w.rectTexcoords[i * 2];
        const float* c = &w.rectColors[i * 4];
        lines.push_back(format("#%u: POS %0.3f %0.3f %0.3f %0.3f TC %0.3f %0.3f COL %0.3f %0.3f %0.3f %0.3f",
                               static_cast<uint32_t>(i), p[0], p[1], p[2], p[3], tc[0], tc[1], c[0], c[1],
                               c[2], c[3]));
    }
    return lines;
}

std::vector<TextLine> framebufferOperationLines(const FramebufferOperation& operation) {
    // The name line comes first for every kind; an unknown kind yields "Unknown" and nothing more.
    // Below, only the member that matches the kind is read.
    std::vector<TextLine> lines = {line(framebufferOperationName(operation.kind))};
    if (operation.kind == FramebufferOperation::WriteChanges) {
        const auto& o = operation.writeChanges;
        lines.push_back(line(format("Address: 0x%08X", o.address)));
        lines.push_back(line(format("Tile ID: %llu", static_cast<unsigned long long>(o.scratchTextureId))));
    } else if (operation.kind == FramebufferOperation::CreateTileCopy) {
        const auto& o = operation.createTileCopy;
        lines.push_back(line(format("Address (Operation): 0x%08X", o.address)));
        lines.push_back(line(format("Tile ID: %llu", static_cast<unsigned long long>(o.tileCopyId))));
        lines.push_back(line(format("Address (Tile): 0x%08X", o.tile.address)));
        lines.push_back(line(format("Left: %u", o.tile.left)));
        lines.push_back(line(format("Top: %u", o.tile.top)));
        lines.push_back(line(format("Right: %u", o.tile.right)));
        lines.push_back(line(format("Bottom: %u", o.tile.bottom)));
        lines.push_back(line("Pixel Size:", pixelSizeName(o.tile.siz)));
        lines.push_back(line("Pixel Format:", imageFormatName(o.tile.fmt)));
    } else if (operation.kind == FramebufferOperation::ReinterpretTile) {
        const auto& o = operation.reinterpretTile;
        lines.push_back(
            line(format("Source Tile ID: %llu", static_cast<unsigned long long>(o.sourceTileCopyId))));
        lines.push_back(line("Source Pixel Size:", pixelSizeName(o.sourceSiz)));
        lines.push_back(line("Source Pixel Format:", imageFormatName(o.sourceFmt)));
        lines.push_back(line(
            format("Destination Tile ID: %llu", static_cast<unsigned long long>(o.destinationTileCopyId))));
        lines.push_back(line("Destination Pixel Size:", pixelSizeName(o.destinationSiz)));
        lines.push_back(line("Destination Pixel Format:", imageFormatName(o.destinationFmt)));
        lines.push_back(line(format("UL Scale S: %d", o.ulScaleS)));
        lines.push_back(line(format("UL Scale T: %d", o.ulScaleT)));
        lines.push_back(line(format("Texel Shift: %u %u", o.texelShift[0], o.texelShift[1])));
        lines.push_back(line(format("Texel Mask: 0x%X 0x%X", o.texelMask[0], o.texelMask[1])));
        lines.push_back(line(format("TLUT Hash: 0x%016llx", static_cast<unsigned long long>(o.tlutHash))));
    }
    return lines;
}

// The labels are shorter than the fields and don't always match them: LOOKAT prints extraMode, and
// ORDER prints drawCallMatching.
std::string transformGroupText(const TransformGroup& g) {
    return format(
        "0x%08X (POS %u ROT %u SCA %u SKEW %u PERSP %u VERT %u TC %u TILE %u LOOKAT %u ORDER %u ASPECT %u "
        "EDIT %u)",
        g.id, g.translationMode, g.rotationMode, g.scaleMode, g.skewMode, g.perspectiveMode, g.vertexMode,
        g.texcoordMode, g.tileMode, g.extraMode, g.drawCallMatching, g.aspectMode, g.editable);
}

// Works out the screen rectangle of viewport t from its scale, its translation and four clip
// ratios. If the viewport or any of its four ratios is missing, a default FixedRect is returned.
FixedRect viewportRect(const Workload& workload, uint32_t t) {
    if (t >= workload.viewports.size() ||
        (static_cast<uint64_t>(t) + 1) * 4 > workload.viewportClipRatios.size()) {
        return FixedRect();
    }
    const Viewport& v = workload.viewports[t];
    const int16_t* ratio = workload.viewportClipRatios.data() + static_cast<size_t>(t) * 4;
    // Moves from the viewport's centre by ratio times scale, then converts to quarter pixels,
    // rounding to the nearest. With translate 160 and scale 160, ratio 1 gives 0 and ratio -1
    // gives 1280, which is pixel 320.
    const auto edge = [](float translate, int16_t r, float scale) {
        return static_cast<int32_t>(std::lround((translate - static_cast<float>(r) * scale) * 4.0f));
    };
    // Ratios 0 and 2 belong to the x axis, 1 and 3 to the y axis.
    const int32_t x0 = edge(v.translate[0], ratio[0], v.scale[0]);
    const int32_t x1 = edge(v.translate[0], ratio[2], v.scale[0]);
    const int32_t y0 = edge(v.translate[1], ratio[1], v.scale[1]);
    const int32_t y1 = edge(v.translate[1], ratio[3], v.scale[1]);
    // A negative scale or swapped ratio signs would reverse the edges, so they are sorted to keep
    // the upper left below the lower right.
    return FixedRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

namespace {

// Serves both burst registers, which are split in the same way. For 0x03E52239 the lines show 57,
// 34, 5 and 62.
void burstLines(std::vector<TextLine>& lines, uint32_t burst) {
    lines.push_back(line(format("H Sync Width: %u", bits(burst, 0, 8)), {}, 1));
    lines.push_back(line(format("Color Width: %u", bits(burst, 8, 8)), {}, 1));
    lines.push_back(line(format("V Sync Width: %u", bits(burst, 16, 4)), {}, 1));
    lines.push_back(line(format("Color Start: %u", bits(burst, 20, 10)), {}, 1));
}

} // namespace

// Lists the VI registers in a fixed order: a register with several fields gets a heading at depth
// 0 and its fields at depth 1, and a plain one gets a single line.
std::vector<TextLine> viRegisterLines(const VI& vi) {
    static constexpr std::array<const char*, 4> type = {"BLANK", "RESERVED", "16_BIT", "TYPE_32_BIT"};
    static constexpr std::array<const char*, 4> antiAliasing = {
        "RESAMP_ALWAYS_FETCH", "RESAMP_FETCH_IF_NEEDED", "RESAMP_ONLY", "Unknown"};
    const uint32_t s = vi.status;
    // A status of 0x311E reads as type "16_BIT", with gamma dither, gamma correction and divot at
    // 1, "RESAMP_FETCH_IF_NEEDED" and a pixel advance of 3.
    std::vector<TextLine> lines = {
        line("Status:"),
        line("Type:", type[bits(s, 0, 2)], 1),
        line(format("Gamma Dither Enable: %u", bits(s, 2, 1)), {}, 1),
        line(format("Gamma Correction Enable: %u", bits(s, 3, 1)), {}, 1),
        line(format("Divot Enable: %u", bits(s, 4, 1)), {}, 1),
        line(format("V Bus Clock Enable: %u", bits(s, 5, 1)), {}, 1),
        line(format("Serrate: %u", bits(s, 6, 1)), {}, 1),
        line(format("Test Mode: %u", bits(s, 7, 1)), {}, 1),
        line("Anti-Aliasing Mode:", antiAliasing[bits(s, 8, 2)], 1),
        line(format("Reserved: %u", bits(s, 10, 1)), {}, 1),
        line(format("Diagnostics: %u", bits(s, 11, 1)), {}, 1),
        line(format("Pixel Advance: %u", bits(s, 12, 4)), {}, 1),
        line(format("Dither Filter: %u", bits(s, 16, 1)), {}, 1),
        line(format("Origin: %u / 0x%X", vi.origin, vi.origin)),
        line(format("Width: %u", vi.width)),
        line(format("Intr: %u", vi.vIntr)),
        line(format("V Current Line: %u", vi.vCurrent)),
        line("Burst:"),
    };
    burstLines(lines, vi.burst);
    lines.push_back(line(format("V Sync: %u", vi.vSync)));
    lines.push_back(line("H Sync:"));
    // Two fields share this word: 0x00150C15 gives an H Sync of 3093 from the low 12 bits and a
    // leap of 21 from bit 16 upwards.
    lines.push_back(line(format("H Sync: %u", bits(vi.hSync, 0, 12)), {}, 1));
    lines.push_back(line(format("Leap: %u", bits(vi.hSync, 16, 5)), {}, 1));
    lines.push_back(line("Leap:"));
    // The upper half holds A and the lower half B, so the first line reads the higher bits.
    lines.push_back(line(format("Leap A: %u", bits(vi.leap, 16, 12)), {}, 1));
    lines.push_back(line(format("Leap B: %u", bits(vi.leap, 0, 12)), {}, 1));
    lines.push_back(line("H Region:"));
    // Start is in the upper half and end in the lower: 0x006C02EC gives 108 and 748. The vertical
    // region below is split the same way.
    lines.push_back(line(format("H Start: %u", bits(vi.hStart, 16, 10)), {}, 1));
    lines.push_back(line(format("H End: %u", bits(vi.hStart, 0, 10)), {}, 1));
    lines.push_back(line("V Region:"));
    lines.push_back(line(format("V Start: %u", bits(vi.vStart, 16, 10)), {}, 1));
    lines.push_back(line(format("V End: %u", bits(vi.vStart, 0, 10)), {}, 1));
    lines.push_back(line("V Burst:"));
    burstLines(lines, vi.vBurst);
    lines.push_back(line("X Transform:"));
    // The scale and offset lines print values computed by VI's own methods, not raw register
    // fields like the lines above.
    lines.push_back(line(format("X Scale: %f", static_cast<double>(vi.xScaleFactor())), {}, 1));
    lines.push_back(line(format("X Offset: %f", static_cast<double>(vi.xOffset())), {}, 1));
    lines.push_back(line("Y Transform:"));
    lines.push_back(line(format("Y Scale: %f", static_cast<double>(vi.yScaleFactor())), {}, 1));
    lines.push_back(line(format("Y Offset: %f", static_cast<double>(vi.yOffset())), {}, 1));
    return lines;
}

} // namespace Lumara
