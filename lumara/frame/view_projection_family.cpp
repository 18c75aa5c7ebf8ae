/*
 * Prepares the view and projection matrices that a frame is drawn with and uploads their products.
 * Preparation first copies the game's matrices into each workload's current and previous sets,
 * then overwrites the entries that the projection groups reach, applying the debug camera, the
 * widescreen factor and the interpolation between two frames. The results stay in the workloads,
 * and the upload reads the current products from there, so preparation has to come first. Slots of
 * 4 and above are skipped throughout.
 */
#include "lumara/frame/view_projection_family.h"

#include "lumara/frame/draw_call_matching.h"
#include "lumara/frame/matrix_math.h"
#include "lumara/frame/pair_recording.h"
#include "lumara/frame/widescreen_flags.h"
#include "lumara/frame/widescreen_rules.h"

#include "ferrin/render_flags.h"

#include <algorithm>

namespace Lumara {

namespace {

constexpr int16_t centredOrigin = 2048;

void scaleColumn0(Matrix4& m, float factor) {
    // Elements 0, 4, 8 and 12 make clip-space x for a row vector, so a factor of 0.75 squeezes the
    // picture horizontally and leaves y, depth and w alone.
    for (int r = 0; r < 4; ++r) m.m[r * 4] *= factor;
}

bool widerThanTall(const FixedRect& r) {
    // The subtraction is done in 64 bits so that extreme coordinates cannot overflow.
    return int64_t{r.lrx} - r.ulx > int64_t{r.lry} - r.uly;
}

// The automatic rule: a centred 3D view that spans the picture's width and is wider than tall, or,
// with the host's widescreen flag on, one of a left and a right half side by side.
bool automaticallyWidened(const Workload& workload, const FramebufferPair& pair, const Projection& projection) {
    FixedRect view = projection.scissor;
    // For RSP projections the scissor alone may be larger than the viewport, so only their common
    // part is judged.
    if (projection.usesRSP()) view = view.intersection(projectionView(projection, workload));
    const uint32_t t = projection.transformIndex;
    // The index is checked before the origin is read, and a transform without a recorded origin is
    // not widened.
    if (view.isNull() || t >= workload.viewportOrigins.size() || workload.viewportOrigins[t] != centredOrigin) {
        return false;
    }
    const FixedRect& drawn = pair.rectArea;
    if (drawn.isNull()) return false;
    if (coversPairWidth(view, drawn) && widerThanTall(view)) return true;
    // Both halves must be found in the pair; a single half-width view keeps its shape.
    return projection.usesRSP() && zanth::widescreen::task_wide_flag.load() != 0 && isScreenHalf(view, drawn) &&
           splitScreenHalves(pair, workload, drawn, true) == (LeftHalf | RightHalf);
}

} // namespace

float aspectFactorFor(const UploadFamily::Context& context, const Workload& workload, const FramebufferPair& pair,
                      const Projection& projection) {
    const uint8_t mode = viewProjectionGroup(workload, projection.transformIndex).aspectMode;
    // An aspect scale of 4/3 gives 0.75; a scale of 0 means no widening and avoids the division.
    const float widened = context.aspectScale != 0.0f ? 1.0f / context.aspectScale : 1.0f;
    if (mode == 2) return widened;
    // Mode 2 widens unconditionally and mode 0 asks the automatic rule. Other modes keep the
    // game's aspect.
    if (mode == 0 && automaticallyWidened(workload, pair, projection)) return widened;
    return 1.0f;
}

void prepareViewProjections(UploadFamily&, const UploadFamily::Context& context) {
    for (uint32_t slot : context.currentGroups->workloadSlots) {
        if (slot >= 4) continue;
        Workload& w = context.workloads[slot];
        // Seeds all six arrays, so a transform that no group reaches, or that is skipped later, is
        // still drawn with the game's own matrices. The copies also give the arrays the sizes that
        // the group step checks before it indexes them.
        w.currentViews = w.viewMatrices;
        w.currentProjs = w.projMatrices;
        w.currentViewProjs = w.viewProjMatrices;
        w.previousViews = w.viewMatrices;
        w.previousProjs = w.projMatrices;
        w.previousViewProjs = w.viewProjMatrices;
    }
    // Both lists are numbered from 0, so a group index alone does not tell a perspective group
    // from an orthographic one; the camera test also checks the projection type.
    for (uint32_t i = 0; i < context.currentGroups->perspectiveGroups.size(); ++i) {
        adjustProjectionGroup(context, context.currentGroups->perspectiveGroups[i], i);
    }
    for (uint32_t i = 0; i < context.currentGroups->orthographicGroups.size(); ++i) {
        adjustProjectionGroup(context, context.currentGroups->orthographicGroups[i], i);
    }
}

void adjustProjectionGroup(const UploadFamily::Context& context, const ProjectionGroup& group, uint32_t groupIndex) {
    for (const ProjectionEntry& entry : group.entries) {
        if (entry.workloadSlot >= 4) continue;
        Workload& w = context.workloads[entry.workloadSlot];
        if (entry.pairIndex >= w.framebufferPairs.size()) continue;
        const FramebufferPair& pair = w.framebufferPairs[entry.pairIndex];
        if (entry.projectionIndex >= pair.projections.size()) continue;
        const Projection& o = pair.projections[entry.projectionIndex];
        const uint32_t t = o.transformIndex;
        const size_t count = w.viewMatrices.size();
        // Equal sizes let the single check of t cover the matrix arrays.
        if (o.scissor.isEmpty() || t >= count || w.projMatrices.size() != count || w.viewProjMatrices.size() != count ||
            w.currentViews.size() != count || w.previousViews.size() != count) {
            continue;
        }

        const bool camera = w.camera.enabled.load();
        const TransformInterpolation* q = nullptr;
        const Matrix4* previousView = nullptr;
        const Matrix4* previousProjection = nullptr;
        // An enabled camera turns interpolation off for the whole workload, including projections
        // outside the camera's group.
        if (workloadMatched(context, entry.workloadSlot) && !camera) {
            const WorkloadInterpolation& record = context.currentGroups->workloadRecords[entry.workloadSlot];
            if (t < record.viewProjections.size() && record.viewProjections[t].paired && record.prevSlot < 4) {
                const Workload& previous = context.workloads[record.prevSlot];
                const uint32_t u = record.viewProjections[t].prevIndex;
                if (u < previous.viewMatrices.size() && u < previous.projMatrices.size()) {
                    // The three pointers are set together after the index checks, so a non-null q
                    // also means that both previous matrices exist.
                    q = &record.viewProjections[t];
                    previousView = &previous.viewMatrices[u];
                    previousProjection = &previous.projMatrices[u];
                }
            }
        }
        const float factor = aspectFactorFor(context, w, pair, o);

        Matrix4 view = w.viewMatrices[t];
        Matrix4 projection = w.projMatrices[t];
        w.currentViewProjs[t] = w.viewProjMatrices[t];
        if (camera && o.type == Projection::Perspective && w.camera.groupIndex == groupIndex) {
            view = w.camera.view;
            projection = w.camera.projection;
        }
        // Scaling comes after the camera's replacement, so the camera's projection is widened too.
        scaleColumn0(projection, factor);

        // Without a match, both weights use this frame's matrices, so the previous and current
        // results are equal.
        Matrix4 previousWeightView = view;
        Matrix4 previousWeightProjection = projection;
        Matrix4 currentWeightView = view;
        Matrix4 currentWeightProjection = projection;
        if (q != nullptr) {
            currentWeightView = q->interpolate(context.currentWeight, *previousView, view, true);
            previousWeightView = q->interpolate(context.previousWeight, *previousView, view, true);
            // The projection is blended only when translation or rotation is interpolated;
            // otherwise this frame's projection serves both weights.
            if (q->interpolateTranslation || q->interpolateRotation) {
                Matrix4 widenedPrevious = *previousProjection;
                // The earlier projection gets the same factor before blending. Otherwise a factor
                // of 0.75 at weight 0.5 would give 0.875, and the picture's width would change
                // with the weight.
                scaleColumn0(widenedPrevious, factor);
                currentWeightProjection = lerpMatrix(widenedPrevious, projection, context.currentWeight);
                previousWeightProjection = lerpMatrix(widenedPrevious, projection, context.previousWeight);
            }
        }
        w.currentViews[t] = currentWeightView;
        w.currentProjs[t] = currentWeightProjection;
        w.previousViews[t] = previousWeightView;
        w.previousProjs[t] = previousWeightProjection;
        // The product is rebuilt from the adjusted matrices, since the game's own product contains
        // neither the factor nor the blend.
        w.currentViewProjs[t] = multiplyMatrix(currentWeightView, currentWeightProjection);
        w.previousViewProjs[t] = multiplyMatrix(previousWeightView, previousWeightProjection);
    }
}

void UploadFamily::uploadViewProjections(const Context& context) {
    uploads_.clear();
    for (uint32_t slot : context.currentGroups->workloadSlots) {
        if (slot >= 4) continue;
        Workload& w = context.workloads[slot];
        BufferUploader::Upload upload;
        // The upload points into the workload's vector, which must not be resized before the data
        // has been read. Only the current products are sent here.
        upload.data = w.currentViewProjs.data();
        upload.first = 0;
        // The smaller size limits the range, so the read stays inside the array it points into.
        upload.end = std::min(w.viewProjMatrices.size(), w.currentViewProjs.size());
        upload.stride = sizeof(Matrix4);
        upload.bufferFlags = ferrin::RenderBufferFlag::STORAGE;
        upload.buffers = &w.bufferPairs[viewProjectionPair];
        uploads_.push_back(upload);
    }
    submit(context);
}

} // namespace Lumara
