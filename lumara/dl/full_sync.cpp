// The end of a frame (FULLSYNC): the last draw call and pair are closed, every draw call completed
// and its draw data uploaded, the frame's texture loads replayed, and the workload handed to the
// workload ring; then the next slot is made ready and the frame's extended settings end.
//
// Every closed draw call but a fill asks the shader cache for its specialised shader, and every frame
// waits for the ubershader's pipelines before it is drawn here or handed over, so the first frame
// draws with them. Every full sync arms the framebuffer-write check.
//
// A frame that must reach RDRAM (the emulator configuration's switch, or the game's own per-frame
// setting) is drawn here as well, in batches between its pairs' load replays, and its framebuffers
// written back before the hand-off.
#include "lumara/app/emulator_configuration.h"
#include "lumara/app/enhancement_configuration.h"
#include "lumara/app/user_configuration.h"
#include "lumara/dl/draw_attribute_names.h"
#include "lumara/dl/shader_flags.h"
#include "lumara/dl/state.h"
#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/debugger_snapshot.h"
#include "lumara/frame/draw_call_presets.h"
#include "lumara/frame/first_picture.h"
#include "lumara/frame/framebuffer_ram_rendering.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/shader_cache.h"
#include "lumara/frame/workload.h"
#include "lumara/frame/workload_queue.h"
#include "lumara/shaders/shader_library.h"
#include "lumara/textures/texture_cache.h"

#include <cstring>

namespace Lumara {

namespace {

constexpr uint32_t loadOperationRange = 25;
constexpr uint32_t callTileRange = 20;

// Each perspective projection gets the strongest of the lights its draw calls used.
void pickProjectionLights(Workload& current, float intensity, float distance) {
    for (uint32_t p = 0; p < current.pairCount; p++) {
        FramebufferPair& pair = current.framebufferPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount; j++) {
            Projection& projection = pair.projections[j];
            if (projection.type == Projection::Perspective) {
                projection.addLight(projection.lightList.pickStrongest(intensity, distance));
            }
        }
    }
}

void addBlenderMessage(Workload& current, uint32_t pair, uint32_t projection, uint32_t drawCall) {
    Workload::Warning warning;
    warning.kind = Workload::Warning::BlenderWithoutFastPath;
    warning.message = "Unable to provide a fast rendering path for blender with non-standard behavior. The render "
                      "mode might not be intentional.";
    warning.position[0] = static_cast<float>(pair);
    warning.position[1] = static_cast<float>(projection);
    warning.position[2] = static_cast<float>(drawCall);
    current.warnings.push_back(std::move(warning));
}

} // namespace

