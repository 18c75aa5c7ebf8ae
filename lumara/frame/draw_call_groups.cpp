/*
 * Sorts the perspective and orthographic projections of some workloads into groups that share a
 * camera and a render target. Each projection is tried against the existing groups in order and
 * opens a new group when none fits. Grouping then hands the lights of each workload to its
 * perspective projections and empties the interpolation records, so matching has to run after it.
 * Groups hold slot and index numbers rather than pointers, so they describe the ring only while
 * its slots keep the same contents.
 */
#include "lumara/frame/draw_call_groups.h"

namespace Lumara {

namespace {

const FramebufferPair& pairOf(const Workload* workloads, PairReference reference) {
    return workloads[reference.workloadSlot].framebufferPairs[reference.pairIndex];
}

const Projection& projectionOf(const Workload* workloads, const ProjectionEntry& entry) {
    return pairOf(workloads, {entry.workloadSlot, entry.pairIndex}).projections[entry.projectionIndex];
}

bool usesDepth(const FramebufferPair& pair) {
    return pair.depthRead || pair.depthWrite;
}

// A difference that is not a number compares false, so it counts as fitting.
bool exceedsTolerance(const Matrix4& a, const Matrix4& b) {
    return matrixDifference(a, b) > groupMatrixTolerance;
}

// First fit wins, so the outcome depends on the order in which entries arrive. An entry is
// measured against the group's first entry only, which keeps small differences from adding up
// along a chain of members.
void addToGroups(std::vector<ProjectionGroup>& groups, const Workload* workloads,
                 const ProjectionEntry& entry) {
    for (ProjectionGroup& group : groups) {
        if (projectionFitsGroup(workloads, group, entry)) {
            group.entries.push_back(entry);
            return;
        }
    }
    groups.push_back(ProjectionGroup{{entry}});
}

} // namespace

bool framebufferPairsCompatible(const Workload* workloads, PairReference a, PairReference b) {
    if (a.workloadSlot == b.workloadSlot && a.pairIndex == b.pairIndex) return true;
    const FramebufferPair& pairA = pairOf(workloads, a);
    const FramebufferPair& pairB = pairOf(workloads, b);
    const FramebufferPair::ColorImage& colorA = pairA.colorImage;
    const FramebufferPair::ColorImage& colorB = pairB.colorImage;
    if (colorA.address != colorB.address || colorA.fmt != colorB.fmt || colorA.siz != colorB.siz ||
        colorA.width != colorB.width) {
        return false;
    }
    // Depth images decide only when both pairs use depth; a pair without depth fits one with any
    // depth image, provided the colour images agree.
    if (usesDepth(pairA) && usesDepth(pairB)) return pairA.depthImageAddress == pairB.depthImageAddress;
    return true;
}

bool projectionFitsGroup(const Workload* workloads, const ProjectionGroup& group,
                         const ProjectionEntry& entry) {
    const ProjectionEntry& first = group.entries.front();
    if (!framebufferPairsCompatible(workloads, {first.workloadSlot, first.pairIndex},
                                    {entry.workloadSlot, entry.pairIndex})) {
        return false;
    }
    const Workload& firstWorkload = workloads[first.workloadSlot];
    const Workload& entryWorkload = workloads[entry.workloadSlot];
    // The transform index of a projection selects its matrices within its own workload and must be
    // in range there, as the lookups below do not check it.
    const uint32_t firstTransform = projectionOf(workloads, first).transformIndex;
    const uint32_t entryTransform = projectionOf(workloads, entry).transformIndex;
    if (exceedsTolerance(entryWorkload.viewMatrices[entryTransform],
                         firstWorkload.viewMatrices[firstTransform])) {
        return false;
    }
    return !exceedsTolerance(entryWorkload.projMatrices[entryTransform],
                             firstWorkload.projMatrices[firstTransform]);
}

void DrawCallGroupSet::groupDrawCalls(Workload* workloads, const uint32_t* slots, uint32_t count) {
    matched = false;
    perspectiveGroups.clear();
    orthographicGroups.clear();
    workloadSlots.assign(slots, slots + count);

    for (uint32_t slot : workloadSlots) {
        const Workload& workload = workloads[slot];
        for (uint32_t j = 0; j < workload.pairCount; ++j) {
            const FramebufferPair& pair = workload.framebufferPairs[j];
            for (uint32_t k = 0; k < pair.projectionCount; ++k) {
                const ProjectionEntry entry{slot, j, k};
                const uint32_t type = pair.projections[k].type;
                // Projections of other types join no group and so take no part in group matching.
                if (type == Projection::Perspective)
                    addToGroups(perspectiveGroups, workloads, entry);
                else if (type == Projection::Orthographic)
                    addToGroups(orthographicGroups, workloads, entry);
            }
        }
    }

    sceneSettings = PresetScene();

    for (const ProjectionGroup& group : perspectiveGroups) {
        for (const ProjectionEntry& entry : group.entries) {
            Workload& workload = workloads[entry.workloadSlot];
            Projection& projection =
                workload.framebufferPairs[entry.pairIndex].projections[entry.projectionIndex];
            // The restore has to come before the additions, which then append every light of the
            // projection's own workload in list order.
            projection.restoreUngroupedLights();
            for (const LightRecord& light : workload.lights) projection.addLight(light);
        }
    }

    // Clearing first makes all four records freshly constructed; resizing alone would keep the
    // contents of records that already exist.
    workloadRecords.clear();
    workloadRecords.resize(4);
}

} // namespace Lumara
