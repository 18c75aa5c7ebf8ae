// Draw-call matching: which world transforms pair (by id, through draw calls, by cost, never across
// handedness), the per-vertex deltas of paired transforms, tile continuity across a mask wrap,
// look-at pairs, and projection groups paired by camera.
#include "lumara/frame/draw_call_matching.h"

#include "lumara/frame/matrix_math.h"
#include "tests/support/synthetic_workload.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace draw_call_matching_test {

using Lumara::DrawCall;
using Lumara::DrawCallGroupSet;
using Lumara::Matrix4;
using Lumara::TransformGroup;
using Lumara::Workload;
using lumara_testing::SyntheticWorkload;

constexpr uint32_t perspective = Lumara::Projection::Perspective;
constexpr uint32_t none = 0xFFFFFFFF;

// Starts from the automatic group, so apart from the id and the draw-call matching mode each
// setting keeps its automatic value.
TransformGroup explicitGroup(uint32_t id, uint8_t drawCallMatching = 0) {
    TransformGroup group = TransformGroup::automatic();
    group.id = id;
    group.drawCallMatching = drawCallMatching;
    return group;
}

// The translation sits in elements 12 and 13. A negative scaleX mirrors the matrix and so flips
// its handedness, which one of the cases below relies on.
Matrix4 at(float x, float y = 0.0f, float scaleX = 1.0f) {
    Matrix4 m = Lumara::matrixScale({scaleX, 1, 1, 1});
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

// Drops the first entries a reset workload starts its transform arrays with, so that the tests'
// transforms and projections count from 0.
void clearTransforms(Workload& w) {
    // These arrays run in parallel, one entry per view-projection or per world transform, so they
    // are emptied together; clearing just some would shift the indices against each other. Vertex
    // data and framebuffer pairs are left alone.
    w.viewMatrices.clear();
    w.projMatrices.clear();
    w.viewProjMatrices.clear();
    w.viewProjGroups.clear();
    w.worldTransforms.clear();
    w.worldTransformGroups.clear();
    w.worldTransformAddresses.clear();
    w.worldTransformSegmentedAddresses.clear();
    w.worldTransformFirstVertices.clear();
    w.transformGroups.clear();
}

// A workload with one pair and one perspective projection whose view-projection is automatic; its
// world transforms and draw calls are added one by one.
class Builder {
public:
    explicit Builder(Workload& workload, const Matrix4& view = Matrix4::identity()) : w_(workload) {
        clearTransforms(w_);
        SyntheticWorkload(w_).pair(0x100000).projection(perspective, view);
        // Leaves the projection without draw calls, so the ones a test adds through drawCall() are
        // the only ones there to match.
        projection().drawCalls.clear();
        projection().drawCallCount = 0;
        // Group 0 belongs to the view-projection, so the first world transform's group lands at
        // index 1.
        w_.transformGroups.push_back(TransformGroup::automatic());
        w_.viewProjGroups.push_back(0);
    }

    Lumara::Projection& projection() { return w_.framebufferPairs[0].projections[0]; }

    // A world transform in its own group, with the given vertices (x, y, z each) and texture
    // coordinates (s, t each).
    Builder& transform(const Matrix4& matrix, const TransformGroup& group, std::vector<float> positions = {0, 0, 0},
                       std::vector<float> texcoords = {0, 0}) {
        // The size is read before the group is appended, so it is the index the new group is about
        // to get. The first vertex below is taken the same way, before worldIndices grows;
        // swapping either order would point one past the right entry.
        w_.worldTransformGroups.push_back(static_cast<uint32_t>(w_.transformGroups.size()));
        w_.transformGroups.push_back(group);
        w_.worldTransformFirstVertices.push_back(static_cast<uint32_t>(w_.worldIndices.size()));
        w_.worldTransformAddresses.push_back(0x80100000u + 64u * w_.worldTransformCount());
        w_.worldTransforms.push_back(matrix);
        // Three floats make a vertex, and the count decides how many world indices are added. The
        // velocity arrays grow with their sources and start at zero. texcoords is not checked
        // against the vertex count, so a caller with two vertices has to pass four values.
        const size_t vertices = positions.size() / 3;
        w_.positions.insert(w_.positions.end(), positions.begin(), positions.end());
        w_.velocities.resize(w_.positions.size(), 0.0f);
        w_.texcoords.insert(w_.texcoords.end(), texcoords.begin(), texcoords.end());
        w_.texcoordVelocities.resize(w_.texcoords.size(), 0.0f);
        w_.worldIndices.resize(w_.worldIndices.size() + vertices, 0);
        return *this;
    }

    // A draw call over world transforms first..last (none: no transform).
    Builder& drawCall(uint32_t first, uint32_t last, uint32_t combine = 1, std::function<void(DrawCall&)> edit = {}) {
        DrawCall call;
        call.triangleCount = 2;
        call.combineL = combine;
        // Without a transform the range becomes 0xFFFF to 0, a minimum above the maximum, which is
        // an empty range.
        call.minWorldTransformIndex = static_cast<uint16_t>(first == none ? 0xFFFF : first);
        call.maxWorldTransformIndex = static_cast<uint16_t>(first == none ? 0 : last);
        // Runs before the call is added so that its changes are included, and before the index is
        // set, so an edit cannot disturb the numbering.
        if (edit) edit(call);
        call.index = w_.drawCallCount++;
        w_.framebufferPairs[0].addDrawCall(call);
        return *this;
    }

private:
    Workload& w_;
};

// Groups the previous workload (slot 1) and the current one (slot 0) and matches them.
struct Match {
    std::array<Workload, 4> workloads;
    DrawCallGroupSet current;
    DrawCallGroupSet previous;
    Lumara::DrawCallMatchResults results;

    // Both sides have to be grouped before they are matched, since grouping sets up the records
    // that matching fills. Running it again starts from fresh records, so a test may change a
    // workload and match once more.
    void run() {
        const uint32_t previousSlot = 1, currentSlot = 0;
        previous.groupDrawCalls(workloads.data(), &previousSlot, 1);
        current.groupDrawCalls(workloads.data(), &currentSlot, 1);
        results = current.matchDrawCalls(nullptr, workloads.data(), previous, nullptr);
    }
    // Records are indexed by workload slot, and the current workload sits in slot 0.
    const Lumara::WorkloadInterpolation& record() const { return current.workloadRecords[0]; }
};

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>; // (current, previous)

// Walks the current transforms in order, so expected lists are sorted by the first number whatever
// order the pairs were found in.
Pairs pairedTransforms(const Lumara::WorkloadInterpolation& record) {
    Pairs pairs;
    for (uint32_t a = 0; a < record.worldTransforms.size(); ++a) {
        if (record.worldTransforms[a].paired) pairs.emplace_back(a, record.worldTransforms[a].prevIndex);
    }
    return pairs;
}

TEST(DrawCallMatching, WorldTransformPairs) {
    const TransformGroup automatic = TransformGroup::automatic();
    const struct {
        const char* name;
        std::function<void(Builder&)> previous;
        std::function<void(Builder&)> current;
        Pairs expected;
        std::vector<uint32_t> excluded;
    } cases[] = {
        {"equal ids pair first with first; a surplus one stays unpaired",
         [&](Builder& b) {
             b.transform(at(0), explicitGroup(7)).transform(at(1), explicitGroup(7)).transform(at(2), explicitGroup(9));
         },
         [&](Builder& b) {
             // The current side has three transforms with id 7 against two before. The third finds
             // no partner, and the one with id 9 still pairs across the shifted index, 3 with 2.
             b.transform(at(0), explicitGroup(7))
                 .transform(at(1), explicitGroup(7))
                 .transform(at(2), explicitGroup(7))
                 .transform(at(3), explicitGroup(9));
         },
         {{0, 0}, {1, 1}, {3, 2}},
         {}},
        {"id 0 is excluded; automatic ones pair only through a repeated draw-call key",
         [&](Builder& b) {
             b.transform(at(0), explicitGroup(0)).transform(at(1), automatic).transform(at(2), automatic);
             b.drawCall(0, 0).drawCall(1, 1).drawCall(2, 2, 5);
         },
         [&](Builder& b) {
             // The last draw call changes its combine value from 5 to 6, so its key no longer
             // repeats and transform 2 stays alone. Transform 0 has a repeated draw call too, but
             // its id of 0 puts it on the excluded list instead.
             b.transform(at(0), explicitGroup(0)).transform(at(1), automatic).transform(at(2), automatic);
             b.drawCall(0, 0).drawCall(1, 1).drawCall(2, 2, 6);
         },
         {{1, 1}},
         {0}},
        {"equal keys give all cross pairs; the closest win",
         [&](Builder& b) {
             b.transform(at(0), automatic).transform(at(100), automatic);
             b.drawCall(0, 0).drawCall(1, 1);
         },
         [&](Builder& b) {
             // Both draw calls have the same key, so each current transform has two candidates.
             // The one at 101 is 1 away from the previous 100 and 101 away from 0; the one at 1 is
             // nearest to 0. Pairing by index would give {0, 0} and {1, 1} instead.
             b.transform(at(101), automatic).transform(at(1), automatic);
             b.drawCall(0, 0).drawCall(1, 1);
         },
         {{0, 1}, {1, 0}},
         {}},
        {"a candidate that changes handedness is dropped",
         [&](Builder& b) { b.transform(at(0, 0, -1), automatic).drawCall(0, 0); },
         [&](Builder& b) { b.transform(at(1), automatic).drawCall(0, 0); },
         {},
         {}},
        {"an explicit id with draw-call matching 1 pairs through draw calls only; 2 in neither way",
         [&](Builder& b) {
             // Ids and draw calls repeat exactly on both sides, so the matching mode alone
             // decides. The transform in mode 2 stays unpaired but is not listed as excluded,
             // unlike one with id 0.
             b.transform(at(0), explicitGroup(5, 1)).transform(at(1), explicitGroup(6, 2));
             b.drawCall(0, 0).drawCall(1, 1);
         },
         [&](Builder& b) {
             b.transform(at(0), explicitGroup(5, 1)).transform(at(1), explicitGroup(6, 2));
             b.drawCall(0, 0).drawCall(1, 1);
         },
         {{0, 0}},
         {}},
        {"a draw call whose transform range runs past the transforms pairs the ones that exist",
         [&](Builder& b) { b.transform(at(0), automatic).drawCall(0, 3); },
         [&](Builder& b) { b.transform(at(0), automatic).drawCall(0, 3); },
         {{0, 0}},
         {}},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so no record or history carries over from the one before.
        Match match;
        Builder previous(match.workloads[1]);
        c.previous(previous);
        Builder current(match.workloads[0]);
        c.current(current);
        match.run();
        EXPECT_EQ(pairedTransforms(match.record()), c.expected) << c.name;
        EXPECT_EQ(match.workloads[0].excludedTransforms, c.excluded) << c.name;
        // The record is valid even when nothing paired, as in the handedness case: it says that
        // the workload was matched, not that a transform was.
        EXPECT_TRUE(match.record().valid) << c.name;
        EXPECT_EQ(match.record().prevSlot, 1u) << c.name;
    }
}

TEST(DrawCallMatching, VertexAndTexcoordDeltas) {
    // With P = 2 the wrapping case goes from 1.9 to 0.1. The raw step of -1.8 is more than half a
    // period, so one period is added and +0.2 remains, which is 0.1 P. The other coordinate moves
    // by -0.25 and is kept as it is.
    constexpr float period = 2.0f;
    const struct {
        const char* name;
        uint8_t vertexMode, texcoordMode;
        std::vector<float> previousPositions, currentPositions;
        std::vector<float> previousTexcoords, currentTexcoords;
        float wrapPeriod;
        bool positionsChanged, texcoordsChanged;
        std::vector<float> velocities, texcoordVelocities;
    } cases[] = {
        {"equal positions give no deltas", 1, 0, {1, 2, 3}, {1, 2, 3}, {0, 0}, {0, 0}, period, false, false, {0, 0, 0}, {0, 0}},
        {"moved positions", 1, 0, {1, 2, 3}, {2, 2, 1}, {0, 0}, {0, 0}, period, true, false, {1, 0, -2}, {0, 0}},
        {"unequal vertex counts give neither", 1, 1, {1, 2, 3}, {2, 2, 1, 4, 4, 4}, {0, 0}, {0.5f, 0, 0, 0}, period, false,
         false, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},
        {"a coordinate wrapping from 0.95 P to 0.05 P steps +0.1 P", 0, 1, {1, 2, 3}, {1, 2, 3},
         {0.95f * period, 0.5f}, {0.05f * period, 0.25f}, period, false, true, {0, 0, 0}, {0.1f * period, -0.25f}},
        {"a wrap period of 0 leaves the step as it is", 0, 1, {1, 2, 3}, {1, 2, 3}, {0.95f * period, 0}, {0.05f * period, 0},
         0.0f, false, true, {0, 0, 0}, {-0.9f * period, 0}},
        {"texcoord mode 2 skips moved vertices but reports the flag", 1, 2, {1, 2, 3}, {2, 2, 3}, {0, 0}, {0.5f, 0},
         period, true, true, {1, 0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        std::array<Workload, 2> w;
        TransformGroup group = explicitGroup(3);
        // In the last case the vertex moves by 1 and the coordinate by 0.5. Mode 2 leaves the
        // coordinate's delta at zero because the vertex moved, while texcoordsChanged is still
        // set.
        group.vertexMode = c.vertexMode;
        group.texcoordMode = c.texcoordMode;
        Builder(w[1]).transform(at(0), group, c.previousPositions, c.previousTexcoords);
        Builder(w[0]).transform(at(0), group, c.currentPositions, c.currentTexcoords);
        // Set on the current workload for both coordinates.
        w[0].extendedState.texcoordWrap[0] = w[0].extendedState.texcoordWrap[1] = c.wrapPeriod;
        Lumara::WorkloadInterpolation record;
        // matchTransform is called directly here, without the grouping that prepares a record, so
        // both arrays are sized by hand for the one transform on each side.
        record.worldTransforms.resize(1);
        record.usedPrevWorldTransforms.resize(1);
        Lumara::DeltaFlags flags;
        Lumara::matchTransform(w[0], w[1], record, nullptr, 0, 0, flags);
        // Holds for each case, also with unequal vertex counts: the transforms still pair, and
        // just the per-vertex deltas are left at zero.
        EXPECT_TRUE(record.worldTransforms[0].paired) << c.name;
        EXPECT_EQ(flags.positionsChanged, c.positionsChanged) << c.name;
        EXPECT_EQ(flags.texcoordsChanged, c.texcoordsChanged) << c.name;
        ASSERT_EQ(w[0].velocities.size(), c.velocities.size()) << c.name;
        for (size_t i = 0; i < c.velocities.size(); ++i) EXPECT_FLOAT_EQ(w[0].velocities[i], c.velocities[i]) << c.name;
        for (size_t i = 0; i < c.texcoordVelocities.size(); ++i) {
            // Taking the period in and out rounds, so these are compared with a tolerance.
            EXPECT_NEAR(w[0].texcoordVelocities[i], c.texcoordVelocities[i], 1e-6f) << c.name << " " << i;
        }
    }
}

// Three workloads in slots 2, 1, 0 scrolling one tile, matched one after another so that the second
// match has the first one's record as its history.
TEST(DrawCallMatching, TileStepSurvivesAMaskWrap) {
    const struct {
        const char* name;
        uint32_t maskWidth;
        // Oldest first: the values belong to slots 2, 1 and 0. From 120 to 12 the raw step is
        // -108, and adding 4 × 32 = 128 gives 20 again. The expected base is the current value
        // minus the step, 12 - 20 = -8.
        float uls[3];
        float offset;
        float base;
    } cases[] = {
        // Steps of 20 quarter texels; the third wraps by 4 × 32: congruent, so the step stays.
        {"a constant step across the wrap", 32, {100, 120, 12}, 20, -8},
        // Without a mask the step never leaves the history's (none here: zero).
        {"no mask", 0, {100, 120, 140}, 0, 140},
    };
    for (const auto& c : cases) {
        std::array<Workload, 4> w;
        for (int i = 0; i < 3; ++i) {
            TransformGroup group = TransformGroup::automatic();
            group.tileMode = 1;
            Builder b(w[2 - i]);
            b.transform(at(0), group).drawCall(0, 0, 1, [](DrawCall& d) { d.tileCount = 1; });
            Lumara::RDPTile tile{};
            tile.maskWidth = c.maskWidth;
            tile.cms = c.maskWidth == 0 ? 2 : 0;
            tile.uls = c.uls[i];
            w[2 - i].rdpTiles.push_back(tile);
            // The draw call claims one tile, so it needs an entry here as well as the tile itself
            // in rdpTiles.
            w[2 - i].drawCallTiles.resize(1);
        }
        // The two sets take turns. Slot 1 is matched in sets[1] against sets[0]; then sets[0] is
        // grouped again for slot 0 and matched against sets[1], whose record holds the first step.
        // The final result is therefore in sets[0].
        DrawCallGroupSet sets[2];
        const uint32_t slots[3] = {2, 1, 0};
        sets[0].groupDrawCalls(w.data(), &slots[0], 1);
        Lumara::DrawCallMatchResults results;
        for (int i = 1; i < 3; ++i) {
            DrawCallGroupSet& now = sets[i % 2];
            now.groupDrawCalls(w.data(), &slots[i], 1);
            results = now.matchDrawCalls(nullptr, w.data(), sets[(i + 1) % 2], nullptr);
        }
        const Lumara::TileInterpolation& r = sets[0].workloadRecords[0].tiles[0];
        EXPECT_EQ(r.valid, 1) << c.name;
        EXPECT_EQ(r.offset[0], c.offset) << c.name;
        EXPECT_EQ(r.base[0], c.base) << c.name;
        // Set in both cases, even where the step is zero.
        EXPECT_TRUE(results.tilesChanged) << c.name;
    }
}

TEST(DrawCallMatching, LookAtsPairThroughLitTextureGeneratingDrawCalls) {
    Match match;
    const auto fill = [](Workload& w, float x) {
        // The draw call's faces start at index 0, which leads through faceIndices to vertex 0 and
        // from there to its look-at index.
        Builder(w).transform(at(0), TransformGroup::automatic()).drawCall(0, 0, 1, [](DrawCall& d) {
            d.geometryMode = 0x60000;
            d.faceIndexStart = 0;
        });
        w.faceIndices = {0};
        // The look-at number sits above the two lowest bits, so this value of 4 selects look-at 1.
        // Nothing refers to look-at 0, which is why its record must stay invalid.
        w.lookAtIndices = {1 << 2};
        w.lookAts = {Lumara::LookAt{{0, 0, 0}, {0, 0, 0}}, Lumara::LookAt{{x, 1, 0}, {0, x, 1}}};
    };
    fill(match.workloads[1], 0.25f);
    fill(match.workloads[0], 1.0f);
    match.run();
    EXPECT_TRUE(match.results.lookAtPaired);
    const Lumara::LookAtInterpolation& r = match.record().lookAts[1];
    EXPECT_EQ(r.valid, 1);
    // Only x differs between the sides, 1.0 now against 0.25 before. It is placed in the first
    // component of one direction and the second of the other, so mixing up the two would show.
    EXPECT_FLOAT_EQ(r.xDelta[0], 0.75f);
    EXPECT_FLOAT_EQ(r.yDelta[1], 0.75f);
    EXPECT_EQ(match.record().lookAts[0].valid, 0);

    // A look-at index beyond the face indices pairs nothing.
    Match broken;
    fill(broken.workloads[1], 0.25f);
    fill(broken.workloads[0], 1.0f);
    // The draw call still starts at face index 0, which now lies past the end. Just the current
    // side is cut short; the previous one stays complete.
    broken.workloads[0].faceIndices.clear();
    broken.run();
    EXPECT_FALSE(broken.results.lookAtPaired);
}

TEST(DrawCallMatching, ProjectionGroupsPairByCamera) {
    // Two cameras on each side, listed in opposite orders: each pairs with its own.
    Match match;
    const Matrix4 near = at(0), far = at(50);
    for (int side = 0; side < 2; ++side) {
        Workload& w = match.workloads[side];
        clearTransforms(w);
        // Slot 0 lists far then near and slot 1 the reverse, so the right pairs are 0 with 1 and 1
        // with 0. Pairing by position would give the opposite.
        SyntheticWorkload(w).pair(0x100000).projection(perspective, side == 0 ? far : near);
        SyntheticWorkload(w).projection(perspective, side == 0 ? near : far);
        w.transformGroups.push_back(TransformGroup::automatic());
        // Both cameras share the one automatic group, so their groups cannot tell them apart and
        // the matrices have to.
        w.viewProjGroups = {0, 0};
    }
    match.run();
    ASSERT_EQ(match.record().viewProjections.size(), 2u);
    EXPECT_TRUE(match.record().viewProjections[0].paired);
    EXPECT_EQ(match.record().viewProjections[0].prevIndex, 1u);
    EXPECT_EQ(match.record().viewProjections[1].prevIndex, 0u);

    // A third camera without a partner keeps a reset record; an id-0 camera is never paired.
    Match lonely;
    for (Workload& w : lonely.workloads) clearTransforms(w);
    SyntheticWorkload(lonely.workloads[1]).pair(0x100000).projection(perspective, near);
    SyntheticWorkload(lonely.workloads[0]).pair(0x100000).projection(perspective, near);
    SyntheticWorkload(lonely.workloads[0]).projection(perspective, far);
    // Both sides get a group with id 0 at index 0, and the previous camera uses it. The current
    // side adds an automatic group at index 1 and uses that first.
    for (int side = 0; side < 2; ++side) lonely.workloads[side].transformGroups.push_back(explicitGroup(0));
    lonely.workloads[1].viewProjGroups = {0};
    lonely.workloads[0].transformGroups.push_back(TransformGroup::automatic());
    lonely.workloads[0].viewProjGroups = {1, 1};
    lonely.run();
    // Pairs although the previous camera's group has id 0: the group on the current side decides.
    EXPECT_TRUE(lonely.record().viewProjections[0].paired);
    EXPECT_FALSE(lonely.record().viewProjections[1].paired);
    // Moves the current cameras to the id 0 group and runs the same workloads again. The near
    // camera still has an equal partner, so the id alone keeps it unpaired.
    lonely.workloads[0].viewProjGroups = {0, 0};
    lonely.run();
    EXPECT_FALSE(lonely.record().viewProjections[0].paired);
}

TEST(DrawCallMatching, KeyValueFields) {
    // 1023 and 2^20 - 1 are the largest values that fit the 10 and 20 bits of their fields. The
    // flags are set unevenly so that two swapped ones would show.
    const Lumara::DrawCallKeyValue value = Lumara::DrawCallKeyValue::make(1023, (1u << 20) - 1, true, false, true);
    EXPECT_EQ(value.entry(), 1023u);
    EXPECT_EQ(value.drawCall(), (1u << 20) - 1);
    EXPECT_TRUE(value.automatic());
    EXPECT_FALSE(value.tiles());
    EXPECT_TRUE(value.sameTexture());
    // Each number is one above its field's largest value. The extra bit is cut off and does not
    // spill into a neighbouring field, so the result is 0.
    EXPECT_EQ(Lumara::DrawCallKeyValue::make(1024, 1u << 20, false, false, false).bits, 0u);
}

} // namespace draw_call_matching_test
