// Triangles: culling, the framebuffer pair and projection they belong to, their indices in the
// pending draw call and the areas they draw into; vertex edits after a load, and marker regions
// anchored at one vertex.
#include "lumara/dl/draw_attribute_names.h"
#include "lumara/dl/geometry_mode_bits.h"
#include "lumara/dl/quarter_pixels.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"
#include "lumara/frame/workload.h"

#include <algorithm>
#include <cassert>

namespace Lumara {

namespace {

// Appends a copy of the width entries of one vertex.
template <typename Element> void copyEntries(std::vector<Element>& list, uint64_t from, uint32_t width) {
    // The vertex number is scaled by the width: vertex 5 in a list of width 3 has entries 15 to
    // 17. Indexing afresh each time matters, since push_back may move the storage.
    for (uint32_t i = 0; i < width; i++) {
        const Element value = list[from * width + i];
        list.push_back(value);
    }
}

} // namespace

// False means the slot is out of range or stale, and the caller must then ignore the output, which
// may already have been written.
bool RSP::slotVertex(uint32_t slot, uint64_t& vertex) const {
    if (slot >= VertexSlots) return false;
    vertex = vertexIndices[slot];
    // A slot not loaded since the workload began points at nothing of it.
    return vertex < state->workload().vertexCount();
}

// With raw set the three numbers are vertex indices of the workload; otherwise they are slots.
void RSP::drawTriangle(uint32_t i0, uint32_t i1, uint32_t i2, bool raw) {
    const uint32_t mode = geometryMode();
    // With CullBoth 0 the test below holds for every triangle; only tests draw before a
    // microcode has set it.
    assert(cullBothMask != 0 && "triangle drawn before the microcode set its cull bits");
    if ((mode & cullBothMask) == cullBothMask) return;

    uint32_t corners[3] = {i0, i1, i2};
    // Exchanging two corners reverses the winding, so front culling turns into back culling and
    // the facing test below needs one sign.
    if ((mode & cullBothMask) == cullFrontMask) std::swap(corners[0], corners[2]);
    uint64_t vertex[3];
    for (uint32_t c = 0; c < 3; c++) {
        if (raw) {
            vertex[c] = corners[c];
            // A bad corner drops the whole triangle before anything has been flushed or appended.
            if (vertex[c] >= state->workload().vertexCount()) return;
        } else if (!slotVertex(corners[c], vertex[c])) {
            return;
        }
    }

    // This may change which framebuffer pair is current, so it comes before the projection is
    // compared with that pair's last one.
    state->rdp->checkFramebufferPair();
    const uint32_t kind = projectionKind();
    if (!state->currentFramebufferPair().lastProjectionMatches(projectionIndex, kind)) {
        // Triangles gathered so far belong to the earlier projection and must leave before a new
        // one is added.
        state->flush();
        addProjection(kind);
    }
    DrawCall& call = state->drawCall;
    if (call.textureEnabled != (textureOn != 0) || call.firstTile != textureTile ||
        call.tileLevels != textureLevels) {
        call.textureEnabled = textureOn != 0;
        call.firstTile = textureTile;
        call.tileLevels = textureLevels;
        state->markAttributeChanged(DrawAttribute::Texture);
    }
    // Done before any index is appended, so a triangle with new attributes starts a new draw call
    // instead of joining the old one.
    if (state->flushIfChanged()) state->applyChangedAttributes();

    Workload& workload = state->workload();
    for (uint32_t c = 0; c < 3; c++) {
        // The bit tells modifyVertex that a triangle depends on this slot's vertex. Slot 70 is bit
        // 6 of word 1. Raw corners are not slots and have no bit.
        if (!raw) usedVertices[corners[c] / 64] |= uint64_t{1} << (corners[c] % 64);
        const uint64_t n = vertex[c];
        state->rdp->extendTileCoordinates(workload.texcoords[2 * n], workload.texcoords[2 * n + 1]);
        workload.faceIndices.push_back(static_cast<uint32_t>(n));
        const uint16_t transform = workload.worldIndices[n];
        // The call keeps the lowest and highest transform index its vertices use.
        call.minWorldTransformIndex = std::min(call.minWorldTransformIndex, transform);
        call.maxWorldTransformIndex = std::max(call.maxWorldTransformIndex, transform);
    }

    // Drawn areas: a front-facing or unculled triangle, clipped to the scissor and the viewport.
    const FixedRect& scissor = state->rdp->scissor();
    const Float4& p0 = workload.screenPositions[vertex[0]];
    const Float4& p1 = workload.screenPositions[vertex[1]];
    const Float4& p2 = workload.screenPositions[vertex[2]];
    // Screen y grows downward. Corners (0,0), (0,10), (10,0) give 100 and count as front-facing;
    // with the last two exchanged the result is -100. Zero passes, so the one-vertex triangles of
    // the markers are included.
    const float cross = (p1.y - p0.y) * (p2.x - p0.x) - (p2.y - p0.y) * (p1.x - p0.x);
    if (((mode & cullBothMask) == 0 || cross >= 0.0f) && !scissor.isNull()) {
        FixedRect area = scissor;
        // Dividing by a w of zero or less gives screen positions that do not bound the visible
        // part, so the whole scissor is taken as the area.
        const bool behindEye = workload.clipPositions[vertex[0]].w <= 0.0f ||
                               workload.clipPositions[vertex[1]].w <= 0.0f ||
                               workload.clipPositions[vertex[2]].w <= 0.0f;
        if (!behindEye) {
            QuarterPixelBounds bounds;
            for (const Float4* p : {&p0, &p1, &p2}) bounds.add(p->x, p->y);
            area = bounds.rect;
        }
        // The low other-mode word decides whether the area also counts as written in the depth
        // buffer.
        const bool writesDepth = (otherModeStack[otherModeStackSize - 1].low & depthUpdateBit) != 0;
        state->rdp->recordDrawnArea(area.intersection(viewportRect()), writesDepth);
    }
    call.triangleCount++;
}

// The result is in quarter pixels. With translate 160 and scale 160, ratio 1 gives edge 0 and
// ratio -1 gives 1,280, which is pixel 320. Sorting the edges keeps the rectangle ordered when a
// scale or ratio changes sign.
FixedRect RSP::viewportRect() const {
    const Viewport& viewport = viewportStack[viewportStackSize - 1];
    const auto edge = [](float translate, int16_t ratio, float scale) {
        return saturatingRound(4.0f * (translate - ratio * scale));
    };
    const int32_t l = edge(viewport.translate[0], clipRatios[0], viewport.scale[0]);
    const int32_t u = edge(viewport.translate[1], clipRatios[1], viewport.scale[1]);
    const int32_t r = edge(viewport.translate[0], clipRatios[2], viewport.scale[0]);
    const int32_t b = edge(viewport.translate[1], clipRatios[3], viewport.scale[1]);
    return FixedRect(std::min(l, r), std::min(u, b), std::max(l, r), std::max(u, b));
}

void RSP::modifyVertex(uint16_t slot, uint16_t where, uint32_t value) {
    uint64_t n;
    if (!slotVertex(slot, n)) return;
    Workload& workload = state->workload();
    const uint64_t bit = uint64_t{1} << (slot % 64);
    if (usedVertices[slot / 64] & bit) {
        // An earlier triangle keeps the vertex as it was; the slot continues with a copy.
        const uint64_t from = n;
        // The count is read before the lists grow, so it is the index the copy will have. Every
        // per-vertex list must get its entries here, or the lists would fall out of step for all
        // later vertices.
        n = workload.vertexCount();
        copyEntries(workload.positions, from, 3);
        copyEntries(workload.velocities, from, 3);
        copyEntries(workload.texcoords, from, 2);
        copyEntries(workload.texcoordVelocities, from, 2);
        copyEntries(workload.colors, from, 4);
        copyEntries(workload.viewProjIndices, from, 1);
        copyEntries(workload.worldIndices, from, 1);
        copyEntries(workload.fogIndices, from, 1);
        copyEntries(workload.lightIndices, from, 1);
        copyEntries(workload.lightCounts, from, 1);
        copyEntries(workload.lookAtIndices, from, 1);
        copyEntries(workload.clipPositions, from, 1);
        copyEntries(workload.screenPositions, from, 1);
        vertexIndices[slot] = static_cast<uint32_t>(n);
        // No triangle uses the copy yet, so further edits change it in place until one does.
        usedVertices[slot / 64] &= ~bit;
    }
    const auto signedHigh = static_cast<int16_t>(value >> 16);
    const auto signedLow = static_cast<int16_t>(value);
    switch (where) {
    case 0x10: // colour; the vertex is no longer lit or fogged
        for (uint32_t i = 0; i < 4; i++)
            workload.colors[4 * n + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
        // Fog index 0 means no fog, as real records are stored one higher. Light indices have no
        // such offset, so it is the count of 0 that says unlit.
        workload.fogIndices[n] = 0;
        workload.lightIndices[n] = 0;
        workload.lightCounts[n] = 0;
        break;
    case 0x14: // texture coordinate in s10.5
        // The value is final and takes no texture scale: 0x0040 becomes 2.0. Look-at index 0 stops
        // the shaders from generating coordinates over it.
        workload.texcoords[2 * n] = signedHigh / 32.0f;
        workload.texcoords[2 * n + 1] = signedLow / 32.0f;
        workload.lookAtIndices[n] = 0;
        break;
    case 0x18: // screen x and y in quarter pixels
        // Each edit is a pair, a target and the raw value. The target is twice the vertex index,
        // plus 1 for z, so vertex 5 uses 10 for x and y and 11 for z.
        workload.modifyPositions.push_back(static_cast<uint32_t>(2 * n));
        workload.modifyPositions.push_back(value);
        workload.screenPositions[n].x = signedHigh / 4.0f;
        workload.screenPositions[n].y = signedLow / 4.0f;
        break;
    case 0x1C: // screen z in 16.16
        workload.modifyPositions.push_back(static_cast<uint32_t>(2 * n + 1));
        workload.modifyPositions.push_back(value);
        // The word is taken as unsigned, so 0x00018000 becomes 1.5.
        workload.screenPositions[n].z = static_cast<float>(value / 65536.0);
        break;
    default:
        break;
    }
}

// The marker travels as a triangle with all corners on one vertex. Marking the attribute before
// and after it gives it a draw call of its own, apart from the geometry around it.
void RSP::beginMarker(uint8_t slot) {
    markerType = 1;
    // The vertex index is kept and not the slot, since the slot may be loaded again before
    // endMarker draws at the same vertex.
    markerVertex = vertexIndices[slot];
    state->markAttributeChanged(DrawAttribute::Extended);
    drawTriangle(slot, slot, slot, false);
    markerType = 0;
    state->markAttributeChanged(DrawAttribute::Extended);
}

void RSP::endMarker() {
    markerType = 2;
    state->markAttributeChanged(DrawAttribute::Extended);
    drawTriangle(markerVertex, markerVertex, markerVertex, true);
    markerType = 0;
    state->markAttributeChanged(DrawAttribute::Extended);
}

} // namespace Lumara
