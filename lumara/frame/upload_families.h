// The per-frame data a frame of an interpolated series computes again for its weights: RDP tiles of
// scrolling textures, look-at vectors, world transforms and view-projections. Each kind has an
// upload family with its own buffer uploader (so the four kinds copy in parallel): a prepare step
// writes the workload's interpolated arrays from the matching records, an upload step hands them to
// the uploader for the workload's GPU buffer pairs. The view-projection family's prepare step is in
// view_projection_family.h.
#pragma once

#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/draw_call_groups.h"
#include "lumara/frame/matrix4.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/workload.h"

#include <memory>
#include <vector>

namespace Lumara {

class UploadFamily {
public:
    // What the frame rendering hands to each step.
    struct Context {
        RenderWorker* worker = nullptr;
        Workload* workloads = nullptr; // the queue's four slots
        const DrawCallGroupSet* currentGroups = nullptr;
        const DrawCallGroupSet* previousGroups = nullptr; // the steps test only that it is given
        float currentWeight = 1.0f;
        float previousWeight = 0.0f;
        float aspectScale = 1.0f; // read by the view-projection family only
    };

    // Buffer pairs the families upload into.
    static constexpr uint32_t tilePair = 17;
    static constexpr uint32_t lookAtPair = 22;
    static constexpr uint32_t worldTransformPair = 23;
    static constexpr uint32_t viewProjectionPair = 24;
    static constexpr uint32_t previousWorldTransformPair = 25;
    static constexpr uint32_t inverseTransposePair = 26;

    UploadFamily();
    // Releases the upload list, then the uploader (joining its thread).
    ~UploadFamily();

    UploadFamily(const UploadFamily&) = delete;
    UploadFamily& operator=(const UploadFamily&) = delete;

    // A new uploader on the worker's device, replacing the old one.
    void setup(RenderWorker* worker);
    // Null until set up: the upload steps then build their list without submitting it.
    BufferUploader* uploader() const { return uploader_.get(); }
    const std::vector<BufferUploader::Upload>& uploads() const { return uploads_; }

    // Rebuild the upload list from the workloads' interpolated arrays and submit it when it is not
    // empty (the world transforms always: unmatched workloads upload their plain transforms).
    void uploadTiles(const Context& context);
    void uploadLookAts(const Context& context);
    void uploadWorldTransforms(const Context& context);
    void uploadViewProjections(const Context& context);

private:
    void submit(const Context& context);

    std::unique_ptr<BufferUploader> uploader_;
    std::vector<BufferUploader::Upload> uploads_;
};

// Whether the slot's workload was matched: the previous set is given and the slot's record is valid.
bool workloadMatched(const UploadFamily::Context& context, uint32_t slot);

// Interpolated tiles of matched workloads: each paired coordinate at base + (value − base) × weight.
void interpolateTiles(UploadFamily& family, const UploadFamily::Context& context);
// Interpolated look-at vectors of matched workloads: paired ones move back by (1 − weight) × delta.
void interpolateLookAts(UploadFamily& family, const UploadFamily::Context& context);
// World transforms at the previous and the current weight with the inverse transposes of the current
// ones; an unmatched workload gets only its inverse transposes.
void interpolateWorldTransforms(UploadFamily& family, const UploadFamily::Context& context);

// The transpose of the inverse, for normals. A matrix too close to singular (whose inverse would
// scatter infinities into the normals) gives the transpose of its row-normalised upper 3×3 instead.
Matrix4 inverseTranspose(const Matrix4& m);

} // namespace Lumara
