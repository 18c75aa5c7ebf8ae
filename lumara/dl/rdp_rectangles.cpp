// The rasteriser's own primitives: fill and texture rectangles and the decoded edge-coefficient
// triangles of raw command lists. Each goes into a screen-space projection of the current
// framebuffer pair (kind 3 for rectangles, 4 for raw triangles) with transform 0.
#include "lumara/app/enhancement_configuration.h"
#include "lumara/dl/draw_attribute_names.h"
#include "lumara/dl/geometry_mode_bits.h"
#include "lumara/dl/quarter_pixels.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/state.h"
#include "lumara/frame/workload.h"

#include <cstdlib>

namespace Lumara {

namespace {

constexpr uint32_t copyOrFillBit = 1u << 21; // other-mode high: cycle type 2 or 3
constexpr uint32_t cycleTypeCopy = 2;

// The two triangles of a rectangle in the unit square that the draw call's rectangle places.
constexpr float cornerXY[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, -1}};

// A texture coordinate d pixels from the start coordinate (s10.5) at step delta (s5.10), in texels.
float stepCoordinate(int32_t start, int32_t d, int32_t delta) {
    return static_cast<float>((int64_t{128} * start + int64_t{4} * d * delta) >> 7) / 32.0f;
}

} // namespace

void RDP::useTexture(uint8_t tile, uint8_t levels) {
    DrawCall& call = state->drawCall;
    if (!call.textureEnabled || call.firstTile != tile || call.tileLevels != levels) {
        call.textureEnabled = true;
        call.firstTile = tile;
        call.tileLevels = levels;
        mark(DrawAttribute::Texture);
    }
}

void RDP::recordDrawnArea(const FixedRect& area, bool writesDepth) {
    const FixedRect& current = scissor();
    if (current.isNull()) return;
    FramebufferPair& pair = state->currentFramebufferPair();
    pair.rectArea.merge(current);
    const FixedRect drawn = current.intersection(area);
    if (drawn.isNull()) return;
    pair.colorArea.merge(drawn);
    if (writesDepth) pair.depthArea.merge(drawn);
}

void RDP::fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    fillRectAligned(ulx, uly, lrx, lry, rectAlignment);
}

void RDP::fillRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const ExtendedAlignment& a) {
    if (lrx < ulx || lry < uly) return;
    // Copy and fill modes include the lower-right pixel.
    if (otherMode.high & copyOrFillBit) {
        lrx |= 3;
        lry |= 3;
    }
    drawRect(ulx, uly, lrx, lry, 0, 0, 0, 0, 0, false, a);
}

void RDP::texRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                  int16_t dsdx, int16_t dtdy, bool flip) {
    texRectAligned(ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy, flip, rectAlignment);
}

void RDP::texRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s,
                         int16_t t, int16_t dsdx, int16_t dtdy, bool flip, const ExtendedAlignment& a) {
    useTexture(tile, 1);
    if (((otherMode.high >> 20) & 3) == cycleTypeCopy) {
        // Copy mode includes the lower-right pixel and steps four texels per unit of dsdx.
        lrx |= 3;
        lry |= 3;
        dsdx = static_cast<int16_t>(dsdx >> 2);
    }
    drawRect(ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy, flip, a);
}

