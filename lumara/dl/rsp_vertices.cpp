// Vertex commands: raw vertices into their slots, then the world transform, the projection, the
// light, fog and look-at records and the per-vertex lists of the workload, with clip and screen
// positions computed here once per vertex. Lighting, fog and texture generation are left to the
// shaders, which find them through each vertex's record indices.
#include "lumara/dl/draw_attribute_names.h"
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/geometry_mode_bits.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"
#include "lumara/frame/matrix_math.h"
#include "lumara/frame/workload.h"
#include "runtime/guest_memory.h"

#include <cstring>

namespace Lumara {

namespace {

// The sum is taken in 64 bits so that a huge count cannot wrap: 4 + 0xFFFFFFFE would be 2 in 32
// bits. The loaders call this first, which also bounds their later products of count and record
// size.
bool slotsFit(uint32_t count, uint32_t destination) {
    return destination < RSP::VertexSlots && uint64_t{destination} + count <= RSP::VertexSlots;
}

// Byte 0 is the most significant, so byte 1 of 0x11223344 is 0x22.
uint8_t byteOf(uint32_t word, uint32_t index) {
    return static_cast<uint8_t>(word >> (24 - 8 * index));
}

// A direction as a row vector through the first three rows of the adjust matrices.
void turnDirection(const float direction[3], const float rows[3][4], float out[3]) {
    for (int c = 0; c < 3; c++) {
        out[c] = direction[0] * rows[0][c] + direction[1] * rows[1][c] + direction[2] * rows[2][c];
    }
}

} // namespace

// The raw words stay in their slots, where processVertices reads them. The record size goes along
// because vertex overrides need it to work out a vertex's place in its array.
void RSP::loadVertices(uint32_t address, uint32_t count, uint32_t destination) {
    if (!slotsFit(count, destination)) return;
    const uint32_t offset = fromSegmentedMasked(address);
    if (!readable(offset, count * 16)) return;
    std::memcpy(vertices[destination].data(), state->fromRDRAM(offset), count * sizeof(RawVertex));
    processVertices(offset, 16, count, destination, nullptr);
}

void RSP::loadIndexedColorVertices(uint32_t address, uint32_t count, uint32_t destination) {
    if (!slotsFit(count, destination)) return;
    const uint32_t offset = fromSegmentedMasked4(address);
    if (!readable(offset, count * 12)) return;
    const uint8_t* rdram = state->rdram;
    // Records are gathered aside and copied into the slots only once all of them, colours
    // included, proved readable. A failure halfway leaves the slots as they were.
    std::array<RawVertex, VertexSlots> loaded;
    for (uint32_t k = 0; k < count; k++) {
        // x, y, z, a colour-table byte offset at byte 7, then s and t.
        const uint32_t vertex = 0x80000000u | (offset + 12 * k);
        const uint32_t color = vertexColorAddress + vexil::guest::read_u8(rdram, vertex + 7);
        if (!readable(color, 4)) return;
        uint32_t rgba = 0;
        for (uint32_t i = 0; i < 4; i++)
            rgba = (rgba << 8) | vexil::guest::read_u8(rdram, 0x80000000u | (color + i));
        // This builds the four words of an ordinary vertex: x and y, z, s and t, then the colour.
        // The colour offset stays in the second word's low half, which processVertices does not
        // read.
        loaded[k] = {vexil::guest::read_u32(rdram, vertex), vexil::guest::read_u32(rdram, vertex + 4),
                     vexil::guest::read_u32(rdram, vertex + 8), rgba};
    }
    std::copy_n(loaded.begin(), count, vertices.begin() + destination);
    processVertices(offset, 12, count, destination, nullptr);
}

void RSP::loadVertexDeltas(uint32_t address, uint32_t count, uint32_t destination) {
    if (!slotsFit(count, destination)) return;
    const uint32_t offset = fromSegmentedMasked(address);
    if (!readable(offset, count * 24)) return;
    // Sized for the largest load that slotsFit admits; the first three entries per loaded vertex
    // are filled and used.
    float velocities[3 * VertexSlots];
    for (uint32_t k = 0; k < count; k++) {
        // A 16-byte vertex, then its x, y, z in the previous frame.
        const uint32_t record = offset + 24 * k;
        RawVertex& vertex = vertices[destination + k];
        std::memcpy(vertex.data(), state->fromRDRAM(record), sizeof(RawVertex));
        const int16_t current[3] = {gbiHigh16(vertex[0]), gbiLow16(vertex[0]), gbiHigh16(vertex[1])};
        for (uint32_t i = 0; i < 3; i++) {
            const int16_t previous =
                vexil::guest::read_s16(state->rdram, 0x80000000u | (record + 16 + 2 * i));
            // The difference is formed as int, so 30,000 minus -30,000 gives 60,000 where 16 bits
            // would overflow.
            velocities[3 * k + i] = static_cast<float>(current[i] - previous);
        }
    }
    processVertices(offset, 24, count, destination, velocities);
}

// The order matters: the group index must exist before the world transform that refers to it, and
// the transform, projection and records before the vertices that store their indices.
void RSP::processVertices(uint32_t sourceOffset, uint32_t vertexSize, uint32_t count, uint32_t destination,
                          const float* velocities) {
    Workload& workload = state->workload();
    if (modelViewGroupChanged) {
        modelViewGroupIndex = static_cast<uint32_t>(workload.transformGroups.size());
        workload.transformGroups.push_back(modelViewGroupStack[modelViewGroupStackSize - 1]);
        modelViewGroupChanged = false;
    }
    // This also brings modelViewProj up to date, which the clip positions below are computed with.
    appendWorldTransform(workload);
    // A negative pair index means no projection has been added to the pair yet. The pending call
    // is flushed first, so its triangles stay with the earlier projection.
    if (projectionPairIndex < 0 || projectionChanged || viewportChanged) {
        state->flush();
        addProjection(projectionKind());
    }

    appendRecords(workload);
    // An empty load has still recorded the pending matrix, projection and light state by this
    // point.
    if (count == 0) return;

    // Every per-vertex list grows by the loaded vertices at once; velocities stay 0 unless given.
    const uint64_t first = workload.vertexCount();
    const uint64_t end = first + count;
    workload.positions.resize(3 * end);
    workload.velocities.resize(3 * end);
    workload.texcoords.resize(2 * end);
    workload.texcoordVelocities.resize(2 * end);
    workload.colors.resize(4 * end);
    // A resize with a value fills just the new entries, so earlier vertices keep the indices they
    // were loaded with.
    workload.viewProjIndices.resize(end, projectionIndex);
    workload.worldIndices.resize(end, transformIndex);
    workload.fogIndices.resize(end, fogIndex);
    workload.lightIndices.resize(end, lightIndex);
    workload.lightCounts.resize(end, lightCount);
    workload.lookAtIndices.resize(end, lookAtIndex);
    workload.clipPositions.resize(end);
    workload.screenPositions.resize(end);
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t slot = destination + k;
        const RawVertex& vertex = vertices[slot];
        const uint64_t n = first + k;
        float* position = &workload.positions[3 * n];
        position[0] = gbiHigh16(vertex[0]);
        position[1] = gbiLow16(vertex[0]);
        position[2] = gbiHigh16(vertex[1]);
        for (uint32_t i = 0; i < 4; i++) workload.colors[4 * n + i] = byteOf(vertex[3], i);
        vertexIndices[slot] = static_cast<uint32_t>(n);
        // No triangle has used the fresh vertex, so modifyVertex may edit it in place.
        usedVertices[slot / 64] &= ~(uint64_t{1} << (slot % 64));
    }
    if (velocities != nullptr)
        std::memcpy(&workload.velocities[3 * first], velocities, 3 * sizeof(float) * count);
    // Overrides come after the raw positions and velocities, which they replace, and before the
    // transform, so clip and screen positions follow the overridden values.
    for (uint32_t which = 0; which < 2; which++) {
        if (vertexOverrides[which].enabled) {
            applyVertexOverride(workload, which, sourceOffset, vertexSize, first, count);
        }
    }

