/*
 * Keeps one frame's draw data and moves it to the GPU in steps. A reset empties the arrays but
 * keeps their storage, and display lists then append to them. For each upload,
 * updateDrawDataRanges marks the new ends, the upload functions send what lies between first and
 * end, and commitDrawDataRanges moves each start up to its end; in another order elements would be
 * skipped or sent twice. Output buffers are sized separately, from the vertex and index counts.
 */
#include "lumara/frame/workload.h"

#include "ferrin/render_descriptions.h"
#include "ferrin/render_flags.h"

#include <algorithm>

namespace Lumara {

namespace {

using ferrin::RenderFormat;
namespace BufferFlag = ferrin::RenderBufferFlag;

constexpr uint32_t formattedFlags = BufferFlag::FORMATTED;                               // 16
constexpr uint32_t formattedStorageFlags = BufferFlag::FORMATTED | BufferFlag::STORAGE;  // 20
constexpr uint32_t storageFlags = BufferFlag::STORAGE;                                   // 4
constexpr uint32_t vertexFlags = BufferFlag::VERTEX;                                     // 1
// The face indices are also what the raster passes draw with.
constexpr uint32_t indexStorageFlags = BufferFlag::INDEX | BufferFlag::STORAGE;
constexpr uint32_t outputBaseFlags = BufferFlag::STORAGE | BufferFlag::UNORDERED_ACCESS; // 0x204

// clear keeps the capacity, so a reused workload seldom has to allocate again. The element must
// not be a reference into the array itself, since it is read after the clear.
template <typename Element> void resetTo(std::vector<Element>& array, const Element& first) {
    array.clear();
    array.push_back(first);
}

} // namespace

Workload::Workload() {
    resetAll();
}

Workload::~Workload() = default;

// The native size, inspector view and camera, pause weight, present id, repeat mark and extended
// state are not touched here and carry over from the slot's previous use. GPU buffers are kept
// too.
void Workload::resetAll() {
    submissionFrame = 0;
    pairCount = 0;
    drawCallCount = 0;
    closedPairCount = 0;
    textureSectionLoadCount = 0;
    drawCallGroups.clear();
    markerIndexCount = 0;
    rspIndexCount = 0;
    rasterIndexSize = 0;
    resolutionScale = 1.0f;
    gameRefreshRate = 0;
    id = 0;
    indexCount = 0;
    ditherNoiseStrength = 1.0f;
    warnings.clear();
    commandRanges.clear();
    lights.clear();
    transformIdMap.clear();
    addressMap.clear();
    excludedTransforms.clear();
    // Only the first pair is reset, so that index 0 is usable while pairCount is 0. Later pairs
    // still hold old contents until addFramebufferPair takes and resets them.
    if (framebufferPairs.empty()) framebufferPairs.emplace_back();
    framebufferPairs.front().reset();
    ramSnapshots.reset();
    scratchTextures.resetUsage();

    positions.clear();
    velocities.clear();
    texcoords.clear();
    texcoordVelocities.clear();
    colors.clear();
    viewProjIndices.clear();
    worldIndices.clear();
    fogIndices.clear();
    lightIndices.clear();
    lightCounts.clear();
    lookAtIndices.clear();
    faceIndices.clear();
    modifyPositions.clear();
    clipPositions.clear();
    screenPositions.clear();
    rdpParams.clear();
    materials.clear();
    shaderDescriptions.clear();
    // Entry 0 makes index 0 valid before anything is appended. Arrays that run parallel must start
    // with the same number of entries: the view-projections with their groups and viewport
    // origins, the world transforms with their groups, addresses and first vertices.
    resetTo(viewMatrices, Matrix4::identity());
    resetTo(projMatrices, Matrix4::identity());
    resetTo(viewProjMatrices, Matrix4::identity());
    currentViews.clear();
    currentProjs.clear();
    currentViewProjs.clear();
    previousViews.clear();
    previousProjs.clear();
    previousViewProjs.clear();
    resetTo(worldTransforms, Matrix4::identity());
    previousWorldTransforms.clear();
    invTWorldTransforms.clear();
    currentWorldTransforms.clear();
    rdpTiles.clear();
    interpolatedTiles.clear();
    gpuTiles.clear();
    drawCallTiles.clear();
    resetTo(viewports, Viewport::identity());
    // Four ratios for the one viewport added above, or every later viewport's ratios would be
    // found at the wrong place.
    viewportClipRatios.assign({1, 1, -1, -1});
    resetTo(viewportOrigins, int16_t{0});
    fogs.clear();
    rspLights.clear();
    lookAts.clear();
    interpolatedLookAts.clear();
    loadOperations.clear();
    rectPositions.clear();
    rectTexcoords.clear();
    rectColors.clear();
    resetTo(transformGroups, TransformGroup::automatic());
    resetTo(worldTransformGroups, 0u);
    resetTo(viewProjGroups, 0u);
    resetTo(worldTransformSegmentedAddresses, 0u);
    resetTo(worldTransformAddresses, 0u);
    resetTo(worldTransformFirstVertices, 0u);

    // The ranges must go back with the arrays. A start left at the last frame's length would hide
    // the new frame's first elements from the upload.
    uploadRanges.fill(UploadRange{});
    for (OutputBuffer& output : outputBuffers) output.written = 0;
}

void Workload::reset(uint64_t frameNumber) {
    // resetAll zeroes the submission frame, so the number is stored after it.
    resetAll();
    submissionFrame = frameNumber;
}

bool Workload::addFramebufferPair(uint32_t colorAddress, uint8_t colorFmt, uint8_t colorSiz,
                                  uint16_t colorWidth, uint32_t depthAddress) {
    bool added = false;
    // A last pair is reused only if it is empty and has no projections either. In that case the
    // count stays the same and the result is false, though the images below are still replaced.
    if (pairCount > 0 && framebufferPairs[pairCount - 1].isEmpty() &&
        framebufferPairs[pairCount - 1].projectionCount == 0) {
        framebufferPairs[pairCount - 1].reset();
        // A reused pair that was closed empty is open again, or it could never be closed.
        closedPairCount = std::min(closedPairCount, pairCount - 1);
    } else {
        ++pairCount;
        // Slots from earlier frames are used again, so the vector grows only past its largest
        // count so far. Growth can move the pairs, which is why the reference below is taken
        // afterwards and why callers must not keep one across this call.
        if (framebufferPairs.size() < pairCount) framebufferPairs.resize(pairCount);
        framebufferPairs[pairCount - 1].reset();
        added = true;
    }
    FramebufferPair& pair = framebufferPairs[pairCount - 1];
    pair.colorImage = {colorAddress, colorFmt, colorSiz, colorWidth};
    pair.depthImageAddress = depthAddress;
    return added;
}

// The result 0 means either the first pair or none at all; pairCount tells them apart.
uint32_t Workload::currentFramebufferPairIndex() const {
    return pairCount > 0 ? pairCount - 1 : 0;
}

void Workload::updateDrawDataRanges() {
    // The position in this list is the range number that describeUpload is given, so the order
    // must match the numbering, with arrays that are not uploaded keeping their places.
    const uint64_t lengths[UploadRangeCount] = {
        positions.size(),        velocities.size(),      texcoords.size(),     texcoordVelocities.size(),
        colors.size(),           viewProjIndices.size(), worldIndices.size(),  fogIndices.size(),
        lightIndices.size(),     lightCounts.size(),     lookAtIndices.size(), faceIndices.size(),
        modifyPositions.size(),  rdpParams.size(),       materials.size(),     shaderDescriptions.size(),
        viewProjMatrices.size(), worldTransforms.size(), rdpTiles.size(),      gpuTiles.size(),
        drawCallTiles.size(),    viewports.size(),       fogs.size(),          rspLights.size(),
        lookAts.size(),          loadOperations.size(),  rectPositions.size(), rectTexcoords.size(),
        rectColors.size()};
    // Only the end moves. If 300 floats were committed and 150 more appended, the range becomes
    // 300 to 450 and just the new ones are sent.
    for (uint32_t i = 0; i < UploadRangeCount; ++i) uploadRanges[i].end = lengths[i];
}

// The upload holds a raw pointer into the array. Until it has been read nothing may be appended,
// since growth could move the elements. The range counts elements, and the stride gives their size
// in bytes.
template <typename Element>
BufferUploader::Upload Workload::describeUpload(const std::vector<Element>& array, uint32_t range,
                                                uint32_t pair, uint32_t flags,
                                                std::vector<ferrin::RenderFormat> formats) {
    BufferUploader::Upload upload;
    upload.data = array.data();
    upload.first = uploadRanges[range].first;
    upload.end = uploadRanges[range].end;
    upload.stride = sizeof(Element);
    upload.bufferFlags = flags;
    upload.formats = std::move(formats);
    upload.buffers = &bufferPairs[pair];
    return upload;
}

void Workload::uploadDrawData(RenderWorker* worker, BufferUploader* uploader) {
    // Range and pair numbers agree up to 13 and then part, because pair 15 stays reserved for the
    // materials and pair 18 belongs to the GPU tiles. Colours get two formats because the same
    // bytes are read both unsigned and signed.
    const std::vector<BufferUploader::Upload> batch = {
        describeUpload(positions, 0, 0, formattedFlags, {RenderFormat::R32_FLOAT}),
        describeUpload(velocities, 1, 1, formattedFlags, {RenderFormat::R32_FLOAT}),
        describeUpload(texcoords, 2, 2, formattedFlags, {RenderFormat::R32_FLOAT}),
        describeUpload(texcoordVelocities, 3, 3, formattedFlags, {RenderFormat::R32_FLOAT}),
        describeUpload(colors, 4, 4, formattedStorageFlags, {RenderFormat::R8_UINT, RenderFormat::R8_SINT}),
        describeUpload(viewProjIndices, 5, 5, formattedStorageFlags, {RenderFormat::R16_UINT}),
        describeUpload(worldIndices, 6, 6, formattedStorageFlags, {RenderFormat::R16_UINT}),
        describeUpload(fogIndices, 7, 7, formattedStorageFlags, {RenderFormat::R16_UINT}),
        describeUpload(lightIndices, 8, 8, formattedStorageFlags, {RenderFormat::R16_UINT}),
        describeUpload(lightCounts, 9, 9, formattedStorageFlags, {RenderFormat::R8_UINT}),
        describeUpload(lookAtIndices, 10, 10, formattedStorageFlags, {RenderFormat::R16_UINT}),
        describeUpload(faceIndices, 11, 11, indexStorageFlags, {}),
        describeUpload(modifyPositions, 12, 12, formattedFlags, {RenderFormat::R32_UINT}),
        describeUpload(rdpParams, 13, 13, storageFlags, {}),
        describeUpload(shaderDescriptions, 15, 16, storageFlags, {}),
        describeUpload(rdpTiles, 18, 17, storageFlags, {}),
        describeUpload(viewports, 21, 19, storageFlags, {}),
        describeUpload(fogs, 22, 20, storageFlags, {}),
        describeUpload(rspLights, 23, 21, storageFlags, {}),
        describeUpload(lookAts, 24, 22, storageFlags, {}),
        describeUpload(rectPositions, 26, 27, vertexFlags, {}),
        describeUpload(rectTexcoords, 27, 28, vertexFlags, {}),
        describeUpload(rectColors, 28, 29, vertexFlags, {}),
    };
    uploader->submit(worker, batch);
}

void Workload::uploadTransformData(RenderWorker* worker, BufferUploader* uploader) {
    const std::vector<BufferUploader::Upload> batch = {
        describeUpload(viewProjMatrices, 16, 24, storageFlags, {}),
        describeUpload(worldTransforms, 17, 23, storageFlags, {}),
    };
    uploader->submit(worker, batch);
}

// For 1000 vertices and 3000 indices this gives 8000 bytes of texture coordinates, 12000 of face
// indices and 16000 for each other buffer. The index count is widened first so that the product
// cannot wrap at 32 bits. Both counts must be final before createDrawBuffers asks.
uint64_t Workload::outputBufferNeed(uint32_t index) const {
    const uint64_t vertices = vertexCount();
    switch (index) {
    case TextureCoordinates:
        return 8 * vertices;
    case FaceIndices:
        return 4 * uint64_t{indexCount};
    default:
        return 16 * vertices;
    }
}

void Workload::createDrawBuffers(RenderWorker* worker) {
    const bool raytracing = worker->device->getCapabilities().raytracing;
    // One entry for each OutputBufferIndex, in the order of the enum. Only the world positions
    // feed acceleration structures, and only on a device that can trace rays.
    const uint32_t flags[OutputBufferCount] = {
        vertexFlags,
        vertexFlags,
        vertexFlags,
        raytracing ? uint32_t{BufferFlag::ACCELERATION_STRUCTURE_INPUT} : 0u,
        0u,
        0u,
        BufferFlag::INDEX | BufferFlag::STORAGE,
    };
    for (uint32_t i = 0; i < OutputBufferCount; ++i) {
        OutputBuffer& output = outputBuffers[i];
        const uint64_t need = outputBufferNeed(i);
        // Buffers do not shrink. If nothing is needed and nothing was allocated, the buffer stays
        // null.
        if (output.capacity >= need) continue;
        // The old buffer is released before its successor is created, so the two do not take up
        // memory together. Its contents are not carried over, and no GPU work may still be using
        // it.
        output.buffer.reset();
        output.capacity = BufferUploader::allocationSize(need);
        ferrin::RenderBufferDesc desc;
        desc.size = output.capacity;
        desc.heapType = ferrin::RenderHeapType::DEFAULT;
        desc.flags = flags[i] | outputBaseFlags;
        output.buffer = worker->device->createBuffer(desc);
        // A buffer the device refused was reported there; it is asked for again next frame.
        if (!output.buffer) output.capacity = 0;
        output.written = 0;
    }
}

void Workload::commitDrawDataRanges() {
    // An update with nothing appended since then leaves first equal to end, an empty range.
    for (UploadRange& range : uploadRanges) range.first = range.end;
}

} // namespace Lumara
