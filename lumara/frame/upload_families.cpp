/*
 * Recomputes tiles, look-at vectors and world transforms for a frame's weights and uploads them to
 * the workloads' buffers. Each interpolate function fills arrays inside the workload, and the
 * upload method of the same kind must run after it with the same groups, because both use
 * workloadMatched to choose what is written and what is read. The upload list holds bare pointers
 * into those arrays, so resizing an array after its entry was made leaves the entry dangling.
 */
#include "lumara/frame/upload_families.h"

#include "lumara/frame/matrix_math.h"

#include "ferrin/render_flags.h"

#include <algorithm>
#include <cmath>

namespace Lumara {

namespace {

Matrix4 transpose(const Matrix4& m) {
    Matrix4 t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) t.m[c * 4 + r] = m.m[r * 4 + c];
    }
    return t;
}

// Describes the array without copying it: `array` and `pair` must outlive the upload. The stride
// is in bytes, first and end are in elements.
template <typename Element>
BufferUploader::Upload wholeArray(const std::vector<Element>& array, size_t count, BufferPair& pair) {
    BufferUploader::Upload upload;
    upload.data = array.data();
    upload.first = 0;
    // The count is the caller's wish; if 10 elements are asked for and the array holds 8, the
    // upload ends at 8 and does not read past it.
    upload.end = std::min(count, array.size());
    upload.stride = sizeof(Element);
    upload.bufferFlags = ferrin::RenderBufferFlag::STORAGE;
    upload.buffers = &pair;
    return upload;
}

} // namespace

UploadFamily::UploadFamily() = default;

UploadFamily::~UploadFamily() {
    uploads_.clear();
    uploader_.reset();
}

void UploadFamily::setup(RenderWorker* worker) {
    // The new uploader is built before the old one is destroyed, so both exist for a moment.
    uploader_ = std::make_unique<BufferUploader>(worker->device);
}

void UploadFamily::submit(const Context& context) {
    if (!uploads_.empty() && uploader_ != nullptr && context.worker != nullptr) uploader_->submit(context.worker, uploads_);
}

// The slot is checked against the four workload slots and the record list before the record is
// read. currentGroups is not tested for null and must be given.
bool workloadMatched(const UploadFamily::Context& context, uint32_t slot) {
    return context.previousGroups != nullptr && slot < 4 && slot < context.currentGroups->workloadRecords.size() &&
           context.currentGroups->workloadRecords[slot].valid;
}

Matrix4 inverseTranspose(const Matrix4& m) {
    // The negated comparison sends a not-a-number determinant to the fallback too.
    if (!(std::fabs(determinant(m)) >= matrixEpsilon)) {
        const Matrix3 rows = normalizeRows3x3(matrixUpper3x3(m));
        Matrix4 upper = Matrix4::identity();
        for (int r = 0; r < 3; ++r) {
            const float values[3] = {rows.row[r].x, rows.row[r].y, rows.row[r].z};
            // A zero row normalises to not-a-number; it stays zero.
            for (int c = 0; c < 3; ++c) upper.m[r * 4 + c] = std::isfinite(values[c]) ? values[c] : 0.0f;
        }
        return transpose(upper);
    }
    // The whole 4×4 is inverted, so a scale of (2, 1, 1) gives (0.5, 1, 1) on the diagonal.
    return transpose(inverseMatrix(m));
}

void interpolateTiles(UploadFamily&, const UploadFamily::Context& context) {
    const float w = context.currentWeight;
    for (uint32_t slot : context.currentGroups->workloadSlots) {
        if (!workloadMatched(context, slot)) continue;
        Workload& workload = context.workloads[slot];
        const WorkloadInterpolation& record = context.currentGroups->workloadRecords[slot];
        // Starts from the current tiles, so a tile with an invalid record, or beyond the end of
        // the record list, keeps its current coordinates.
        workload.interpolatedTiles = workload.rdpTiles;
        const size_t count = std::min(record.tiles.size(), workload.interpolatedTiles.size());
        for (size_t i = 0; i < count; ++i) {
            const TileInterpolation& r = record.tiles[i];
            if (r.valid == 0) continue;
            RDPTile& tile = workload.interpolatedTiles[i];
            float* coordinates[4] = {&tile.uls, &tile.ult, &tile.lrs, &tile.lrt};
            // With base 10, value 14 and weight 0.25 the coordinate becomes 11; weight 1 gives the
            // current value.
            for (int k = 0; k < 4; ++k) *coordinates[k] = r.base[k] + (*coordinates[k] - r.base[k]) * w;
        }
    }
}

void interpolateLookAts(UploadFamily&, const UploadFamily::Context& context) {
    // At weight 1 this is 0 and the current vectors stay. At 0.25 it is 0.75, so a delta of 0.4
    // moves the component back by 0.3. The result is not normalised again here.
    const float back = 1.0f - context.currentWeight;
    for (uint32_t slot : context.currentGroups->workloadSlots) {
        if (!workloadMatched(context, slot)) continue;
        Workload& workload = context.workloads[slot];
        const WorkloadInterpolation& record = context.currentGroups->workloadRecords[slot];
        workload.interpolatedLookAts = workload.lookAts;
        const size_t count = std::min(record.lookAts.size(), workload.interpolatedLookAts.size());
        for (size_t i = 0; i < count; ++i) {
            const LookAtInterpolation& r = record.lookAts[i];
            if (r.valid == 0) continue;
            LookAt& lookAt = workload.interpolatedLookAts[i];
            for (int k = 0; k < 3; ++k) {
                lookAt.x[k] -= back * r.xDelta[k];
                lookAt.y[k] -= back * r.yDelta[k];
            }
        }
    }
}

