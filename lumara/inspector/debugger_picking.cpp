// Cursor picking: the draw calls of the last workload under the cursor, nearest first. Every index
// taken from the workload's index lists is checked against its array, so a stale or damaged list
// drops the triangle instead of reading past the data.
#include "lumara/inspector/debugger.h"

#include "lumara/frame/matrix_math.h"
#include "lumara/frame/workload.h"

#include <algorithm>
#include <cmath>

namespace Lumara {

namespace {

// Collects the draw calls under the cursor and sorts them by depth. pickDrawCalls walks the
// workload: a rectangle is tested against its rect and takes a depth from its place in the walk,
// while other calls go to triangleDepth, which fetches vertices through screenVertex or rawVertex
// and interpolates. Hits become Candidates and, once sorted, replace pickedCalls, the list that
// the popup shows. Without a hit, pickedCalls is left as it was.
struct Candidate {
    DrawCallIndices indices;
    float depth = 0.0f;
};

bool screenVertex(const Workload& workload, uint64_t faceIndex, Float4& vertex) {
    if (faceIndex >= workload.faceIndices.size()) return false;
    const uint32_t number = workload.faceIndices[faceIndex];
    if (number >= workload.screenPositions.size()) return false;
    vertex = workload.screenPositions[number];
    return true;
}

// Vertices are packed four floats each, so number 2 reads floats 8 to 11 and needs at least 12 in
// the array.
bool rawVertex(const Workload& workload, uint64_t number, Float4& vertex) {
    if ((number + 1) * 4 > workload.rectPositions.size()) return false;
    const float* p = workload.rectPositions.data() + number * 4;
    vertex = {p[0], p[1], p[2], p[3]};
    return true;
}

// The depth under the cursor of the first triangle, in index order, that covers it with a depth
// within [0, 1].
bool triangleDepth(const Workload& workload, const Projection& projection, const DrawCall& call,
                   const Float4& cursor, float& depth) {
    for (uint64_t j = 0; j < call.triangleCount; j++) {
        Float4 v[3];
        bool found = true;
        for (uint64_t k = 0; k < 3 && found; k++) {
            found = projection.usesRSP() ? screenVertex(workload, call.faceIndexStart + 3 * j + k, v[k])
                                         : rawVertex(workload, call.rawFaceIndexStart + 3 * j + k, v[k]);
        }
        if (!found) continue;
        const Barycentric b = barycentricCoordinates(cursor, v[0], v[1], v[2]);
        // Points on an edge count as covered, since only values beyond the limits are rejected.
        if (b.u < 0.0f || b.v < 0.0f || b.u + b.v > 1.0f) continue;
        // The depth is v[0]'s plus a weighted step towards each other vertex: depths 0.2, 0.4 and
        // 0.6 with u = 0.25 and v = 0.5 give 0.2 + 0.05 + 0.2 = 0.45.
        const float z = v[0].z + b.u * (v[1].z - v[0].z) + b.v * (v[2].z - v[0].z);
        if (z >= 0.0f && z <= 1.0f) {
            depth = z;
            return true;
        }
    }
    return false;
}

} // namespace

bool Debugger::pickDrawCalls(const Workload& workload, const Float4& cursor) {
    // Rectangles are tested in quarter pixels, so the cursor is scaled by 4 and rounded: 10.3
    // becomes 41.
    const int32_t fixedX = static_cast<int32_t>(std::lround(cursor.x * 4.0f));
    const int32_t fixedY = static_cast<int32_t>(std::lround(cursor.y * 4.0f));
    const float callCount = static_cast<float>(std::max<uint32_t>(workload.drawCallCount, 1));
    std::vector<Candidate> candidates;
    uint32_t ordinal = 0;
    const uint32_t pairCount = std::min<uint32_t>(workload.pairCount, workload.framebufferPairs.size());
    for (uint32_t f = 0; f < pairCount; f++) {
        const FramebufferPair& pair = workload.framebufferPairs[f];
        const uint32_t projectionCount = std::min<uint32_t>(pair.projectionCount, pair.projections.size());
        for (uint32_t c = 0; c < projectionCount; c++) {
            const Projection& projection = pair.projections[c];
            const uint32_t callCountHere =
                std::min<uint32_t>(projection.drawCallCount, projection.drawCalls.size());
            // ordinal advances in the loop header so that calls skipped by continue still count.
            for (uint32_t d = 0; d < callCountHere; d++, ordinal++) {
                const DrawCall& call = projection.drawCalls[d];
                float depth = 0.0f;
                if (projection.type == Projection::Rectangle) {
                    if (!call.rect.contains(fixedX, fixedY)) continue;
                    // Later rectangles are drawn over earlier ones, so they get smaller depths:
                    // among 4 calls, ordinals 0 to 3 give 1, 0.75, 0.5 and 0.25.
                    depth = 1.0f - static_cast<float>(ordinal) / callCount;
                } else if (!triangleDepth(workload, projection, call, cursor, depth)) {
                    continue;
                }
                candidates.push_back({{f, c, d}, depth});
            }
        }
    }
    if (candidates.empty()) return false;

    // The sort is stable, so calls of equal depth stay in drawing order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.depth < b.depth; });
    pickedCalls.clear();
    for (const Candidate& candidate : candidates) {
        if (std::find(pickedCalls.begin(), pickedCalls.end(), candidate.indices) == pickedCalls.end()) {
            pickedCalls.push_back(candidate.indices);
        }
    }
    return true;
}

} // namespace Lumara
