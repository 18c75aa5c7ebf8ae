// The projections of a workload grouped by camera: a group collects the perspective (or
// orthographic) projections that draw into compatible framebuffer pairs with the same view and
// projection matrices. Groups are what matching pairs between two workloads and what the
// view-projection adjustment works on. The workload queue keeps two sets, the current and the
// previous workload's.
#pragma once

#include "lumara/frame/workload.h"
#include "lumara/frame/workload_interpolation.h"
#include "lumara/presets/preset_scene.h"

#include <cstdint>
#include <vector>

namespace Lumara {

struct ProjectionEntry {
    uint32_t workloadSlot = 0;
    uint32_t pairIndex = 0;       // within that workload
    uint32_t projectionIndex = 0; // within that pair

    bool operator==(const ProjectionEntry&) const = default;
};

// Never empty; the first entry stands for the group in every comparison.
struct ProjectionGroup {
    std::vector<ProjectionEntry> entries;
};

// Names a framebuffer pair of the workload ring.
struct PairReference {
    uint32_t workloadSlot = 0;
    uint32_t pairIndex = 0;
};

// What matching reports to the frame rendering: vertex or texture-coordinate deltas were submitted,
// some paired tile moved, some look-at entry was paired.
struct DrawCallMatchResults {
    bool deltasUploaded = false;
    bool tilesChanged = false;
    bool lookAtPaired = false;
};

// Matrices within this summed absolute difference belong to one camera.
inline constexpr float groupMatrixTolerance = 1e-6f;

struct DrawCallGroupSet {
    PresetScene sceneSettings;
    std::vector<WorkloadInterpolation> workloadRecords; // one per workload slot; four after grouping
    std::vector<ProjectionGroup> perspectiveGroups;
    std::vector<ProjectionGroup> orthographicGroups;
    std::vector<uint32_t> workloadSlots; // grouped into this set, in the order given
    bool matched = false;

    // Rebuilds the set from the given slots of the ring (workloads points at its four slots) and
    // hands each workload's light records to its perspective projections.
    void groupDrawCalls(Workload* workloads, const uint32_t* slots, uint32_t count);

    // Pairs the elements of this set's workloads with those of the previous set's and fills the
    // interpolation records; position and texture-coordinate deltas go to the uploader with the
    // worker (neither is needed when no deltas change). See draw_call_matching.h.
    DrawCallMatchResults matchDrawCalls(RenderWorker* worker, Workload* workloads, const DrawCallGroupSet& previous,
                                        BufferUploader* uploader);
};

// The same pair, or the same colour image and, when both use depth, the same depth image.
bool framebufferPairsCompatible(const Workload* workloads, PairReference a, PairReference b);

// Whether the entry draws into a pair compatible with the group's first entry's, with view and
// projection matrices within the tolerance of its (a difference that is not a number fits).
bool projectionFitsGroup(const Workload* workloads, const ProjectionGroup& group,
                         const ProjectionEntry& entry);

} // namespace Lumara