void interpolateWorldTransforms(UploadFamily&, const UploadFamily::Context& context) {
    for (uint32_t slot : context.currentGroups->workloadSlots) {
        if (slot >= 4) continue;
        Workload& workload = context.workloads[slot];
        // Cleared before the match test, so that a workload unmatched this time does not keep
        // matrices from an earlier frame.
        workload.previousWorldTransforms.clear();
        workload.invTWorldTransforms.clear();
        workload.currentWorldTransforms.clear();
        if (!workloadMatched(context, slot)) {
            // The plain worldTransforms serve as both current and previous here, because
            // uploadWorldTransforms picks them for an unmatched slot.
            for (const Matrix4& m : workload.worldTransforms) workload.invTWorldTransforms.push_back(inverseTranspose(m));
            continue;
        }
        const WorkloadInterpolation& record = context.currentGroups->workloadRecords[slot];
        // The fallback to the workload's own slot only keeps the index in range; the prevSlot test
        // below stops it from being blended with.
        const Workload& previous = context.workloads[record.prevSlot < 4 ? record.prevSlot : slot];
        for (uint32_t k = 0; k < workload.worldTransformCount(); ++k) {
            const Matrix4& m = workload.worldTransforms[k];
            const TransformInterpolation* q = k < record.worldTransforms.size() ? &record.worldTransforms[k] : nullptr;
            // Without a record, a pairing or a previous matrix within range, the transform takes
            // the branch below.
            if (q != nullptr && q->paired && record.prevSlot < 4 && q->prevIndex < previous.worldTransforms.size()) {
                const Matrix4& p = previous.worldTransforms[q->prevIndex];
                // Both weights lie on the same motion from p to m: weights 0.25 and 0.5 give the
                // transform a quarter and half of the way along it.
                workload.previousWorldTransforms.push_back(q->interpolate(context.previousWeight, p, m, true));
                const Matrix4 blended = q->interpolate(context.currentWeight, p, m, true);
                workload.currentWorldTransforms.push_back(blended);
                workload.invTWorldTransforms.push_back(inverseTranspose(blended));
            } else {
                // The same matrix as current and previous shows no motion. Both branches add one
                // entry to each of the three arrays, which keeps index k the same transform in all
                // of them.
                workload.currentWorldTransforms.push_back(m);
                workload.previousWorldTransforms.push_back(m);
                workload.invTWorldTransforms.push_back(inverseTranspose(m));
            }
        }
    }
}

void UploadFamily::uploadTiles(const Context& context) {
    uploads_.clear();
    for (uint32_t slot : context.currentGroups->workloadSlots) {
        // An unmatched slot gets no entry, so this step leaves its tile buffers untouched.
        // interpolateTiles skips the same slots, and their interpolatedTiles may be out of date.
        if (!workloadMatched(context, slot)) continue;
        Workload& w = context.workloads[slot];
        uploads_.push_back(wholeArray(w.interpolatedTiles, w.rdpTiles.size(), w.bufferPairs[tilePair]));
    }
    submit(context);
}

void UploadFamily::uploadLookAts(const Context& context) {
    uploads_.clear();
    for (uint32_t slot : context.currentGroups->workloadSlots) {
        // Skips the slots interpolateLookAts skipped, whose interpolated array was not refilled.
        if (!workloadMatched(context, slot)) continue;
        Workload& w = context.workloads[slot];
        uploads_.push_back(wholeArray(w.interpolatedLookAts, w.lookAts.size(), w.bufferPairs[lookAtPair]));
    }
    submit(context);
}

void UploadFamily::uploadWorldTransforms(const Context& context) {
    uploads_.clear();
    for (uint32_t slot : context.currentGroups->workloadSlots) {
        if (slot >= 4) continue;
        Workload& w = context.workloads[slot];
        const size_t n = w.worldTransforms.size();
        const bool matched = workloadMatched(context, slot);
        // An unmatched workload's current and previous arrays were left empty, so its plain
        // transforms go into both buffer pairs.
        uploads_.push_back(wholeArray(matched ? w.currentWorldTransforms : w.worldTransforms, n,
                                      w.bufferPairs[worldTransformPair]));
        uploads_.push_back(wholeArray(matched ? w.previousWorldTransforms : w.worldTransforms, n,
                                      w.bufferPairs[previousWorldTransformPair]));
        // Needs no choice, because interpolateWorldTransforms fills this array for matched and
        // unmatched workloads alike.
        uploads_.push_back(wholeArray(w.invTWorldTransforms, n, w.bufferPairs[inverseTransposePair]));
    }
    submit(context);
}

} // namespace Lumara
