// Everything the renderer needs to draw one frame of the game: the draw-data arrays that display
// lists append to while the frame is interpreted, their GPU copies, the framebuffer pairs with their
// projections and draw calls, the ids that tie the frame to the present that shows it, and what the
// workload thread needs to render and interpolate it. The workload queue keeps four as a ring.
//
// Draw-data arrays are numbered 1 to 52, upload ranges 0 to 28 and buffer pairs 0 to 29; the
// comments at each array give its range and pair. A range covers the elements appended since the
// last commit, so an upload copies only what is new.
#pragma once

#include "lumara/frame/buffer_pair.h"
#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/draw_call_group.h"
#include "lumara/frame/draw_call_tile.h"
#include "lumara/frame/draw_data_records.h"
#include "lumara/frame/framebuffer_pair.h"
#include "lumara/frame/framebuffer_ram_copy.h"
#include "lumara/frame/light_record.h"
#include "lumara/frame/load_operation.h"
#include "lumara/frame/matrix4.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/scratch_texture_pool.h"
#include "lumara/frame/transform_group.h"
#include "lumara/presets/material_attributes.h"
#include "lumara/shaders/shader_description.h"

#include "ferrin/render_buffer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lumara {

class Workload {
public:
    struct UploadRange {
        uint64_t first = 0;
        uint64_t end = 0;
    };

    // A GPU buffer the frame's compute passes write.
    struct OutputBuffer {
        std::unique_ptr<ferrin::RenderBuffer> buffer;
        uint64_t capacity = 0; // bytes
        uint64_t written = 0;  // cleared by a reset
    };

    enum OutputBufferIndex : uint32_t {
        ScreenPositions = 0,
        TextureCoordinates,
        Colors,
        WorldPositions,
        WorldNormals,
        WorldVelocities,
        FaceIndices,
        OutputBufferCount
    };

    static constexpr uint32_t UploadRangeCount = 29;
    static constexpr uint32_t BufferPairCount = 30;
    // The pair of `gpuTiles`, written on the GPU for every frame.
    static constexpr uint32_t GPUTilePair = 18;

    struct Warning {
        enum Kind : uint32_t { LoadOperation = 0, TextureTile = 1, BlenderWithoutFastPath = 2 };
        uint32_t kind = LoadOperation;
        std::string message;
        uint32_t index = 0;            // load operation or tile, for the first two kinds
        float position[3] = {0, 0, 0}; // for the third
    };

    // A two-dimensional command range the inspector lists.
    struct CommandRange {
        const void* pointer = nullptr;
        uint32_t first = 0;
        uint32_t count = 0;
    };

    // The inspector's view record: which pairs and draw calls to draw.
    struct InspectorView {
        int32_t word0 = 0;
        int32_t lastPair = -1; // -1: all
        int32_t word2 = 0;
        int32_t lastDrawCall = -1; // -1: all
    };

    // The inspector's free camera.
    struct InspectorCamera {
        std::atomic<bool> enabled{false}; // read by the workload thread while the state writes it
        uint32_t groupIndex = 0;          // the perspective projection group it applies to
        Matrix4 view;
        Matrix4 inverseView;
        Matrix4 projection;
        float inspectorValues[2] = {0, 0}; // kept by the inspector, not read by the frame pipeline
        uint32_t inspectorWord = 0;
    };

    // The extended-command state copied at the end of a frame: the texture-coordinate wrap periods
    // that matching uses, then two values of the display-list side.
    struct ExtendedState {
        static constexpr float defaultWrapPeriod = 8092.0f; // as the console's extended state has it
        float texcoordWrap[2] = {defaultWrapPeriod, defaultWrapPeriod};
        float displayListValues[2] = {0, 0};
    };

    Workload();
    ~Workload();

    Workload(const Workload&) = delete;
    Workload& operator=(const Workload&) = delete;

    // Everything back to an empty frame: the arrays keep their storage and get their first entries
    // back, one reset framebuffer pair exists, the ranges and written counts are zero.
    void resetAll();
    // resetAll, then the renderer state's submission count at the moment the slot became the write
    // slot.
    void reset(uint64_t frameNumber);

    // Opens a pair for a colour image (and depth image); an empty last pair is reused. True when a
    // pair was added.
    bool addFramebufferPair(uint32_t colorAddress, uint8_t colorFmt, uint8_t colorSiz, uint16_t colorWidth,
                            uint32_t depthAddress);
    // The pair being filled: pair count − 1, or 0 when there is none.
    uint32_t currentFramebufferPairIndex() const;

