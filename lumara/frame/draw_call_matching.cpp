/*
 * Pairs the transforms, tiles, look-at entries and view-projections of a workload with those of
 * the previous one, and records per pair how it moved. matchDrawCalls first pairs world transforms
 * by explicit id, then pairs camera groups by matrix distance. Within two paired groups, draw
 * calls with equal keys propose candidates, and the closest or lowest-numbered are accepted while
 * both sides are still free. Vertex steps go into the current workload's velocity arrays and to
 * the uploader. All passes share one per-thread scratch object, and records from the previous
 * match serve as motion history.
 */
#include "lumara/frame/draw_call_matching.h"

#include "lumara/frame/matrix_math.h"

#include "ferrin/render_flags.h"

#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace Lumara {

namespace {

// Upper limit for a distance part to count in a candidate's cost; see the summing in
// matchGroupPair.
constexpr float largestFloat = std::numeric_limits<float>::max();
constexpr uint32_t lightingAndTextureGeneration = 0x20000 | 0x40000;

// (current index, previous index) packed as current × 2^32 + previous, so that the packed order is
// the pairs' order; sorted and without duplicates once filled.
using IndexPairs = std::vector<uint64_t>;

uint64_t packPair(uint32_t current, uint32_t previous) {
    return (uint64_t{current} << 32) | previous;
}

uint32_t currentOf(uint64_t pair) {
    return static_cast<uint32_t>(pair >> 32);
}

uint32_t previousOf(uint64_t pair) {
    return static_cast<uint32_t>(pair);
}

// Besides dropping repeats, the sort fixes the order in which pairs are tried: (1, 5) packs below
// (2, 0), so lower current indices choose first, and for one current index the lower previous
// index comes first.
void sortUnique(IndexPairs& pairs) {
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

// What candidate collection reads of a keyed draw call, copied out in key order so that pairing keys
// does not chase draw-call records across memory. Invalid when the key's value names no draw call.
struct KeyedDrawCall {
    uint64_t key = 0;
    DrawCallKeyValue value;
    uint32_t workloadSlot = 0;
    uint32_t minWorldTransformIndex = 0;
    uint32_t maxWorldTransformIndex = 0;
    uint32_t tileIndex = 0;
    uint32_t tileCount = 0;
    // Meaningful only while lit is true.
    uint32_t lookAtIndex = 0;
    bool lit = false; // lit with generated texture coordinates, and its look-at index was found
    bool valid = false;
};

// Indices into the two group lists being matched; a lower cost means more similar cameras.
struct GroupCandidate {
    uint32_t current;
    uint32_t previous;
    float cost;
};

struct TransformCandidate {
    uint32_t current;
    uint32_t previous;
    float cost;
};

// Kept by the matching thread between matches so that lists keep their storage.
struct MatchingScratch {
    // Workload slot to the kinds of vertex step written for it. A slot without changes gets no
    // entry, so an empty map means there is nothing to upload.
    std::unordered_map<uint32_t, DeltaFlags> changedWorkloads{8};
    std::vector<GroupCandidate> groupCandidates;
    BitSet usedCurrentGroups;
    BitSet usedPreviousGroups;
    DrawCallKeyList currentKeys;
    DrawCallKeyList previousKeys;
    std::vector<KeyedDrawCall> currentCalls;
    std::vector<KeyedDrawCall> previousCalls;
    // Chained hash of the previous calls by key: the first call of each bucket, the next of each call.
    std::vector<uint32_t> previousBuckets;
    std::vector<uint32_t> previousChain;
    IndexPairs transformPairs;
    IndexPairs tilePairs;
    IndexPairs lookAtPairs;
    std::vector<TransformCandidate> transformCandidates;
    std::vector<BufferUploader::Upload> deltaUploads;

    MatchingScratch() { changedWorkloads.max_load_factor(1.0f); }
};

// Callers nest on this one instance: matchProjectionGroups walks groupCandidates while
// matchGroupPair refills the key, pair and transform lists. A function called from inside such a
// loop must not touch the list being walked.
MatchingScratch& scratch() {
    thread_local MatchingScratch instance;
    return instance;
}

// Stands in for the group of any transform whose lookup falls out of range. Being static, it lets
// the lookups return a reference in every case, so their callers need no null check.
const TransformGroup& neverInterpolatedGroup() {
    static const TransformGroup group;
    return group;
}

// Gives null when the slot, pair or projection index is out of range. The checks use the sizes of
// the containers, so a non-null result can be read, and its entry's slot is known to be below 4.
const Projection* findProjection(const Workload* workloads, const ProjectionEntry& entry) {
    if (entry.workloadSlot >= 4) return nullptr;
    const Workload& workload = workloads[entry.workloadSlot];
    if (entry.pairIndex >= workload.framebufferPairs.size()) return nullptr;
    const FramebufferPair& pair = workload.framebufferPairs[entry.pairIndex];
    if (entry.projectionIndex >= pair.projections.size()) return nullptr;
    return &pair.projections[entry.projectionIndex];
}

// Storage may hold more draw calls than are in use, and the recorded count is not trusted beyond
// the storage, so the smaller of the two bounds the loops.
uint32_t drawCallCount(const Projection& projection) {
    return std::min<uint32_t>(projection.drawCallCount, static_cast<uint32_t>(projection.drawCalls.size()));
}

const DrawCall* drawCallOf(const Workload* workloads, const ProjectionGroup& group, DrawCallKeyValue value) {
    if (value.entry() >= group.entries.size()) return nullptr;
    const Projection* projection = findProjection(workloads, group.entries[value.entry()]);
    if (projection == nullptr || value.drawCall() >= drawCallCount(*projection)) return nullptr;
    return &projection->drawCalls[value.drawCall()];
}

// The matrix at the index, or null when the array is shorter.
const Matrix4* matrixAt(const std::vector<Matrix4>& array, uint32_t index) {
    return index < array.size() ? &array[index] : nullptr;
}

float length3(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

// Rounded to the nearest integer, halves away from zero.
int64_t roundAway(float value) {
    return static_cast<int64_t>(std::llround(static_cast<double>(value)));
}

int64_t positiveRemainder(int64_t value, int64_t period) {
    // The remainder operator keeps the sign of the dividend: -3 % 8 is -3, which becomes 5 here.
    // Without this, scrolling below zero would not compare equal to the same place one period
    // higher.
    const int64_t r = value % period;
    return r < 0 ? r + period : r;
}

// A texture-coordinate step folded into (−P/2, P/2] for a repeating coordinate of period P; a period
// that is not positive leaves the step as it is.
float unwrapStep(float step, float period) {
    // The negated comparisons also send values that are not numbers down the early return. With
    // period 32, a step of 30 exceeds 16 and becomes 30 - 1 × 32 = -2, the short way round the
    // wrap.
    if (!(period > 0.0f) || !(std::fabs(step) > 0.5f * period)) return step;
    return step - std::round(step / period) * period;
}

// The first vertex and the count of a world transform's vertices, or false when the workload's
// first-vertex list does not describe them within its vertex arrays.
bool vertexRange(const Workload& workload, uint32_t transform, uint64_t& first, uint64_t& count) {
    // Each transform owns the vertices from its own first one up to the first of the next
    // transform, and the last owns the rest. With firsts {0, 4, 10} and 12 vertices, transform 1
    // has 6 vertices from 4 and transform 2 has 2 from 10. The outputs may already be written when
    // the result is false, so they count only on true.
    const std::vector<uint32_t>& firsts = workload.worldTransformFirstVertices;
    const uint64_t vertices = workload.vertexCount();
    if (transform >= firsts.size()) return false;
    first = firsts[transform];
    const uint64_t end = transform + 1 < firsts.size() ? firsts[transform + 1] : vertices;
    if (first > end || end > vertices) return false;
    count = end - first;
    return workload.positions.size() >= end * 3 && workload.texcoords.size() >= end * 2;
}

// Compares content through a 64-bit hash of the raw bytes, so 0.0 and -0.0 count as different
// while identical bit patterns count as equal, even those that are not numbers.
uint64_t digest(const float* data, uint64_t floats) {
    return XXH3_64bits(data, floats * sizeof(float));
}

// Flags are only ever added, because one workload can be reported by the id pass and again by
// several group pairs. The early return comes before the map access, which would otherwise create
// an entry for an unchanged slot.
void markChanged(std::unordered_map<uint32_t, DeltaFlags>& changed, uint32_t slot, const DeltaFlags& flags) {
    if (!flags.positionsChanged && !flags.texcoordsChanged) return;
    DeltaFlags& entry = changed[slot];
    entry.positionsChanged |= flags.positionsChanged;
    entry.texcoordsChanged |= flags.texcoordsChanged;
}

void resetRecords(std::vector<TransformInterpolation>& records, size_t count) {
    // Resizing keeps existing records and their storage, so each one must be reset by hand; a
    // paired flag left from an earlier match would block the new pairing.
    records.resize(count);
    for (TransformInterpolation& record : records) {
        record.reset();
        record.prevIndex = 0;
        record.paired = false;
    }
}

// One view-projection record per group: the first entry's, paired with the previous group's entry
// at the same position when their ids agree; the other entries copy it.
void matchViewProjections(const GroupMatchContext& context, const ProjectionGroup& current,
                          const ProjectionGroup& previous, WorkloadInterpolation& record,
                          const WorkloadInterpolation* history, DrawCallKeyList& keys) {
    Workload* workloads = context.workloads;
    bool haveFirst = false;
    uint32_t first = 0;
    for (uint32_t e = 0; e < current.entries.size(); ++e) {
        const ProjectionEntry& entry = current.entries[e];
        const Projection* projection = findProjection(workloads, entry);
        if (projection == nullptr) continue;
        const Workload& workload = workloads[entry.workloadSlot];
        // Keys are added before any of the early exits below, so the draw calls of an entry take
        // part in matching even when its view-projection cannot be paired. The entry index e goes
        // into the key value, from which drawCallOf finds the call again.
        addDrawCallKeys(e, workload, *projection, keys);
        const uint32_t te = projection->transformIndex;
        if (te >= record.viewProjections.size()) continue;
        if (haveFirst) {
            if (first < record.viewProjections.size()) record.viewProjections[te] = record.viewProjections[first];
            continue;
        }
        if (e >= previous.entries.size()) continue;
        // Set ahead of the outcome and taken back below if this entry cannot be paired, so that
        // the next entry may try in its place.
        haveFirst = true;
        first = te;
        TransformInterpolation& q = record.viewProjections[te];
        // Another group with the same transform index has already filled this record. It is kept,
        // and later entries of this group copy it.
        if (q.paired) continue;

        const ProjectionEntry& previousEntry = previous.entries[e];
        const Projection* previousProjection = findProjection(workloads, previousEntry);
        const Workload& previousWorkload = workloads[previousEntry.workloadSlot];
        const uint32_t ue = previousProjection != nullptr ? previousProjection->transformIndex : 0;
        const Matrix4* previousView = matrixAt(previousWorkload.viewMatrices, ue);
        const Matrix4* currentView = matrixAt(workload.viewMatrices, te);
        const TransformGroup& group = viewProjectionGroup(workload, te);

        // Works on a copy because the automatic case replaces modes, and the group stored in the
        // workload is shared with other lookups. An automatic id pairs without comparing ids,
        // whereas an explicit id needs the same id on the previous side.
        TransformGroup modes = group;
        bool pairs = false;
        if (group.id == TransformGroup::automaticId) {
            pairs = true;
            modes.decompose = 0;
            modes.translationMode = modes.rotationMode = modes.scaleMode = modes.skewMode = 1;
        } else if (group.id != TransformGroup::neverInterpolated) {
            pairs = previousProjection != nullptr && viewProjectionGroup(previousWorkload, ue).id == group.id;
        }
        if (!pairs || previousView == nullptr || currentView == nullptr) {
            q.reset();
            haveFirst = false;
            continue;
        }
        // History has to be in the record before the update calls, which work on the record from
        // here on. It is looked up by the previous index ue, as that is where the last match
        // stored it.
        if (history != nullptr && ue < history->viewProjections.size()) q.copyHistory(history->viewProjections[ue]);
        q.updateTranslation(*previousView, *currentView, modes.translationMode);
        q.updateRotation(*previousView, *currentView, modes.rotationMode, modes.scaleMode, modes.skewMode);
        q.updateDecomposition(*currentView, modes.decompose != 0);
        q.prevIndex = ue;
        q.paired = true;
    }
}

constexpr uint32_t noCall = 0xFFFFFFFFu;

void resolveKeys(const Workload* workloads, const ProjectionGroup& group, const DrawCallKeyList& keys,
                 std::vector<KeyedDrawCall>& calls) {
    // The result stays parallel to the key list. Keys that lead to no draw call keep their place
    // with valid false, so collection must test that flag before using the other fields.
    calls.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        KeyedDrawCall& out = calls[i];
        out = KeyedDrawCall{};
        out.key = keys[i].key;
        out.value = keys[i].value;
        const DrawCall* d = drawCallOf(workloads, group, out.value);
        if (d == nullptr) continue;
        out.valid = true;
        out.workloadSlot = group.entries[out.value.entry()].workloadSlot;
        out.minWorldTransformIndex = d->minWorldTransformIndex;
        out.maxWorldTransformIndex = d->maxWorldTransformIndex;
        out.tileIndex = d->tileIndex;
        out.tileCount = d->tileCount;
        const Workload& w = workloads[out.workloadSlot];
        if ((d->geometryMode & lightingAndTextureGeneration) == lightingAndTextureGeneration &&
            d->faceIndexStart < w.faceIndices.size()) {
            // The vertex at the start of the call's faces speaks for the whole draw call. Its
            // stored value holds the look-at entry above the two lowest bits, so 13 gives entry 3.
            const uint32_t vertex = w.faceIndices[d->faceIndexStart];
            if (vertex < w.lookAtIndices.size()) {
                out.lookAtIndex = w.lookAtIndices[vertex] >> 2;
                out.lit = true;
            }
        }
    }
}

// Keys are XXH3 digests: their low bits spread well enough to index the buckets directly.
void hashPreviousCalls(MatchingScratch& s) {
    const size_t count = s.previousCalls.size();
    // A power of two lets the key be masked instead of divided, and at least twice as many buckets
    // as calls keeps the chains short: 20 calls go from 16 through 32 to 64 buckets.
    size_t buckets = 16;
    while (buckets < 2 * count) buckets *= 2;
    s.previousBuckets.assign(buckets, noCall);
    s.previousChain.assign(count, noCall);
    // Each call is put at the head of its chain, so running backwards leaves every chain in
    // ascending call order. The test before the decrement also handles an empty list.
    for (size_t i = count; i-- > 0;) {
        if (!s.previousCalls[i].valid) continue;
        uint32_t& head = s.previousBuckets[s.previousCalls[i].key & (buckets - 1)];
        s.previousChain[i] = head;
        head = static_cast<uint32_t>(i);
    }
}

// Every pair of draw calls with equal keys proposes its transforms, tiles and look-at entries. The
// proposals are sorted and made unique afterwards, so the order pairs are found in does not matter.
void collectCandidates(Workload* workloads, MatchingScratch& s) {
    hashPreviousCalls(s);
    const uint64_t mask = s.previousBuckets.size() - 1;
    for (const KeyedDrawCall& c : s.currentCalls) {
        if (!c.valid) continue;
        const Workload& wc = workloads[c.workloadSlot];
        for (uint32_t i = s.previousBuckets[c.key & mask]; i != noCall; i = s.previousChain[i]) {
            const KeyedDrawCall& p = s.previousCalls[i];
            // A bucket collects every key with the same low bits, so the whole key has to be
            // compared.
            if (p.key != c.key) continue;
            const Workload& wp = workloads[p.workloadSlot];

            // The automatic flag is set only for a call whose transform range is not empty. That
            // keeps the subtractions below from wrapping for a call without triangles, whose
            // minimum is 0xFFFF.
            if (c.value.automatic() && p.value.automatic()) {
                const uint32_t n = c.maxWorldTransformIndex - c.minWorldTransformIndex;
                const uint32_t m = p.maxWorldTransformIndex - p.minWorldTransformIndex;
                // Ranges of equal length pair by position: 4 to 6 against 9 to 11 proposes (4, 9),
                // (5, 10) and (6, 11). The second test keeps the inclusive loop from running
                // forever.
                if (n == m && n != 0xFFFFFFFFu) {
                    for (uint32_t k = 0; k <= n; ++k) {
                        const uint32_t a = c.minWorldTransformIndex + k;
                        const uint32_t b = p.minWorldTransformIndex + k;
                        const TransformGroup& g = worldTransformGroup(wc, a);
                        if (g.id != worldTransformGroup(wp, b).id) continue;
                        // Explicit ids take this route only when their group asks for draw-call
                        // matching; the others are paired through the id maps in matchDrawCalls.
                        if (g.id == TransformGroup::automaticId ||
                            (g.id != TransformGroup::neverInterpolated && g.drawCallMatching == 1)) {
                            s.transformPairs.push_back(packPair(a, b));
                        }
                    }
                }
            }

            if (c.tileCount == p.tileCount && c.tileCount != 0 && c.value.tiles() && p.value.tiles()) {
                // Textures are compared only when both calls ask for it. Otherwise tiles pair by
                // position alone, and their indices are checked later in matchGroupPair.
                const bool sameTexture = c.value.sameTexture() && p.value.sameTexture();
                for (uint32_t k = 0; k < c.tileCount; ++k) {
                    const uint32_t a = c.tileIndex + k;
                    const uint32_t b = p.tileIndex + k;
                    if (sameTexture) {
                        if (a >= wc.drawCallTiles.size() || b >= wp.drawCallTiles.size()) continue;
                        if (wc.drawCallTiles[a].texture != wp.drawCallTiles[b].texture) continue;
                    }
                    s.tilePairs.push_back(packPair(a, b));
                }
            }

            if (c.lit && p.lit) s.lookAtPairs.push_back(packPair(c.lookAtIndex, p.lookAtIndex));
        }
    }
}

// The corner coordinates are left out on purpose: they are what may differ between the two tiles,
// and pairTile takes the step from them.
bool sameTileLayout(const RDPTile& t, const RDPTile& u) {
    return t.fmt == u.fmt && t.siz == u.siz && t.stride == u.stride && t.maskWidth == u.maskWidth &&
           t.maskHeight == u.maskHeight && t.cms == u.cms && t.cmt == u.cmt && t.shiftScaleS == u.shiftScaleS &&
           t.shiftScaleT == u.shiftScaleT;
}

// A scrolling tile keeps its per-frame step while its rounded coordinates stay congruent modulo the
// wrap of its mask; a new step is taken from the coordinates' change otherwise.
bool pairTile(const RDPTile& t, const RDPTile& u, TileInterpolation& r) {
    // On entry r holds the record of the previous tile, or a fresh one, and its offset is the step
    // expected to go on. Take mask 32, so period 128, with before 126, offset 4 and now 2: the
    // expected 130 and 2 are congruent, so the step stays 4 although the plain difference is -124.
    const float now[4] = {t.uls, t.ult, t.lrs, t.lrt};
    const float before[4] = {u.uls, u.ult, u.lrs, u.lrt};
    const uint32_t masks[4] = {t.maskWidth, t.maskHeight, t.maskWidth, t.maskHeight};
    const uint32_t clamps[4] = {t.cms, t.cmt, t.cms, t.cmt};
    float d[4];
    bool continues[4];
    bool changed = false;
    for (int i = 0; i < 4; ++i) {
        d[i] = now[i] - before[i];
        changed |= d[i] != 0.0f;
        continues[i] = false;
        const float expected = before[i] + r.offset[i];
        // Clamped axes do not wrap, so they never count as continuing. The finiteness tests must
        // come before the rounding, which has no defined integer result for infinities or values
        // that are not numbers.
        if (clamps[i] != 0 || !std::isfinite(now[i]) || !std::isfinite(expected)) continue;
        const int64_t c = roundAway(now[i]);
        const int64_t q = roundAway(expected);
        const int64_t period = int64_t{4} * masks[i];
        continues[i] = period == 0 ? c == q : positiveRemainder(c, period) == positiveRemainder(q, period);
    }
    for (int i = 0; i < 4; ++i) {
        // The base is computed with the offset as it came in, so this line must stay ahead of the
        // next. A new step is not taken when it is half a period or more, such as 64 with mask 32,
        // since it may be a wrap rather than a movement.
        r.base[i] = now[i] - r.offset[i];
        if (!continues[i] && !(std::fabs(d[i]) >= 2.0f * static_cast<float>(masks[i]))) r.offset[i] = d[i];
    }
    r.valid = 1;
    return changed;
}

} // namespace

// Entry takes bits 0 to 9, the draw call bits 10 to 29 and the three flags bits 30 to 32; the
// remainders keep a large number out of its neighbour's bits. Entry 3, draw call 5 and automatic
// give 3 + 5120 + 2^30.
DrawCallKeyValue DrawCallKeyValue::make(uint32_t entry, uint32_t drawCall, bool automatic, bool tiles,
                                        bool sameTexture) {
    return {uint64_t{entry % 1024} + uint64_t{drawCall % (1u << 20)} * 1024 + (automatic ? (uint64_t{1} << 30) : 0) +
            (tiles ? (uint64_t{1} << 31) : 0) + (sameTexture ? (uint64_t{1} << 32) : 0)};
}

// Goes from transform to group index to group, and either step falling out of range gives the
// default group, so any index may be passed.
const TransformGroup& worldTransformGroup(const Workload& workload, uint32_t transform) {
    if (transform >= workload.worldTransformGroups.size()) return neverInterpolatedGroup();
    const uint32_t group = workload.worldTransformGroups[transform];
    return group < workload.transformGroups.size() ? workload.transformGroups[group] : neverInterpolatedGroup();
}

const TransformGroup& viewProjectionGroup(const Workload& workload, uint32_t viewProjection) {
    if (viewProjection >= workload.viewProjGroups.size()) return neverInterpolatedGroup();
    const uint32_t group = workload.viewProjGroups[viewProjection];
    return group < workload.transformGroups.size() ? workload.transformGroups[group] : neverInterpolatedGroup();
}

// Splits the transforms three ways: excluded ones are listed so that their records can be reset,
// explicit ids without draw-call matching enter the map, and the rest are left to the draw-call
// pass. Must run again whenever the groups or transforms of the workload change.
void buildTransformIdMap(Workload& workload) {
    workload.transformIdMap.clear();
    workload.excludedTransforms.clear();
    for (uint32_t k = 0; k < workload.worldTransformCount(); ++k) {
        const TransformGroup& g = worldTransformGroup(workload, k);
        if (g.id == TransformGroup::neverInterpolated) {
            workload.excludedTransforms.push_back(k);
        } else if (g.id != TransformGroup::automaticId && g.drawCallMatching == 0) {
            workload.transformIdMap.emplace(g.id, k);
        }
    }
}

// Two draw calls are candidates for each other when their keys are equal, so the key covers render
// state, triangle count and the ids of the transforms used, but no indices or positions, which may
// shift between frames. Keys are appended, so one list can collect several entries of a group.
void addDrawCallKeys(uint32_t entry, const Workload& workload, const Projection& projection, DrawCallKeyList& keys) {
    const uint32_t count = drawCallCount(projection);
    for (uint32_t index = 0; index < count; ++index) {
        const DrawCall& c = projection.drawCalls[index];
        uint32_t h = 0;
        bool automatic = false, tiles = false, sameTexture = false;
        if (c.maxWorldTransformIndex >= c.minWorldTransformIndex) {
            // The 32-bit counter can pass 0xFFFF, so the inclusive loop ends even at the largest
            // 16-bit maximum. One transform with a property is enough to set its flag for the
            // whole call.
            for (uint32_t k = c.minWorldTransformIndex; k <= c.maxWorldTransformIndex; ++k) {
                const TransformGroup& g = worldTransformGroup(workload, k);
                // The order of the ids matters: 7 then 9 gives (7 × 33) ^ 9 = 238, while 9 then 7
                // gives 302.
                h = (h * 33) ^ g.id;
                automatic |= g.id == TransformGroup::automaticId ||
                             (g.id != TransformGroup::neverInterpolated && g.drawCallMatching == 1);
                tiles |= g.tileMode != 0;
                sameTexture |= g.tileMode == 2;
            }
        }
        const uint32_t words[7] = {c.combineL, c.combineH, c.otherModeL, c.otherModeH, c.geometryMode, c.triangleCount, h};
        keys.push_back({XXH3_64bits(words, sizeof(words)), DrawCallKeyValue::make(entry, index, automatic, tiles, sameTexture)});
    }
}

// Fills the record of transform a from its change since transform b and writes vertex steps where
// the group's modes ask for them. Callers on the draw-call route must first check that both sides
// are free, as nothing here refuses a second pairing. An index out of range leaves the record
// untouched.
void matchTransform(Workload& current, const Workload& previous, WorkloadInterpolation& record,
                    const WorkloadInterpolation* history, uint32_t a, uint32_t b, DeltaFlags& flags) {
    if (a >= record.worldTransforms.size() || a >= current.worldTransforms.size() ||
        b >= previous.worldTransforms.size() || b >= record.usedPrevWorldTransforms.bitCount) {
        return;
    }
    TransformInterpolation& q = record.worldTransforms[a];
    if (history != nullptr && b < history->worldTransforms.size()) q.copyHistory(history->worldTransforms[b]);

    const TransformGroup& g = worldTransformGroup(current, a);
    const Matrix4& before = previous.worldTransforms[b];
    const Matrix4& now = current.worldTransforms[a];
    q.updateTranslation(before, now, g.translationMode);
    q.updateRotation(before, now, g.rotationMode, g.scaleMode, g.skewMode);
    q.updatePerspective(before, now, g.perspectiveMode);
    q.updateDecomposition(now, g.decompose != 0);
    q.prevIndex = b;
    q.paired = true;
    // Keeps the draw-call pass from giving the same previous transform to a second current one.
    record.usedPrevWorldTransforms.set(b);

    uint64_t first = 0, n = 0, previousFirst = 0, previousN = 0;
    // The transform pairing made above stands even if the vertices cannot be compared; only the
    // per-vertex steps are skipped, since they need vertex i on both sides to be the same vertex.
    if (!vertexRange(current, a, first, n) || !vertexRange(previous, b, previousFirst, previousN) || n != previousN) {
        return;
    }

    // Hashing is skipped when no mode depends on the positions. The default of true is then
    // harmless, because it is read only where the hashes were computed.
    bool samePositions = true;
    if (g.vertexMode != 0 || g.texcoordMode == 2) {
        samePositions = digest(&current.positions[first * 3], n * 3) == digest(&previous.positions[previousFirst * 3], n * 3);
        if (g.vertexMode != 0 && !samePositions && current.velocities.size() >= (first + n) * 3) {
            for (uint64_t i = 0; i < n * 3; ++i) {
                current.velocities[first * 3 + i] = current.positions[first * 3 + i] - previous.positions[previousFirst * 3 + i];
            }
            flags.positionsChanged = true;
        }
    }

    if (g.texcoordMode == 0) return;
    const bool sameTexcoords =
        digest(&current.texcoords[first * 2], n * 2) == digest(&previous.texcoords[previousFirst * 2], n * 2);
    // Mode 2 takes texture steps only while the positions stand still; other non-zero modes take
    // them regardless. Identical coordinates need no steps.
    if ((g.texcoordMode != 2 || samePositions) && !sameTexcoords && n > 0 &&
        current.texcoordVelocities.size() >= (first + n) * 2) {
        const float periodU = current.extendedState.texcoordWrap[0];
        const float periodV = current.extendedState.texcoordWrap[1];
        for (uint64_t i = 0; i < n; ++i) {
            const float* now2 = &current.texcoords[(first + i) * 2];
            const float* before2 = &previous.texcoords[(previousFirst + i) * 2];
            current.texcoordVelocities[(first + i) * 2] = unwrapStep(now2[0] - before2[0], periodU);
            current.texcoordVelocities[(first + i) * 2 + 1] = unwrapStep(now2[1] - before2[1], periodV);
        }
    }
    // Also reached when no step was written, so matchDrawCalls then uploads the array as it
    // stands.
    flags.texcoordsChanged = true;
}

// Measures how far a transform is from where the previous one would have been expected, as three
// separate parts that matchGroupPair adds up. The caller must look at valid first.
TransformDistance transformDistance(const Matrix4& current, const Matrix4& currentViewProjection,
                                    const Matrix4& previous, const Matrix4& previousViewProjection,
                                    const TransformInterpolation* history) {
    TransformDistance d;
    const Matrix3 c3 = matrixUpper3x3(current);
    const Matrix3 p3 = matrixUpper3x3(previous);
    const auto det3 = [](const Matrix3& m) {
        const Float4 *r = m.row;
        return r[0].x * (r[1].y * r[2].z - r[1].z * r[2].y) - r[0].y * (r[1].x * r[2].z - r[1].z * r[2].x) +
               r[0].z * (r[1].x * r[2].y - r[1].y * r[2].x);
    };
    // Determinants of opposite sign mean one matrix mirrors and the other does not, and no
    // rotation leads from one to the other. The pair is rejected by returning before valid is set.
    // A zero determinant on either side passes.
    if (det3(c3) * det3(p3) < 0.0f) return d;

    // The last known step is added to the previous position, so steady motion costs nothing: from
    // x = 10 with a step of 2, a current x of 12 has distance 0, where a transform that stayed at
    // 10 has distance 2.
    Float4 expected{previous.m[12], previous.m[13], previous.m[14], previous.m[15]};
    if (history != nullptr) {
        expected.x += history->translationDelta.x;
        expected.y += history->translationDelta.y;
        expected.z += history->translationDelta.z;
    }
    d.translation = length3(current.m[12] - expected.x, current.m[13] - expected.y, current.m[14] - expected.z);

    const Matrix3 cn = normalizeRows3x3(c3);
    const Matrix3 pn = normalizeRows3x3(p3);
    d.rotation = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Each row adds one minus the cosine of its turn, with lengths normalised away so that
        // scaling does not count. Equal orientations give 0, and a quarter turn about one axis
        // gives 2, one for each of the two rows that turned.
        d.rotation += 1.0f - (cn.row[i].x * pn.row[i].x + cn.row[i].y * pn.row[i].y + cn.row[i].z * pn.row[i].z);
    }

