/*
 * Gathers display list state into one pending draw call and appends it to the workload being
 * written. Changes are tracked as marks in changedAttributes: flushIfChanged closes the pending
 * draw call when a mark is set, and applyChangedAttributes then copies the marked values from the
 * RSP and RDP and clears the marks. That order matters, since after the copy the old values and
 * the marks are both gone. The flush also maintains draw call groups, lights and marker counts,
 * which therefore cover only draw calls that contain triangles.
 */
#include "lumara/dl/state.h"

#include "lumara/dl/display_list_processor.h"
#include "lumara/dl/draw_attribute_names.h"
#include "lumara/dl/geometry_mode_bits.h"
#include "lumara/frame/framebuffer_ram_rendering.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/workload.h"
#include "lumara/frame/workload_queue.h"
#include "runtime/guest_memory.h"

#include <algorithm>
#include <iterator>

namespace Lumara {

uint32_t State::defaultRDRAMSize() {
    return static_cast<uint32_t>(vexil::guest_writable_size);
}

State::State(uint8_t* rdramBase, uint32_t* miInterruptWord, std::function<void()> checkInterruptsCallback,
             uint32_t rdramBytes)
    : rdram(rdramBase), miInterrupt(miInterruptWord), checkInterrupts(std::move(checkInterruptsCallback)),
      rdramSize(rdramBytes) {
    // Both objects must exist before reset(), which calls into each of them.
    rsp = std::make_unique<RSP>(this);
    rdp = std::make_unique<RDP>(this);
    reset();
}

State::~State() {
    // The rasteriser and geometry states go last, after everything that may still refer to them.
    pendingFramebufferOperations.clear();
    rdp.reset();
    rsp.reset();
}

// Must run before any triangles are flushed, because workload() dereferences the queue stored
// here.
void State::setup(const StateServices& services) {
    ext = services;
    makeRAMRendering();
}

// Drops the old renderer first, so without a usable worker or a library ramRendering stays null.
// The dedicated RAM shader library is preferred, with the general one as fallback.
void State::makeRAMRendering() {
    ramRendering.reset();
    RenderWorker* worker = ext.framebufferGraphicsWorker;
    ShaderLibrary* library = ext.ramShaderLibrary != nullptr ? ext.ramShaderLibrary : ext.shaderLibrary;
    if (worker != nullptr && worker->usable() && library != nullptr) {
        ramRendering = std::make_unique<FramebufferRAMRendering>(worker, library);
    }
}

void State::updateMultisampling(uint32_t sampleCount, ShaderLibrary* ramShaderLibrary, ShaderCache* ramShaderCache) {
    // The new services have to be stored before the rebuild, which reads them from ext.
    ext.ramShaderLibrary = ramShaderLibrary;
    ext.ramShaderCache = ramShaderCache;
    makeRAMRendering();
    updateMultisamplingLevel(sampleCount);
}

// Stores the base-two logarithm of the sample count, so 8 samples give level 3. An unsupported
// count keeps the previous level.
void State::updateMultisamplingLevel(uint32_t sampleCount) {
    switch (sampleCount) {
    case 1: multisamplingLevel = 0; break;
    case 2: multisamplingLevel = 1; break;
    case 4: multisamplingLevel = 2; break;
    case 8: multisamplingLevel = 3; break;
    default: break;
    }
}

void State::reset() {
    displayListAddress = 0;
    displayListCounter = 0;
    framebufferWriteCheck = true;
    frameCounter = 0;
    lastScreenHash = 0;
    framesSinceVIChange = 0;
    lastWorkloadCursor = 0;
    lightsActive = false;
    // Zero means that no group is open. A group open at this point is abandoned without being
    // recorded.
    groupKey = 0;
    rsp->reset();
    rdp->reset();
    resetDrawCall();
}

void State::resetDrawCall() {
    changedAttributes.clear();
    // Minimum above maximum denotes an empty transform range, so the first index used can set both
    // ends. The same pair is restored after each flush.
    drawCall.minWorldTransformIndex = 0xFFFF;
    drawCall.maxWorldTransformIndex = 0;
    drawCall.triangleCount = 0;
    drawCall.rect.reset();
    drawCall.scissor.reset();
    drawCall.dsdx = 0;
    drawCall.dtdy = 0;
    drawCall.rectHorizontalOrigin = ExtendedAlignment::noOrigin;
    drawCall.rectVerticalOrigin = ExtendedAlignment::noOrigin;
    drawCall.rectAdjustMode = 0;
    drawCall.scissorMode = 0;
    drawCall.scissorHorizontalOrigin = ExtendedAlignment::noOrigin;
    drawCall.scissorVerticalOrigin = ExtendedAlignment::noOrigin;
    drawCall.extendedFlags = 0;
    drawCall.changedAttributes.clear();
    // Marking everything makes the next applyChangedAttributes replace the placeholder values set
    // in this function with the real RSP and RDP state.
    changedAttributes = DrawAttributes::fromValue(DrawAttributes::allAttributes);
    drawCall.combineL = drawCall.combineH = 0;
    drawCall.otherModeL = drawCall.otherModeH = 0;
    std::fill(std::begin(drawCall.primColor), std::end(drawCall.primColor), 0.0f);
    std::fill(std::begin(drawCall.primLOD), std::end(drawCall.primLOD), 0.0f);
    std::fill(std::begin(drawCall.primDepth), std::end(drawCall.primDepth), 0.0f);
    std::fill(std::begin(drawCall.envColor), std::end(drawCall.envColor), 0.0f);
    std::fill(std::begin(drawCall.fogColor), std::end(drawCall.fogColor), 0.0f);
    std::fill(std::begin(drawCall.blendColor), std::end(drawCall.blendColor), 0.0f);
    drawCall.fillColor = 0;
    drawCall.tileIndex = drawCall.tileCount = 0;
    drawCall.loadIndex = drawCall.loadCount = 0;
    drawCall.textureEnabled = false;
    drawCall.firstTile = 0;
    drawCall.tileLevels = 0;
    drawCall.noNearClipping = false;
    drawCall.geometryMode = 0;
    drawCall.cullMask = 0;
    drawCall.shadingSmoothMask = 0;
    drawCall.vertexTestMode = 0;
}

// Returns true whenever a mark was set, even if there were no triangles to flush. The marks stay
// set for applyChangedAttributes.
bool State::flushIfChanged() {
    if (!changedAttributes.any()) {
        return false;
    }
    flush();
    return true;
}

// Without triangles nothing is recorded and the pending state is left alone, so successive state
// changes do not produce empty draw calls.
void State::flush() {
    if (drawCall.triangleCount == 0) {
        return;
    }
    // These three are read from the RSP at flush time and not through the change marks, so they
    // must still hold the values the gathered triangles were meant for.
    drawCall.noNearClipping = rsp->noN;
    drawCall.cullMask = rsp->cullBothMask;
    drawCall.shadingSmoothMask = rsp->shadingSmoothFlag;
    drawCall.changedAttributes = changedAttributes;
    Workload& current = workload();
    // The index is the draw call's position within the whole workload, not within its framebuffer
    // pair.
    drawCall.index = current.drawCallCount++;
    FramebufferPair& pair = currentFramebufferPair();
    pair.addDrawCall(drawCall);
    if (groupKey != 0) {
        // The first draw call of a group fixes where the group starts. This has to follow
        // addDrawCall, so that each count minus one names the entry just added.
        if (groupDrawCallCount == 0) {
            groupPairIndex = current.pairCount > 0 ? current.pairCount - 1 : 0;
            groupProjectionIndex = pair.projectionCount - 1;
            groupDrawCallIndex = pair.projections[groupProjectionIndex].drawCallCount - 1;
        }
        groupDrawCallCount++;
    }
    if (lightsActive && pair.projectionCount > 0) {
        // The lights before the ambient one, for the projection's strongest-light pick.
        const bool skipPointLights =
            rsp->pointLightingFlag && (rsp->geometryMode() & GeometryModeBit::PointLighting) != 0;
        LightList& lights = pair.projections[pair.projectionCount - 1].lightList;
        for (uint32_t i = 0; i < rsp->lightNumber && i < RSP::LightSlots; i++) {
            lights.addLight(rsp->lights[i], skipPointLights);
        }
    }
    // Vertex test mode 1 opens a marker region and mode 2 closes it; neither of those draw calls
    // is counted itself. Draw calls in between add three indices per triangle, so 12 triangles add
    // 36.
    if (drawCall.vertexTestMode == 2) {
        markerRegionOpen = false;
    } else if (drawCall.vertexTestMode == 1) {
        markerRegionOpen = true;
    } else if (markerRegionOpen) {
        current.markerIndexCount += 3 * drawCall.triangleCount;
    }
    // Only the values gathered per draw call start over. Colours, modes and tiles remain, since
    // the next draw call inherits whatever is not marked as changed.
    drawCall.dsdx = 0;
    drawCall.dtdy = 0;
    drawCall.loadIndex = 0;
    drawCall.loadCount = 0;
    drawCall.minWorldTransformIndex = 0xFFFF;
    drawCall.maxWorldTransformIndex = 0;
    drawCall.triangleCount = 0;
}

void State::applyChangedAttributes() {
    // The tests below work on this copy, so they do not depend on changedAttributes staying
    // untouched meanwhile.
    const DrawAttributes changed = changedAttributes;
    const RDP& r = *rdp;
    const auto copy4 = [](float (&to)[4], const RDP::Color& from) { std::copy_n(from.begin(), 4, to); };
    if (changed.isSet(DrawAttribute::Combine)) {
        // The 64-bit combine value is split here; shaderFlags joins the halves again in the same
        // order.
        drawCall.combineL = static_cast<uint32_t>(r.combine());
        drawCall.combineH = static_cast<uint32_t>(r.combine() >> 32);
    }
    if (changed.isSet(DrawAttribute::OtherMode)) {
        drawCall.otherModeL = r.otherMode.low;
        drawCall.otherModeH = r.otherMode.high;
    }
    if (changed.isSet(DrawAttribute::GeometryMode)) {
        drawCall.geometryMode = rsp->geometryMode();
    }
    if (changed.isSet(DrawAttribute::PrimColor)) {
        copy4(drawCall.primColor, r.primColor());
        drawCall.primLOD[0] = r.primLOD()[0];
        drawCall.primLOD[1] = r.primLOD()[1];
    }
    if (changed.isSet(DrawAttribute::PrimDepth)) {
        drawCall.primDepth[0] = r.primDepth()[0];
        drawCall.primDepth[1] = r.primDepth()[1];
    }
    if (changed.isSet(DrawAttribute::EnvColor)) {
        copy4(drawCall.envColor, r.envColor());
    }
    if (changed.isSet(DrawAttribute::FogColor)) {
        copy4(drawCall.fogColor, r.fogColor());
    }
    if (changed.isSet(DrawAttribute::FillColor)) {
        drawCall.fillColor = r.fillColor();
    }
    if (changed.isSet(DrawAttribute::BlendColor)) {
        copy4(drawCall.blendColor, r.blendColor());
    }
    if (changed.isSet(DrawAttribute::Convert)) {
        std::copy(r.convertK.begin(), r.convertK.end(), drawCall.convertK);
    }
    if (changed.isSet(DrawAttribute::Key)) {
        std::copy_n(r.keyCenter.begin(), 3, drawCall.keyCenter);
        std::copy_n(r.keyScale.begin(), 3, drawCall.keyScale);
    }
    if (changed.isSet(DrawAttribute::Scissor)) {
        drawCall.scissor = r.scissor();
        drawCall.scissorMode = r.scissorMode();
        drawCall.scissorHorizontalOrigin = r.scissorLeftOrigin();
        drawCall.scissorVerticalOrigin = r.scissorRightOrigin();
    }
    // Placed after the copies above so that drawCall already holds the new combine and other mode
    // words when the textures are set up.
    if (changed.isSet(DrawAttribute::Combine) || changed.isSet(DrawAttribute::OtherMode) ||
        changed.isSet(DrawAttribute::Texture)) {
        setupTextures();
    }
    if (changed.isSet(DrawAttribute::Lights)) {
        lightsActive = rsp->lightNumber > 0;
    }
    if (changed.isSet(DrawAttribute::Extended)) {
        drawCall.vertexTestMode = rsp->markerType;
        drawCall.vertexTestIndex = rsp->markerVertex;
    }
    if (changed.isSet(DrawAttribute::ExtendedFlags)) {
        drawCall.extendedFlags = r.extendedFlags;
    }
    // Clears every mark, including any set while this method was running.
    changedAttributes.clear();
}

bool State::hasPendingFramebufferOperations() const {
    return !pendingFramebufferOperations.empty() || !pendingDiscards.empty();
}

// A push beyond ReturnStackDepth is dropped, which bounds the stack however deeply display lists
// nest.
void State::pushReturnAddress(DisplayList* cursor) {
    if (returnStack.size() < ReturnStackDepth) {
        returnStack.push_back(cursor);
    }
}

// Null tells the caller that there is no list to return to.
DisplayList* State::popReturnAddress() {
    if (returnStack.empty()) {
        return nullptr;
    }
    DisplayList* cursor = returnStack.back();
    returnStack.pop_back();
    return cursor;
}

void State::enableExtendedGBI(uint32_t opcode) {
    // Only the low byte is kept, so 0x164 would be stored as 0x64. Zero is the value that
    // disableExtendedGBI stores.
    ext.dlProcessor->extendedOpcode = static_cast<uint8_t>(opcode);
}

void State::disableExtendedGBI() {
    ext.dlProcessor->extendedOpcode = 0;
}

void State::dpInterrupt() {
    *miInterrupt |= 0x20;
    // The interrupt bit is set before the callback runs, so the callback can see it. An empty
    // callback is allowed and leaves just the bit.
    if (checkInterrupts) checkInterrupts();
}

void State::spInterrupt() {
    *miInterrupt |= 0x01;
    if (checkInterrupts) checkInterrupts();
}

void State::setTexcoordWrap(int16_t s, int16_t t) {
    // The arguments count quarters: an s of 6 becomes 1.5.
    texcoordWrap = TexcoordWrap{s * 0.25f, t * 0.25f, {}};
}

// Puts the extended settings back to their defaults without flushing, so triangles already
// gathered stay pending.
void State::resetExtendedState() {
    texcoordWrap = TexcoordWrap{};
    refreshRate = 0xFFFF;
    renderToRAMOverride = 0xFF;
    markerRegionOpen = false;
    resolutionScale = 1.0f;
    extendedRDRAMAddressing = false;
    rsp->resetExtendedState();
    rdp->resetImageExtents();
}

void State::beginDrawCallGroup(uint64_t key) {
    if (key != groupKey) {
        // Flushed while the old key is still in place, so triangles gathered earlier do not end up
        // in the new group. Repeating the current key simply continues the group.
        flush();
        groupDrawCallCount = 0;
        groupKey = key;
    }
}

void State::endDrawCallGroup() {
    if (groupKey == 0) {
        return;
    }
    // The flush comes before the key is cleared, so the last gathered triangles still count
    // towards the group. A group that received no draw calls is not recorded.
    flush();
    if (groupDrawCallCount != 0) {
        workload().drawCallGroups.push_back(
            {groupPairIndex, groupProjectionIndex, groupDrawCallIndex, groupDrawCallCount, groupKey});
    }
    groupKey = 0;
}

Workload& State::workload() {
    return ext.workloadQueue->writeSlot();
}

// Adds the workload being written to the totals in handedGeometry. Four rectPositions entries
// count as one vertex and three face indices as one triangle, so 300 indices add 100.
State::GeometryCounts State::geometryAdded() {
    const Workload& w = workload();
    return {handedGeometry[0] + w.vertexCount() + w.rectPositions.size() / 4,
            handedGeometry[1] + w.faceIndices.size() / 3, handedGeometry[2] + w.loadOperations.size(),
            handedGeometry[3] + w.drawCallCount};
}

FramebufferPair& State::currentFramebufferPair() {
    Workload& current = workload();
    return current.framebufferPairs[current.currentFramebufferPairIndex()];
}

} // namespace Lumara