    const uint32_t mode = geometryMode();
    const bool textureGeneration =
        (mode & GeometryModeBit::Lighting) != 0 && (mode & GeometryModeBit::TextureGeneration) != 0;
    const Viewport& viewport = viewportStack[viewportStackSize - 1];
    // The 5 fraction bits of the coordinate and the 16 of the scale make 21. A coordinate of 64,
    // which is 2.0, with scale 0x8000, which is one half, gives 2,097,152 / 2^21 = 1.0.
    constexpr float texcoordScale = 1.0f / (1 << 21); // s10.5 coordinates times 0.16 scales
    for (uint32_t k = 0; k < count; k++) {
        const uint64_t n = first + k;
        const float* position = &workload.positions[3 * n];
        const Float4 clip =
            transformPoint(Float4{position[0], position[1], position[2], 1.0f}, modelViewProj);
        workload.clipPositions[n] = clip;
        // Clip y points up and screen y down, hence the minus. At half of w with scale and
        // translate both 120, y becomes 60, while x with 160 for both becomes 240.
        workload.screenPositions[n] =
            Float4{clip.x / clip.w * viewport.scale[0] + viewport.translate[0],
                   -clip.y / clip.w * viewport.scale[1] + viewport.translate[1],
                   clip.z / clip.w * viewport.scale[2] + viewport.translate[2], 0.0f};
        float* texcoord = &workload.texcoords[2 * n];
        if (textureGeneration) {
            // The shaders generate the coordinates from the look-at record and scale them by these.
            texcoord[0] = textureScaleS;
            texcoord[1] = textureScaleT;
        } else {
            const uint32_t st = vertices[destination + k][2];
            texcoord[0] = static_cast<float>(int64_t{gbiHigh16(st)} * textureScaleS) * texcoordScale;
            texcoord[1] = static_cast<float>(int64_t{gbiLow16(st)} * textureScaleT) * texcoordScale;
        }
    }
}