    const auto onScreen = [](const Matrix4& m, const Matrix4& viewProjection) {
        Float4 p = transformPoint({m.m[12], m.m[13], m.m[14], m.m[15]}, viewProjection);
        // A w close to zero would blow the quotient up, so such a point is compared undivided.
        if (std::fabs(p.w) >= 1e-6f) p = {p.x / p.w, p.y / p.w, p.z / p.w, 1.0f};
        return p;
    };
    // Each position goes through the camera of its own frame, so the result measures movement as
    // seen on screen, including that of the camera.
    const Float4 a = onScreen(previous, previousViewProjection);
    const Float4 b = onScreen(current, currentViewProjection);
    d.screen = length3(b.x - a.x, b.y - a.y, b.z - a.z);
    d.valid = true;
    return d;
}

// Compares every current group with every previous one by camera and hands the accepted pairs to
// matchGroupPair. Called once per projection type, so perspective and orthographic groups never
// pair with each other.
void matchProjectionGroups(const GroupMatchContext& context, const std::vector<ProjectionGroup>& currentGroups,
                           const std::vector<ProjectionGroup>& previousGroups) {
    MatchingScratch& s = scratch();
    Workload* workloads = context.workloads;
    s.groupCandidates.clear();
    // The first entry speaks for its group. Both matrices come back null when it cannot be
    // resolved, and such a group is left unpaired.
    const auto cameraOf = [&](const ProjectionGroup& group, const Matrix4*& view, const Matrix4*& projection) {
        view = projection = nullptr;
        if (group.entries.empty()) return;
        const Projection* first = findProjection(workloads, group.entries.front());
        if (first == nullptr) return;
        const Workload& w = workloads[group.entries.front().workloadSlot];
        view = matrixAt(w.viewMatrices, first->transformIndex);
        projection = matrixAt(w.projMatrices, first->transformIndex);
    };
    for (uint32_t i = 0; i < currentGroups.size(); ++i) {
        const Matrix4 *view = nullptr, *projection = nullptr;
        cameraOf(currentGroups[i], view, projection);
        if (view == nullptr || projection == nullptr) continue;
        for (uint32_t j = 0; j < previousGroups.size(); ++j) {
            const Matrix4 *previousView = nullptr, *previousProjection = nullptr;
            cameraOf(previousGroups[j], previousView, previousProjection);
            if (previousView == nullptr || previousProjection == nullptr) continue;
            s.groupCandidates.push_back(
                {i, j, matrixDifference(*view, *previousView) + matrixDifference(*projection, *previousProjection)});
        }
    }
    s.usedCurrentGroups.resize(static_cast<uint32_t>(currentGroups.size()));
    s.usedPreviousGroups.resize(static_cast<uint32_t>(previousGroups.size()));
    // A cost that is not a number sorts last.
    std::stable_sort(s.groupCandidates.begin(), s.groupCandidates.end(), [](const GroupCandidate& x, const GroupCandidate& y) {
        return x.cost < y.cost || (!std::isnan(x.cost) && std::isnan(y.cost));
    });
    // Cheapest pairs win and each group is used once. With costs 0.1 for (0, 0), 0.2 for (0, 1),
    // 0.3 for (1, 0) and 5 for (1, 1), it takes (0, 0) and then (1, 1). No cost is too high, and
    // equal costs go to the lower current group, then the lower previous one.
    for (const GroupCandidate& candidate : s.groupCandidates) {
        if (s.usedCurrentGroups.test(candidate.current) || s.usedPreviousGroups.test(candidate.previous)) continue;
        matchGroupPair(context, currentGroups[candidate.current], previousGroups[candidate.previous]);
        s.usedCurrentGroups.set(candidate.current);
        s.usedPreviousGroups.set(candidate.previous);
    }
}