void State::fullSync() {
    flush();
    submitFramebufferPair(FramebufferPair::AllDisplayListsProcessed);
    Workload& current = workload();

    if (hasPendingFramebufferOperations()) {
        if (current.pairCount == 0) {
            current.addFramebufferPair(rdp->colorImage.address, rdp->colorImage.fmt, rdp->colorImage.siz,
                                       rdp->colorImage.width, rdp->depthImageAddress);
        }
        moveFramebufferOperations(current.framebufferPairs[current.currentFramebufferPairIndex()]);
    }

    current.resolutionScale = resolutionScale;
    current.extendedState.texcoordWrap[0] = texcoordWrap.s;
    current.extendedState.texcoordWrap[1] = texcoordWrap.t;
    std::memcpy(current.extendedState.displayListValues, texcoordWrap.reserved,
                sizeof current.extendedState.displayListValues);

    const bool configRenderToRAM = ext.emulatorConfig != nullptr && ext.emulatorConfig->renderToRAM;
    const bool renderToRAM = renderToRAMOverride == 0xFF ? configRenderToRAM : renderToRAMOverride != 0;

    checkCallTiles(current);
    completeDrawCalls(current);
    current.gpuTiles.resize(current.drawCallTiles.size(), GPUTile{});

    RenderWorker* worker = ext.framebufferGraphicsWorker;
    const bool gpu = worker != nullptr && worker->usable() && ext.drawDataUploader != nullptr &&
                     ext.vertexDataUploader != nullptr;
    current.updateDrawDataRanges();
    if (gpu) {
        current.uploadDrawData(worker, ext.drawDataUploader);
        current.createDrawBuffers(worker);
        current.uploadTransformData(worker, ext.vertexDataUploader);
    }

    const uint32_t loadCursor = static_cast<uint32_t>(current.uploadRanges[loadOperationRange].first);
    const uint32_t tileCursor = static_cast<uint32_t>(current.uploadRanges[callTileRange].first);
    current.commitDrawDataRanges();
    if (ext.shaderCache != nullptr) ext.shaderCache->waitForUberPipelines();
    replayFrame(current, renderToRAM, gpu, loadCursor, tileCursor);
    if (ext.textureCache != nullptr) ext.textureCache->waitForGPUUploads();

    // Textures left unused for a while go; their hashes are requested again when they come back.
    if (ext.textureCache != nullptr && ext.textureCache->evict(frameCounter, evictedHashes)) {
        textureManager.removeHashes(evictedHashes);
    }
    // The frame's hashes are what the next frame's CPU writes are told by. They are taken before the
    // early present: else the frame's own write-back to RDRAM would count as CPU writes, and the
    // present would draw the console-resolution image over the frame's picture.
    framebufferManager.hashTrackedRAM(rdram, rdramSize);

    current.gameRefreshRate = refreshRate == 0xFFFF ? viHistory.framerate() : refreshRate;
    const VI& shown = viHistory.current();
    if (shown.visible()) {
        const VI::Size size = shown.screenSize();
        current.nativeWidth = size.width;
        current.nativeHeight = size.height;
    }

    displayListTimer.end();
    displayListTimer.log();
    screenUpdateTimer.log();
    screenUpdateTimer.reset();
    lastWorkloadCursor = ext.workloadQueue->writeCursor();

    applyMaterials(current);
    if (ext.developerFrame && ext.userConfig != nullptr && ext.userConfig->developerMode) ext.developerFrame(current);
    if (ext.debugger != nullptr) ext.debugger->copySnapshot(current, false);

    handedGeometry = geometryAdded();
    stampWorkload(current, 0);
    ext.workloadQueue->advanceWriteCursor();

    displayListTimer.reset();
    displayListTimer.start();

    presentEarly(current);

    workload().reset(frameCounter);
    frameCounter++;
    // The pending draw call's tile range pointed into the slot just handed over: its next draw sets
    // up its tiles again in the new slot, even when no texture setting changes before it.
    markAttributeChanged(DrawAttribute::Texture);
    framebufferManager.resetTracking();
    framebufferManager.resetUploadHistories();
    framebufferManager.clearRAMTracking();
    framebufferWriteCheck = true;
    framebufferManager.releaseStale();
    if (ext.dlProcessor != nullptr) disableExtendedGBI();
    resetExtendedState();
}

void State::uploadDrawData(RenderWorker* worker) {
    worker->commandList->begin();
    ext.drawDataUploader->commandListBeforeBarriers(worker);
    ext.vertexDataUploader->commandListBeforeBarriers(worker);
    ext.drawDataUploader->commandListCopyResources(worker);
    ext.vertexDataUploader->commandListCopyResources(worker);
    ext.drawDataUploader->commandListAfterBarriers(worker);
    ext.vertexDataUploader->commandListAfterBarriers(worker);
    worker->commandList->end();
    ext.drawDataUploader->wait();
    ext.vertexDataUploader->wait();
    worker->execute();
    worker->wait();
}

void State::replayFrame(Workload& current, bool renderToRAM, bool gpu, uint32_t loadCursor, uint32_t tileCursor) {
    const auto replay = [&](uint32_t pair) {
        replayLoadOperations(current, current.framebufferPairs[pair], loadCursor, tileCursor);
    };
    const bool copyWithGPU = ext.emulatorConfig != nullptr && ext.emulatorConfig->copyWithGPU;
    if (renderToRAM && gpu && ramRendering != nullptr && ext.tileTextureUploader != nullptr) {
        // The frame is drawn now, so that the game reads back what it drew: its draw data first.
        uploadDrawData(ext.framebufferGraphicsWorker);
        FramebufferRAMRendering::Frame frame;
        frame.workload = &current;
        frame.framebuffers = &framebufferManager;
        frame.shaderCache = ext.ramShaderCache != nullptr ? ext.ramShaderCache : ext.shaderCache;
        frame.textures = ext.textureSource;
        frame.tileUploader = ext.tileTextureUploader;
        frame.rdram = rdram;
        frame.rdramSize = rdramSize;
        frame.copyWithGPU = copyWithGPU;
        frame.ubershadersOnly = awaitsFirstPicture(ext.presentQueue);
        frame.beforePair = replay;
        if (ext.textureCache != nullptr) frame.awaitTextureUploads = [this] { ext.textureCache->waitForGPUUploads(); };
        ramRendering->render(frame);
        return;
    }
    for (uint32_t i = 0; i < current.pairCount; i++) {
        // Without the GPU objects a frame is drawn with, its batches are only marked.
        if (renderToRAM) FramebufferRAMRendering::startsBatch(current.framebufferPairs[i], i, copyWithGPU);
        replay(i);
    }
    // The frame is drawn by the workload thread whether or not it is written back to RDRAM: its draw
    // data must be on the GPU before the hand-off in both cases.
    if (gpu) uploadDrawData(ext.framebufferGraphicsWorker);
}