    // Each range ends at its array's current length.
    void updateDrawDataRanges();
    // The 23 uploaded arrays but the merged view-projections and world transforms, in array order,
    // as one batch to the uploader.
    void uploadDrawData(RenderWorker* worker, BufferUploader* uploader);
    // The merged view-projections (range 16, pair 24) and world transforms (range 17, pair 23) as one
    // batch to a second uploader.
    void uploadTransformData(RenderWorker* worker, BufferUploader* uploader);
    // Grows each output buffer to what the vertex and index counts need.
    void createDrawBuffers(RenderWorker* worker);
    // Each range starts where it ended.
    void commitDrawDataRanges();

    // How many bytes output buffer i needs now.
    uint64_t outputBufferNeed(uint32_t index) const;
    // The vertex count: the length of the per-vertex world-transform indices.
    uint64_t vertexCount() const { return worldIndices.size(); }
    uint32_t worldTransformCount() const { return static_cast<uint32_t>(worldTransforms.size()); }

    // 1. The submission frame.
    uint64_t submissionFrame = 0;

    // 2. The draw data.
    std::vector<float> positions;          // 1: x, y, z per vertex; range 0, pair 0 ("srcPos")
    std::vector<float> velocities;         // 2: range 1, pair 1 ("srcVel")
    std::vector<float> texcoords;          // 3: s, t per vertex; range 2, pair 2 ("srcTc")
    std::vector<float> texcoordVelocities; // 4: range 3, pair 3 ("srcTcVel")
    std::vector<uint8_t> colors;           // 5: four bytes per vertex; range 4, pair 4 ("srcCol", "srcNorm")
    std::vector<uint16_t> viewProjIndices; // 6: range 5, pair 5
    std::vector<uint16_t> worldIndices;    // 7: range 6, pair 6; its length is the vertex count
    std::vector<uint16_t> fogIndices;      // 8: range 7, pair 7
    std::vector<uint16_t> lightIndices;    // 9: range 8, pair 8
    std::vector<uint8_t> lightCounts;      // 10: range 9, pair 9
    std::vector<uint16_t> lookAtIndices;   // 11: range 10, pair 10
    std::vector<uint32_t> faceIndices;     // 12: range 11, pair 11
    std::vector<uint32_t> modifyPositions; // 13: (element index, raw value) pairs; range 12, pair 12
    std::vector<Float4> clipPositions;     // 14
    std::vector<Float4> screenPositions;   // 15
    std::vector<RDPParams> rdpParams;      // 16: range 13, pair 13
    std::vector<DrawCallMaterial> materials;           // 17: range 14; not uploaded (pair 15 is kept for it)
    std::vector<ShaderDescription> shaderDescriptions; // 18: range 15, pair 16
    std::vector<Matrix4> viewMatrices;                 // 19: estimated view of each projection
    std::vector<Matrix4> projMatrices;                 // 20: estimated projection
    std::vector<Matrix4>
        viewProjMatrices; // 21: merged, as the geometry processor computed them; range 16, pair 24
    std::vector<Matrix4> currentViews; // 22-24: at the frame's current weight
    std::vector<Matrix4> currentProjs;
    std::vector<Matrix4> currentViewProjs;
    std::vector<Matrix4> previousViews; // 25-27: at the frame's previous weight
    std::vector<Matrix4> previousProjs;
    std::vector<Matrix4> previousViewProjs;
    std::vector<Matrix4> worldTransforms;                   // 28: range 17, pair 23
    std::vector<Matrix4> previousWorldTransforms;           // 29: pair 25
    std::vector<Matrix4> invTWorldTransforms;               // 30: pair 26
    std::vector<Matrix4> currentWorldTransforms;            // 31: pair 23 when interpolated
    std::vector<RDPTile> rdpTiles;                          // 32: range 18, pair 17
    std::vector<RDPTile> interpolatedTiles;                 // 33
    std::vector<GPUTile> gpuTiles;                          // 34: range 19; pair 18, written per frame
    std::vector<DrawCallTile> drawCallTiles;                // 35: range 20
    std::vector<Viewport> viewports;                        // 36: range 21, pair 19
    std::vector<int16_t> viewportClipRatios;                // 37: four per viewport
    std::vector<int16_t> viewportOrigins;                   // 38: one per view-projection; 2048 centred
    std::vector<FogRecord> fogs;                            // 39: range 22, pair 20
    std::vector<RSPLight> rspLights;                        // 40: range 23, pair 21
    std::vector<LookAt> lookAts;                            // 41: range 24, pair 22
    std::vector<LookAt> interpolatedLookAts;                // 42
    std::vector<LoadOperation> loadOperations;              // 43: range 25; not uploaded
    std::vector<float> rectPositions;                       // 44: four per vertex; range 26, pair 27
    std::vector<float> rectTexcoords;                       // 45: two per vertex; range 27, pair 28
    std::vector<float> rectColors;                          // 46: four per vertex; range 28, pair 29
    std::vector<TransformGroup> transformGroups;            // 47
    std::vector<uint32_t> worldTransformGroups;             // 48: group of each world transform
    std::vector<uint32_t> viewProjGroups;                   // 49: group of each view-projection
    std::vector<uint32_t> worldTransformSegmentedAddresses; // 50: of the modelview matrix
    std::vector<uint32_t> worldTransformAddresses;          // 51: the same, resolved to RDRAM
    std::vector<uint32_t> worldTransformFirstVertices;      // 52

