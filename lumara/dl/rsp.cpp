/*
 * Sets the geometry processor's state to its starting values, turns segmented addresses into RDRAM
 * offsets and reads matrices through them. The constructor runs the full reset, which ends in the
 * extended reset, so both share one set of initial values. Address translation runs in two steps,
 * segment lookup and then masking, and the matrix readers check the resulting offset against the
 * RDRAM size before they touch memory.
 */
#include "lumara/dl/rsp.h"

#include "lumara/dl/gbi.h"
#include "lumara/dl/state.h"
#include "lumara/frame/fixed_matrix.h"

#include <cstring>

namespace Lumara {

// Fills both group stacks in full, because the resets rewrite only entry 0 of each.
RSP::RSP(State* owner) : state(owner) {
    modelViewGroupStack.fill(MatrixGroup::automatic());
    projectionGroupStack.fill(MatrixGroup::automatic());
    reset();
}

// The flags and masks taken from the microcode are left alone here, so they outlive a reset.
void RSP::reset() {
    modelViewStackSize = 1;
    projectionStackSize = 1;
    viewportStackSize = 1;
    geometryModeStackSize = 1;
    otherModeStackSize = 1;

    modelViewStack.fill(Matrix4{});
    modelViewSegmentedAddress.fill(0);
    modelViewPhysicalAddress.fill(0);
    projectionViewStack[0] = projectionPartStack[0] = projectionStack[0] = invProjectionStack[0] = Matrix4{};
    projectionSegmentedAddress[0] = projectionPhysicalAddress[0] = 0;
    vertices.fill(RawVertex{});
    vertexIndices.fill(0);
    usedVertices.fill(0);
    lights.fill(RawLight{});
    lightNumber = 0;
    fogRecordIndex = lightRecordIndex = lightRecordCount = lookAtRecordIndex = 0;
    vertexColorAddress = 0;
    std::memset(lookAtX, 0, sizeof(lookAtX));
    std::memset(lookAtY, 0, sizeof(lookAtY));
    segments.fill(0);
    textureTile = textureLevels = textureOn = 0;
    textureScaleS = textureScaleT = 0;
    fogMultiplier = fogOffset = 0.0f;
    modelViewProj = Matrix4{};
    viewportStack[0] = Viewport{};
    projectionIndex = transformIndex = fogIndex = lightIndex = lookAtIndex = 0;
    lightCount = 0;
    projectionChanged = invProjectionValid = viewportChanged = false;
    modelViewProjChanged = modelViewProjForced = lightsChanged = false;

    // Marked as changed so that fog and look-at records are appended afresh, as the record indices
    // above went back to 0.
    fogChanged = lookAtChanged = true;
    projectionPairIndex = -1;
    clipRatios = {1, 1, -1, -1};
    geometryModeStack[0] = 0x00800000; // the microcodes' clipping bit
    // The low word comes first, so 0x00080CFF lands in high; its bits 20 and 21 are clear, which
    // means neither copy nor fill mode.
    otherModeStack[0] = OtherMode{0, 0x00080CFF};
    objRenderMode = 0;
    resetExtendedState();
}

void RSP::resetExtendedState() {
    markerType = 0;
    markerVertex = 0;
    extendedViewportOrigin = 2048;
    extendedViewportOffsetX = extendedViewportOffsetY = 0;
    viewportOrigins[0] = 2048;
    modelViewGroupStackSize = projectionGroupStackSize = 1;
    modelViewGroupStack[0] = projectionGroupStack[0] = MatrixGroup::automatic();
    modelViewGroupChanged = projectionGroupChanged = false;
    modelViewGroupIndex = projectionGroupIndex = 0;
    viewAdjust = projectionAdjust = combinedAdjust = Matrix4::identity();
    invViewAdjust = invProjectionAdjust = invCombinedAdjust = Matrix4::identity();
    // Copies only the first 48 bytes of the identity, three rows of four floats.
    std::memcpy(normalAdjust, Matrix4::identity().m, sizeof(normalAdjust));
    vertexOverrides.fill(VertexOverride{});
    forceBranch = false;
}

uint32_t RSP::fromSegmented(uint32_t address) const {
    if (state->extendedRDRAMAddressing && (address & 0x80000000u)) return address;
    // With segment 6 at 0x200000, 0x06001000 becomes 0x201000; the top four address bits are
    // ignored.
    return segments[(address >> 24) & 15] + (address & 0xFFFFFF);
}

// Cuts to 24 bits and rounds down to 8 bytes, so 0x201006 gives 0x201000; an extended address
// loses only bit 31 and is not aligned.
uint32_t RSP::maskAddress(uint32_t address) const {
    if (state->extendedRDRAMAddressing && (address & 0x80000000u)) return address & 0x7FFFFFFF;
    return address & 0xFFFFF8;
}

uint32_t RSP::fromSegmentedMasked(uint32_t address) const {
    return maskAddress(fromSegmented(address));
}

// Rounds down to 4 bytes instead, so 0x201006 gives 0x201004.
uint32_t RSP::maskAddress4(uint32_t address) const {
    if (state->extendedRDRAMAddressing && (address & 0x80000000u)) return address & 0x7FFFFFFF;
    return address & 0xFFFFFC;
}

uint32_t RSP::fromSegmentedMasked4(uint32_t address) const {
    return maskAddress4(fromSegmented(address));
}

void RSP::setSegment(uint32_t index, uint32_t base) {
    segments[index & 15] = base;
}

// The table must not be null, and its values are copied, so a change of microcode needs another
// call.
void RSP::setGBI(const GBI* gbi) {
    noN = gbi->noN != 0;
    pointLightingFlag = gbi->pointLighting != 0;
    cullBothMask = gbi->constant(GBIConstant::CullBoth);
    cullFrontMask = gbi->constant(GBIConstant::CullFront);
    projectionFlag = gbi->constant(GBIConstant::MatrixProjection);
    loadFlag = gbi->constant(GBIConstant::MatrixLoad);
    pushFlag = gbi->constant(GBIConstant::MatrixPush);
    shadingSmoothFlag = gbi->constant(GBIConstant::ShadingSmooth);
}

void RSP::setNoN(bool value) {
    if (value == noN) return;
    // Triangles already pending must be drawn under the old value.
    state->flush();
    noN = value;
}

bool RSP::readable(uint32_t offset, uint32_t size) const {
    // Subtracting avoids the 32-bit wrap that offset + size could have.
    return offset <= state->rdramSize && size <= state->rdramSize - offset;
}

bool RSP::readFloatMatrix(uint32_t address, float out[16]) const {
    const uint32_t offset = fromSegmentedMasked(address);
    if (!readable(offset, sizeof(Matrix4))) return false;
    std::memcpy(out, state->fromRDRAM(offset), sizeof(Matrix4));
    return true;
}

bool RSP::readFixedMatrix(uint32_t address, float out[16]) const {
    const uint32_t offset = fromSegmentedMasked(address);
    // A fixed-point matrix also fills 64 bytes, 32 bits per element, so the same size check fits.
    if (!readable(offset, sizeof(Matrix4))) return false;
    fixedMatrixToFloat(state->fromRDRAM(offset), out);
    return true;
}

} // namespace Lumara