void State::completeDrawCalls(Workload& current) {
    const bool developer = ext.userConfig != nullptr && ext.userConfig->developerMode;
    const UserConfiguration defaultUser;
    const EnhancementConfiguration defaultEnhancement;
    ShaderFlagInputs inputs;
    inputs.callTiles = current.drawCallTiles.data();
    inputs.rdpTiles = current.rdpTiles.data();
    inputs.user = ext.userConfig != nullptr ? ext.userConfig : &defaultUser;
    inputs.enhancement = ext.enhancementConfig != nullptr ? ext.enhancementConfig : &defaultEnhancement;
    inputs.hdr = ext.shaderLibrary != nullptr && ext.shaderLibrary->usesHDR;
    inputs.multisamplingLevel = multisamplingLevel;

    uint32_t rspIndex = current.rspIndexCount;
    uint32_t rasterIndex = current.rasterIndexSize / 4;
    for (uint32_t p = 0; p < current.pairCount; p++) {
        FramebufferPair& pair = current.framebufferPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount; j++) {
            Projection& projection = pair.projections[j];
            inputs.projectionType = projection.type;
            for (uint32_t k = 0; k < projection.drawCallCount; k++) {
                DrawCall& call = projection.drawCalls[k];
                call.presetFlag = true;
                call.highlightColor = 0;
                if (projection.usesRSP()) {
                    call.faceIndexStart = rspIndex;
                    rspIndex += 3 * call.triangleCount;
                } else {
                    call.rawFaceIndexStart = rasterIndex;
                    rasterIndex += 3 * call.triangleCount;
                }

                const BlenderClass blender = classifyBlender(call.otherModeL, call.otherModeH);
                if (!blender.fastPath && blender.specialCode == 0 && developer) {
                    addBlenderMessage(current, p, j, k);
                }
                call.shaderDescription = {call.combineL, call.combineH, call.otherModeL,
                                              call.otherModeH,
                                              shaderFlags(call, inputs, blender.specialCode)};
                const bool fill = ((call.otherModeH >> 20) & 3u) == 3u;
                if (ext.shaderCache != nullptr && !fill) ext.shaderCache->submit(call.shaderDescription);
                for (uint32_t t = 0; t < call.tileCount; t++) {
                    const DrawCallTile& callTile = current.drawCallTiles[call.tileIndex + t];
                    if (callTile.fromFramebufferRegion != 0 && callTile.fromTileCopy == 0) pair.syncRequired = true;
                }

                RDPParams params{};
                std::memcpy(params.primColor, call.primColor, sizeof params.primColor);
                std::memcpy(params.primLOD, call.primLOD, sizeof params.primLOD);
                std::memcpy(params.primDepth, call.primDepth, sizeof params.primDepth);
                std::memcpy(params.envColor, call.envColor, sizeof params.envColor);
                std::memcpy(params.fogColor, call.fogColor, sizeof params.fogColor);
                std::memcpy(params.blendColor, call.blendColor, sizeof params.blendColor);
                std::memcpy(params.keyCenter, call.keyCenter, sizeof params.keyCenter);
                std::memcpy(params.keyScale, call.keyScale, sizeof params.keyScale);
                std::memcpy(params.convertK, call.convertK, sizeof params.convertK);
                current.rdpParams.push_back(params);
                current.shaderDescriptions.push_back(call.shaderDescription);
            }
        }
    }
}

void State::applyMaterials(Workload& current) {
    for (const auto& [name, preset] : presets.lights.presetMap) {
        if (!preset.enabled) continue;
        for (const auto& [lightName, light] : preset.lights) {
            if (!light.enabled) continue;
            if (current.lights.size() >= workloadPresetLightCapacity) {
                presetLightsDropped++;
                continue;
            }
            current.lights.push_back(light.description);
        }
    }
    const float diffuseMix = materialOverrideEnabled ? materialOverrideValue : 0.0f;
    presetLightsDropped += applyDrawCallPresets(current, presets, diffuseMix);
    if (lightPickEnabled) pickProjectionLights(current, lightPickScale, lightPickRange);
}

void State::stampWorkload(Workload& current, uint8_t repeat) {
    workloadCounter++;
    current.id = workloadCounter;
    current.presentId = presentCounter;
    current.repeat = repeat;
}

} // namespace Lumara