// A record is appended only when its values changed and the mode uses it. While the mode is off
// the change flag stays set, so the change is recorded once the mode comes on.
void RSP::appendRecords(Workload& workload) {
    const uint32_t mode = geometryMode();
    if (mode & GeometryModeBit::Lighting) {
        appendLights(workload);
        // Read after appendLights, which may just have moved the record index to a new run of
        // lights.
        lightIndex = static_cast<uint16_t>(lightRecordIndex);
        lightCount = static_cast<uint8_t>(lightRecordCount);
    } else {
        lightIndex = 0;
        lightCount = 0;
    }
    if (mode & GeometryModeBit::Fog) {
        if (fogChanged) {
            fogRecordIndex = static_cast<uint32_t>(workload.fogs.size());
            workload.fogs.push_back(FogRecord{fogMultiplier, fogOffset});
            fogChanged = false;
        }
        // Stored one higher so that 0 can mean no fog: the first record, index 0, is stored as 1.
        fogIndex = static_cast<uint16_t>(fogRecordIndex + 1);
    } else {
        fogIndex = 0;
    }
    if ((mode & GeometryModeBit::Lighting) && (mode & GeometryModeBit::TextureGeneration)) {
        if (lookAtChanged) {
            lookAtRecordIndex = static_cast<uint32_t>(workload.lookAts.size());
            LookAt record;
            turnDirection(lookAtX, normalAdjust, record.x);
            turnDirection(lookAtY, normalAdjust, record.y);
            workload.lookAts.push_back(record);
            lookAtChanged = false;
        }
        // Bit 0 says generation is on, bit 1 that it is linear, and the record index starts at bit
        // 2. Record 3 with linear generation is 3 * 4 + 1 + 2 = 15.
        lookAtIndex = static_cast<uint16_t>(lookAtRecordIndex * 4 + 1 +
                                            ((mode & GeometryModeBit::TextureGenerationLinear) ? 2 : 0));
    } else {
        lookAtIndex = 0;
    }
}

// A changed stack comes before a forced matrix, since recomputing the product replaces it. With
// neither flag set no transform is added and new vertices share the last one.
void RSP::appendWorldTransform(Workload& workload) {
    const int32_t top = modelViewStackSize - 1;
    Matrix4 world;
    if (modelViewProjChanged) {
        computeModelViewProj();
        world = multiplyMatrix(modelViewStack[top], combinedAdjust);
    } else if (modelViewProjForced) {
        // The game wrote the combined matrix itself: the modelview is what remains after taking
        // the projection back out.
        modelViewProjForced = false;
        const int32_t projectionTop = projectionStackSize - 1;
        // The inverse is computed only when a forced matrix needs it, and then kept until the
        // projection changes.
        if (!invProjectionValid) {
            invProjectionStack[projectionTop] = inverseMatrix(projectionStack[projectionTop]);
            invProjectionValid = true;
        }
        world =
            multiplyMatrix(multiplyMatrix(modelViewProj, invProjectionStack[projectionTop]), combinedAdjust);
    } else {
        return;
    }
    transformIndex = static_cast<uint16_t>(workload.worldTransforms.size());
    workload.worldTransforms.push_back(world);
    // The size before the append is the position this transform's tag is about to take, so the map
    // entry must be made first.
    workload.addressMap.emplace(modelViewPhysicalAddress[top],
                                static_cast<uint32_t>(workload.worldTransformGroups.size()));
    workload.worldTransformGroups.push_back(modelViewGroupIndex);
    workload.worldTransformSegmentedAddresses.push_back(modelViewSegmentedAddress[top]);
    workload.worldTransformAddresses.push_back(modelViewPhysicalAddress[top]);
    // The vertex lists have not grown yet, so this is the index of the first vertex the current
    // load will add.
    workload.worldTransformFirstVertices.push_back(static_cast<uint32_t>(workload.vertexCount()));
}