    // 3. Upload ranges.
    std::array<UploadRange, UploadRangeCount> uploadRanges;

    // 4. Buffer pairs.
    std::array<BufferPair, BufferPairCount> bufferPairs;

    // 5. Output buffers.
    std::array<OutputBuffer, OutputBufferCount> outputBuffers;

    // 6. Framebuffer pairs: only grows; pairCount are in use.
    std::vector<FramebufferPair> framebufferPairs;
    // Framebuffer bytes as the pairs saw them: taken at the first display list of the frame.
    RAMSnapshotStore ramSnapshots;
    // What the CPU wrote into framebuffers during the frame, decoded for the pairs' operations to draw.
    // Its own per workload: a later frame's uploads must not reuse what this one has yet to draw.
    ScratchTexturePool scratchTextures;

    // 7. Lists for the inspector and the grouping.
    std::vector<Warning> warnings;
    std::vector<CommandRange> commandRanges;
    std::vector<LightRecord> lights; // handed to the perspective projections by the grouping

    // 8.
    uint32_t pairCount = 0;
    uint32_t drawCallCount = 0; // of all pairs

    // What the display-list side keeps with the frame: pairs closed so far; the load-operation count
    // at its last texture set-up; the background images' draw-call groups; indices drawn inside
    // marker regions; the geometry processor's index count and the raster index size in bytes; the
    // resolution scale an extended command asked for.
    uint32_t closedPairCount = 0;
    uint64_t textureSectionLoadCount = 0;
    std::vector<DrawCallGroup> drawCallGroups;
    uint32_t markerIndexCount = 0;
    uint32_t rspIndexCount = 0;
    uint32_t rasterIndexSize = 0;
    float resolutionScale = 1.0f;

    // 10. The game's refresh rate, declared or measured; 0 when neither gives one.
    uint32_t gameRefreshRate = 0;
    // 11. The video-interface image size at the full sync.
    uint32_t nativeWidth = 0;
    uint32_t nativeHeight = 0;
    // 12-15.
    InspectorView inspectorView;
    float pauseWeight = 0.0f; // weight of a repeated workload
    InspectorCamera camera;

    // 16. Interpolation id → world-transform index (built by matching; equal ids kept in index
    // order); RDRAM address of a world transform's matrix → its index (equal addresses kept); world
    // transforms whose id is 0.
    std::multimap<uint32_t, uint32_t> transformIdMap;
    std::multimap<uint32_t, uint32_t> addressMap;
    std::vector<uint32_t> excludedTransforms;

    // 17-19.
    uint64_t id = 0;        // the renderer state's sequence number
    uint64_t presentId = 0; // the last present filled before this workload was handed over
    uint8_t repeat = 0;     // handed over again by the paused inspector

    // 20. 32-bit entries of the face-index output buffer.
    uint32_t indexCount = 0;
    // 21.
    float ditherNoiseStrength = 1.0f;
    ExtendedState extendedState;

private:
    // One uploaded array: where its elements are and which range and pair it goes through.
    template <typename Element>
    BufferUploader::Upload describeUpload(const std::vector<Element>& array, uint32_t range, uint32_t pair,
                                          uint32_t flags, std::vector<ferrin::RenderFormat> formats);
};

} // namespace Lumara
