// Draw-call matching: which world transforms, view-projections, RDP tiles and look-at vectors of
// the current workload continue those of the previous one, so that frames between the two can be
// interpolated. Transforms pair by interpolation id where they carry one and otherwise through draw
// calls whose state words, triangle counts and transform ids repeat, the closest candidates first;
// each projection group pairs with the previous group of its kind whose camera is closest.
//
// Where two candidates cost the same (groups or transforms), the one with the lower current index
// wins, then the lower previous index: candidates are listed in index order and sorted stably.
//
// Indices read from the workloads (transform ranges, tile ranges, look-at indices, vertex ranges)
// are checked against their arrays; an entry that points outside them pairs nothing.
#pragma once

#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/draw_call_groups.h"
#include "lumara/frame/matrix4.h"
#include "lumara/frame/projection.h"
#include "lumara/frame/workload.h"
#include "lumara/frame/workload_interpolation.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Lumara {

// Which kinds of per-vertex deltas a workload got.
struct DeltaFlags {
    bool positionsChanged = false;
    bool texcoordsChanged = false;
};

// The value stored with a draw-call key: bits 0-9 the entry within its group, 10-29 the draw call
// within the projection, 30 automatic, 31 tiles, 32 same texture.
struct DrawCallKeyValue {
    uint64_t bits = 0;

    static DrawCallKeyValue make(uint32_t entry, uint32_t drawCall, bool automatic, bool tiles, bool sameTexture);
    uint32_t entry() const { return static_cast<uint32_t>(bits & 0x3FF); }
    uint32_t drawCall() const { return static_cast<uint32_t>((bits >> 10) & 0xFFFFF); }
    bool automatic() const { return (bits >> 30) & 1; }
    bool tiles() const { return (bits >> 31) & 1; }
    bool sameTexture() const { return (bits >> 32) & 1; }
};

// Draw-call keys with their values, in the order their draw calls were listed; matching joins the
// current and previous lists on equal keys through a hash of the previous one.
struct DrawCallKeyEntry {
    uint64_t key = 0;
    DrawCallKeyValue value;
};
using DrawCallKeyList = std::vector<DrawCallKeyEntry>;

// How far a previous transform is from a current one; invalid when one mirrors and the other not.
struct TransformDistance {
    float translation = 3.4028235e38f;
    float rotation = 3.4028235e38f;
    float screen = 3.4028235e38f;
    bool valid = false;
};

// What the group pairing of one kind needs.
struct GroupMatchContext {
    Workload* workloads = nullptr;
    DrawCallGroupSet* current = nullptr;
    const DrawCallGroupSet* previous = nullptr;
    std::unordered_map<uint32_t, DeltaFlags>* changedWorkloads = nullptr;
    bool* tilesChanged = nullptr;
    bool* lookAtPaired = nullptr;
};

// Rebuilds the workload's id map (explicit ids of transforms that pair by id, duplicates in index
// order) and its excluded list (transforms with id 0).
void buildTransformIdMap(Workload& workload);

// Pairs each current group with the cheapest unused previous group (summed view and projection
// differences), until one side runs out.
void matchProjectionGroups(const GroupMatchContext& context, const std::vector<ProjectionGroup>& currentGroups,
                           const std::vector<ProjectionGroup>& previousGroups);

void matchGroupPair(const GroupMatchContext& context, const ProjectionGroup& current,
                    const ProjectionGroup& previous);

// Appends the key of each draw call of the projection: XXH3-64 of its combine, other-mode and
// geometry-mode words, its triangle count and a hash of its transforms' ids.
void addDrawCallKeys(uint32_t entry, const Workload& workload, const Projection& projection, DrawCallKeyList& keys);

// Pairs world transform a of the current workload with b of the previous one, carrying the history
// record forward, and computes the vertex and texture-coordinate deltas its modes ask for.
void matchTransform(Workload& current, const Workload& previous, WorkloadInterpolation& record,
                    const WorkloadInterpolation* history, uint32_t a, uint32_t b, DeltaFlags& flags);

TransformDistance transformDistance(const Matrix4& current, const Matrix4& currentViewProjection,
                                    const Matrix4& previous, const Matrix4& previousViewProjection,
                                    const TransformInterpolation* history);

// The transform group a world transform or view-projection refers to; a group index outside the
// array reads as a group with id 0 (never interpolated).
const TransformGroup& worldTransformGroup(const Workload& workload, uint32_t transform);
const TransformGroup& viewProjectionGroup(const Workload& workload, uint32_t viewProjection);

} // namespace Lumara