void RSP::appendLights(Workload& workload) {
    if (!lightsChanged) return;
    lightRecordIndex = static_cast<uint32_t>(workload.rspLights.size());
    // The light number is the last index, so 2 means three records. They lie one after another
    // from lightRecordIndex.
    lightRecordCount = lightNumber + 1;
    const bool pointLighting = (geometryMode() & GeometryModeBit::PointLighting) != 0 && pointLightingFlag;
    for (uint32_t i = 0; i <= lightNumber && i < LightSlots; i++) {
        // Colour and constant attenuation, colour copy and linear attenuation, then a direction of
        // three signed bytes, or a position of three halfwords followed by the quadratic attenuation.
        const RawLight& raw = lights[i];
        // Zeroed first, so a directional light is left with attenuation 0 in all three places.
        RSPLight record{};
        for (uint32_t c = 0; c < 3; c++) {
            record.color[c] = byteOf(raw[0], c) / 255.0f;
            record.copyColor[c] = byteOf(raw[1], c) / 255.0f;
        }
        const uint8_t constant = byteOf(raw[0], 3);
        // Each light decides for itself: one whose constant attenuation byte is 0 stays
        // directional even while point lighting is on.
        if (pointLighting && constant != 0) {
            record.directionOrPosition[0] = gbiHigh16(raw[2]);
            record.directionOrPosition[1] = gbiLow16(raw[2]);
            record.directionOrPosition[2] = gbiHigh16(raw[3]);
            record.attenuation[0] = constant;
            record.attenuation[1] = byteOf(raw[1], 3);
            // Byte 14 of the light, directly after the third position halfword in the same word.
            record.attenuation[2] = byteOf(raw[3], 2);
        } else {
            float direction[3];
            // The bytes are signed, so 0xFF is -1. The adjust rotation is applied here, and the
            // direction is not normalised.
            for (uint32_t c = 0; c < 3; c++) direction[c] = static_cast<int8_t>(byteOf(raw[2], c));
            turnDirection(direction, normalAdjust, record.directionOrPosition);
        }
        workload.rspLights.push_back(record);
    }
    state->markAttributeChanged(DrawAttribute::Lights);
    lightsChanged = false;
}

void RSP::applyVertexOverride(Workload& workload, uint32_t which, uint32_t sourceOffset, uint32_t vertexSize,
                              uint64_t firstVertex, uint32_t count) {
    // The override array holds three floats per vertex of the array that starts at its base
    // address; the loaded vertices' place in that array picks theirs.
    const VertexOverride& source = vertexOverrides[which];
    const int64_t base = fromSegmentedMasked(source.baseAddress);
    // Signed 64-bit arithmetic lets the vertices lie before the base and give a negative index.
    // With base 0x1000, vertices at 0x1040 and 16 bytes each, the index is 4 and reading starts 48
    // bytes into the override array.
    const int64_t firstIndex = (int64_t{sourceOffset} - base) / vertexSize;
    const int64_t start = int64_t{fromSegmentedMasked(source.address)} + 12 * firstIndex;
    // The whole block must lie inside RDRAM. Otherwise nothing is copied and the loaded values
    // stand.
    if (start < 0 || start + int64_t{12} * count > int64_t{state->rdramSize}) return;
    std::vector<float>& list = which == 0 ? workload.positions : workload.velocities;
    std::memcpy(&list[3 * firstVertex], state->fromRDRAM(static_cast<uint32_t>(start)), 12 * size_t{count});
}

} // namespace Lumara