void RDP::drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t, int16_t s, int16_t t,
                   int16_t dsdx, int16_t dtdy, bool flip, const ExtendedAlignment& a) {
    if (otherMode.high & copyOrFillBit) {
        ulx &= ~3;
        uly &= ~3;
    }
    ulx += a.leftOffset;
    uly += a.topOffset;
    lrx += a.rightOffset;
    lry += a.bottomOffset;
    const EnhancementConfiguration* enhancement = state->ext.enhancementConfig;
    const FixedRect& current = scissor();
    if (enhancement != nullptr && enhancement->fixRectLR && !current.isNull()) {
        // Edges within a pixel of the scissor's lower right reach it.
        if (std::abs(int64_t{current.lrx} - lrx) < 5 && ulx < current.lrx) lrx = current.lrx;
        if (std::abs(int64_t{current.lry} - lry) < 5 && uly < current.lry) lry = current.lry;
    }
    lrx = applyOrigin(lrx, a.rightOrigin);
    ulx = applyOrigin(ulx, a.leftOrigin);
    const FixedRect rect(ulx, uly, lrx, lry);
    if (rect.isNull()) return;

    // Every rectangle is a draw call of its own.
    checkFramebufferPair();
    state->flush();
    FramebufferPair& pair = state->currentFramebufferPair();
    if (!pair.lastProjectionMatches(0, Projection::Rectangle)) pair.addProjection(0, Projection::Rectangle);
    recordDrawnArea(rect, (otherMode.low & depthUpdateBit) != 0);

    const bool flushed = state->flushIfChanged();
    DrawCall& call = state->drawCall;
    call.minWorldTransformIndex = call.maxWorldTransformIndex = 0;
    call.rect = rect;
    call.dsdx = dsdx;
    call.dtdy = dtdy;
    call.rectHorizontalOrigin = a.leftOrigin;
    call.rectVerticalOrigin = a.rightOrigin;
    call.rectAdjustMode = rectFlag;
    if (flushed) state->applyChangedAttributes();

    Workload& workload = state->workload();
    for (const auto& corner : cornerXY) {
        workload.rectPositions.insert(workload.rectPositions.end(), {corner[0], corner[1], 0.0f, 1.0f});
        workload.rectColors.insert(workload.rectColors.end(), {0.0f, 0.0f, 0.0f, 0.0f});
    }

    // Texture coordinates at the corners; a top edge inside a pixel starts half a row step later.
    int32_t width = rect.width(1, 1), height = rect.height(1, 1);
    if (flip) std::swap(width, height);
    const float m = (uly & 3) != 0 ? static_cast<float>(dtdy >> 5) / 32.0f : 0.0f;
    const float s0 = s / 32.0f, t0 = t / 32.0f + m;
    const float s1 = stepCoordinate(s, width, dsdx), t1 = stepCoordinate(t, height, dtdy) + m;
    const float texcoords[6][2] = {
        {s0, t0}, {flip ? s0 : s1, flip ? t1 : t0}, {flip ? s1 : s0, flip ? t0 : t1},
        {s1, t1}, {flip ? s0 : s1, flip ? t1 : t0}, {flip ? s1 : s0, flip ? t0 : t1}};
    for (const auto& st : texcoords)
        workload.rectTexcoords.insert(workload.rectTexcoords.end(), {st[0], st[1]});
    call.triangleCount += 2;

    // The tiles sample only what the scissor lets through.
    if (current.isNull() || current.fullyContains(rect)) {
        extendTileCoordinates(s0, t0);
        extendTileCoordinates(s1, t1);
        return;
    }
    const FixedRect visible = current.intersection(rect);
    if (visible.isNull()) return;
    int32_t dl = visible.left(1) - rect.left(1), dt = visible.top(1) - rect.top(1);
    int32_t dr = visible.right(1) - rect.left(1), db = visible.bottom(1) - rect.top(1);
    if (flip) {
        std::swap(dl, dt);
        std::swap(dr, db);
    }
    extendTileCoordinates(stepCoordinate(s, dl, dsdx), stepCoordinate(t, dt, dtdy) + m);
    extendTileCoordinates(stepCoordinate(s, dr, dsdx), stepCoordinate(t, db, dtdy) + m);
}

void RDP::drawRawTriangles(uint32_t count, const float positions[], const float texcoords[],
                           const float colors[], uint8_t tile, uint8_t level) {
    useTexture(tile, static_cast<uint8_t>(level + 1));
    checkFramebufferPair();
    if (!state->currentFramebufferPair().lastProjectionMatches(0, Projection::Triangle)) {
        state->flush();
        state->currentFramebufferPair().addProjection(0, Projection::Triangle);
    }
    const bool flushed = state->flushIfChanged();
    DrawCall& call = state->drawCall;
    call.minWorldTransformIndex = call.maxWorldTransformIndex = 0;
    if (flushed) state->applyChangedAttributes();

    Workload& workload = state->workload();
    const size_t corners = size_t{3} * count;
    workload.rectPositions.insert(workload.rectPositions.end(), positions, positions + 4 * corners);
    workload.rectTexcoords.insert(workload.rectTexcoords.end(), texcoords, texcoords + 2 * corners);
    workload.rectColors.insert(workload.rectColors.end(), colors, colors + 4 * corners);
    call.triangleCount += count;

    QuarterPixelBounds bounds;
    for (size_t i = 0; i < corners; i++) bounds.add(positions[4 * i], positions[4 * i + 1]);
    recordDrawnArea(bounds.rect, (otherMode.low & depthUpdateBit) != 0);
}

} // namespace Lumara