void matchGroupPair(const GroupMatchContext& context, const ProjectionGroup& current, const ProjectionGroup& previous) {
    if (current.entries.empty() || previous.entries.empty()) return;
    MatchingScratch& s = scratch();
    Workload* workloads = context.workloads;
    s.currentKeys.clear();
    s.previousKeys.clear();

    // Records, history and matrices below are those of the workloads of the two first entries,
    // which stand for all entries of their groups.
    const uint32_t slot = current.entries.front().workloadSlot;
    const uint32_t previousSlot = previous.entries.front().workloadSlot;
    if (slot >= context.current->workloadRecords.size() || slot >= 4 || previousSlot >= 4) return;
    WorkloadInterpolation& record = context.current->workloadRecords[slot];
    const DrawCallGroupSet& previousSet = *context.previous;
    // History exists only if the previous set was itself matched and its record was filled;
    // otherwise every motion starts without an expected step.
    const WorkloadInterpolation* history =
        previousSet.matched && previousSlot < previousSet.workloadRecords.size() &&
                previousSet.workloadRecords[previousSlot].valid
            ? &previousSet.workloadRecords[previousSlot]
            : nullptr;
    Workload& w = workloads[slot];
    const Workload& wp = workloads[previousSlot];

    // Must run before the keys are resolved, since it also fills currentKeys on its way through
    // the entries.
    matchViewProjections(context, current, previous, record, history, s.currentKeys);
    for (uint32_t e = 0; e < previous.entries.size(); ++e) {
        const Projection* projection = findProjection(workloads, previous.entries[e]);
        if (projection != nullptr) addDrawCallKeys(e, workloads[previous.entries[e].workloadSlot], *projection, s.previousKeys);
    }

    resolveKeys(workloads, current, s.currentKeys, s.currentCalls);
    resolveKeys(workloads, previous, s.previousKeys, s.previousCalls);
    s.transformPairs.clear();
    s.tilePairs.clear();
    s.lookAtPairs.clear();
    collectCandidates(workloads, s);
    sortUnique(s.transformPairs);
    sortUnique(s.tilePairs);
    sortUnique(s.lookAtPairs);

    // World transforms through draw calls, the closest candidates first.
    const Projection* firstProjection = findProjection(workloads, current.entries.front());
    const Projection* firstPreviousProjection = findProjection(workloads, previous.entries.front());
    const Matrix4* v = firstProjection != nullptr ? matrixAt(w.viewProjMatrices, firstProjection->transformIndex) : nullptr;
    const Matrix4* vp =
        firstPreviousProjection != nullptr ? matrixAt(wp.viewProjMatrices, firstPreviousProjection->transformIndex) : nullptr;
    s.transformCandidates.clear();
    // Without both cameras no distance can be measured, so no transform pairs through draw calls;
    // tiles and look-at entries are still matched below.
    if (v != nullptr && vp != nullptr) {
        for (const uint64_t pair : s.transformPairs) {
            const uint32_t a = currentOf(pair), b = previousOf(pair);
            if (a >= w.worldTransforms.size() || b >= wp.worldTransforms.size()) continue;
            const TransformInterpolation* previousRecord =
                history != nullptr && b < history->worldTransforms.size() ? &history->worldTransforms[b] : nullptr;
            const TransformDistance d = transformDistance(w.worldTransforms[a], *v, wp.worldTransforms[b], *vp, previousRecord);
            if (!d.valid) continue;
            float cost = 0.0f;
            for (float part : {d.translation, d.rotation, d.screen}) {
                // A part that is infinite, not a number or the largest float fails this test and
                // adds nothing, so the other parts still rank the pair: 2, 0.5 and infinity give
                // 2.5.
                if (part < largestFloat) cost += part;
            }
            s.transformCandidates.push_back({a, b, cost});
        }
    }
    std::stable_sort(s.transformCandidates.begin(), s.transformCandidates.end(),
                     [](const TransformCandidate& x, const TransformCandidate& y) { return x.cost < y.cost; });
    DeltaFlags flags;
    for (const TransformCandidate& candidate : s.transformCandidates) {
        // Skips transforms already taken by the id pass, by an earlier group pair or by a closer
        // candidate of this list.
        if (candidate.current >= record.worldTransforms.size() || record.worldTransforms[candidate.current].paired) continue;
        if (candidate.previous >= record.usedPrevWorldTransforms.bitCount ||
            record.usedPrevWorldTransforms.test(candidate.previous)) {
            continue;
        }
        matchTransform(w, wp, record, history, candidate.current, candidate.previous, flags);
    }
    markChanged(*context.changedWorkloads, slot, flags);

    for (const uint64_t pair : s.tilePairs) {
        const uint32_t a = currentOf(pair), b = previousOf(pair);
        if (a >= record.tiles.size() || a >= w.rdpTiles.size() || b >= wp.rdpTiles.size()) continue;
        // Both sides must still be free. As the pairs are sorted, a tile with several partners
        // takes the lowest previous index that is free and has the same layout.
        if (record.tiles[a].valid != 0 || b >= record.usedPrevTiles.bitCount || record.usedPrevTiles.test(b)) continue;
        const RDPTile& t = w.rdpTiles[a];
        const RDPTile& u = wp.rdpTiles[b];
        if (!sameTileLayout(t, u)) continue;
        TileInterpolation& r = record.tiles[a];
        // Brings in the step the previous tile was scrolling with, which pairTile tests for
        // continuation. It overwrites the whole record, so it must come first.
        if (history != nullptr && b < history->tiles.size()) r = history->tiles[b];
        // The flag is only ever raised, as the caller shares it among all group pairs.
        if (pairTile(t, u, r)) *context.tilesChanged = true;
        record.usedPrevTiles.set(b);
    }

    for (const uint64_t pair : s.lookAtPairs) {
        const uint32_t a = currentOf(pair), b = previousOf(pair);
        if (a >= record.lookAts.size() || a >= w.lookAts.size() || b >= wp.lookAts.size()) continue;
        if (record.lookAts[a].valid != 0 || b >= record.usedPrevLookAts.bitCount || record.usedPrevLookAts.test(b)) continue;
        LookAtInterpolation& r = record.lookAts[a];
        for (int i = 0; i < 3; ++i) {
            r.xDelta[i] = w.lookAts[a].x[i] - wp.lookAts[b].x[i];
            r.yDelta[i] = w.lookAts[a].y[i] - wp.lookAts[b].y[i];
        }
        // Only three components are differences; the fourth is cleared so that the record holds no
        // leftover value.
        r.xDelta[3] = r.yDelta[3] = 0.0f;
        r.valid = 1;
        record.usedPrevLookAts.set(b);
        *context.lookAtPaired = true;
    }
}

// Needs both sets grouped beforehand, and the previous workloads still unchanged in their slots.
// The id pass must come before the group pass, because explicit ids take precedence and the group
// pass skips whatever is already paired.
DrawCallMatchResults DrawCallGroupSet::matchDrawCalls(RenderWorker* worker, Workload* workloads,
                                                      const DrawCallGroupSet& previous, BufferUploader* uploader) {
    DrawCallMatchResults results;
    // Tells the next match that the records of this set can serve as history and that the id maps
    // of its workloads are built.
    matched = true;
    MatchingScratch& s = scratch();
    s.changedWorkloads.clear();
    if (workloadRecords.size() < 4) workloadRecords.resize(4);

    // Workloads pair by position in the two slot lists; surplus ones on the longer side are not
    // paired here.
    const size_t common = std::min(workloadSlots.size(), previous.workloadSlots.size());
    for (size_t i = 0; i < common; ++i) {
        const uint32_t slot = workloadSlots[i];
        const uint32_t previousSlot = previous.workloadSlots[i];
        if (slot >= 4 || previousSlot >= 4) continue;
        Workload& w = workloads[slot];
        const Workload& wp = workloads[previousSlot];
        WorkloadInterpolation& record = workloadRecords[slot];
        // The previous workload's id map was built when it was matched itself; one that never was (the
        // first workload, or one rendered without interpolation) gets it now.
        if (!previous.matched) buildTransformIdMap(workloads[previousSlot]);
        // Everything up to the used-bit sets prepares an empty record: entries are counted by the
        // current workload, and the used bits by the previous one.
        record.prevSlot = previousSlot;
        record.valid = true;
        resetRecords(record.viewProjections, w.viewProjMatrices.size());
        resetRecords(record.worldTransforms, w.worldTransforms.size());
        record.tiles.assign(w.rdpTiles.size(), TileInterpolation{});
        record.lookAts.assign(w.lookAts.size(), LookAtInterpolation{});
        record.usedPrevWorldTransforms.resize(wp.worldTransformCount());
        record.usedPrevTiles.resize(static_cast<uint32_t>(wp.rdpTiles.size()));
        record.usedPrevLookAts.resize(static_cast<uint32_t>(wp.lookAts.size()));

        buildTransformIdMap(w);
        const WorkloadInterpolation* history =
            previous.matched && previousSlot < previous.workloadRecords.size() && previous.workloadRecords[previousSlot].valid
                ? &previous.workloadRecords[previousSlot]
                : nullptr;

        // Ids in ascending order on both sides; equal ids pair in index order.
        DeltaFlags flags;
        auto c = w.transformIdMap.begin();
        auto p = wp.transformIdMap.begin();
        while (c != w.transformIdMap.end() && p != wp.transformIdMap.end()) {
            // The side with the smaller id moves on, since that id has no partner left. Current
            // ids 3, 5, 5 against previous 3, 5, 7 pair 3 with 3 and the first 5 with 5; the
            // second 5 stays unpaired here.
            if (c->first < p->first) {
                ++c;
            } else if (p->first < c->first) {
                ++p;
            } else {
                matchTransform(w, wp, record, history, c->second, p->second, flags);
                ++c;
                ++p;
            }
        }
        markChanged(s.changedWorkloads, slot, flags);
        for (uint32_t k : w.excludedTransforms) {
            if (k < record.worldTransforms.size()) record.worldTransforms[k].reset();
        }
    }

    // Hands out pointers to local results and to the scratch map, so the context must not outlive
    // this call.
    GroupMatchContext context{workloads, this, &previous, &s.changedWorkloads, &results.tilesChanged, &results.lookAtPaired};
    matchProjectionGroups(context, perspectiveGroups, previous.perspectiveGroups);
    matchProjectionGroups(context, orthographicGroups, previous.orthographicGroups);

    // Without changed steps there is no submission, which is why worker and uploader may be null
    // in that case.
    if (s.changedWorkloads.empty() || uploader == nullptr) return results;
    s.deltaUploads.clear();
    for (const auto& [slot, flags] : s.changedWorkloads) {
        Workload& w = workloads[slot];
        // Describes a whole step array as single floats. Only a pointer to the data is passed on,
        // so the workload's arrays must not be resized or rewritten until the batch has been
        // waited for, which is left to the caller.
        const auto deltas = [&](const std::vector<float>& array, uint32_t pair) {
            BufferUploader::Upload upload;
            upload.data = array.data();
            upload.first = 0;
            upload.end = array.size();
            upload.stride = sizeof(float);
            upload.bufferFlags = ferrin::RenderBufferFlag::FORMATTED;
            upload.formats = {ferrin::RenderFormat::R32_FLOAT};
            upload.buffers = &w.bufferPairs[pair];
            s.deltaUploads.push_back(std::move(upload));
        };
        // Buffer pair 1 receives the position steps and pair 3 the texture-coordinate steps.
        if (flags.positionsChanged) deltas(w.velocities, 1);
        if (flags.texcoordsChanged) deltas(w.texcoordVelocities, 3);
    }
    // The uploader takes its own copy of the batch, so the scratch list may be reused by the next
    // match.
    uploader->submit(worker, s.deltaUploads);
    results.deltasUploaded = true;
    return results;
}

} // namespace Lumara
