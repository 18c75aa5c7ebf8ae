// The upload families: interpolated world transforms, tiles and look-at vectors at weights 0 and 1,
// the plain transforms of an unmatched workload, the inverse transpose of a singular matrix, and the
// view-projection family's aspect rules, inspector camera and interpolation.
#include "lumara/frame/upload_families.h"
#include "lumara/frame/view_projection_family.h"

#include "lumara/frame/matrix_math.h"
#include "lumara/frame/widescreen_flags.h"
#include "tests/support/synthetic_workload.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace upload_families_test {

using Lumara::DrawCallGroupSet;
using Lumara::FixedRect;
using Lumara::Matrix4;
using Lumara::TransformInterpolation;
using Lumara::UploadFamily;
using Lumara::Workload;

// Builds a z rotation in the upper 3 x 3 and puts the x translation in element 12, the fourth row,
// so a point is turned first and then moved. Without a turn it is a plain shift, whose element 12
// the tests can read back directly.
Matrix4 moved(float x, float turn = 0.0f) {
    const Lumara::Matrix3 r = Lumara::matrixRotationZ(turn);
    Matrix4 m = Matrix4::identity();
    for (int i = 0; i < 3; ++i) {
        m.m[i * 4 + 0] = r.row[i].x;
        m.m[i * 4 + 1] = r.row[i].y;
        m.m[i * 4 + 2] = r.row[i].z;
    }
    m.m[12] = x;
    return m;
}

// The tolerance is absolute, unlike a relative check: for values between 64 and 128, such as the
// shift of 70 below, neighbouring floats lie about 7.6e-6 apart, so one rounding step passes and
// two fail.
void expectNear(const Matrix4& a, const Matrix4& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// The current workload in slot 0, the previous one in slot 1; the current set holds slot 0 and,
// when matched, a valid record pointing at slot 1.
struct Frame {
    // The contexts hand out pointers into these members, so a Frame has to outlive every context
    // made from it, and a test can change a workload between calls without building new contexts.
    std::array<Workload, 4> workloads;
    DrawCallGroupSet current;
    DrawCallGroupSet previous;
    UploadFamily family;

    Lumara::WorkloadInterpolation& record() { return current.workloadRecords[0]; }

    // Groups slot 0 alone, then marks its record. The valid flag is what switches the families
    // between blending and the plain data, so a test can call this again with false to take the
    // unmatched path on the same workloads.
    void group(bool matched) {
        const uint32_t slot = 0;
        current.groupDrawCalls(workloads.data(), &slot, 1);
        record().valid = matched;
        record().prevSlot = 1;
    }
    // The first member stays null: the upload calls still list their ranges in uploads(), which is
    // all the tests read. The default aspect scale of 1 leaves projections unwidened, and the two
    // weights place the current and the previous output separately between the two workloads.
    UploadFamily::Context context(float weight, float previousWeight = 0.0f, float aspectScale = 1.0f) {
        return {nullptr, workloads.data(), &current, &previous, weight, previousWeight, aspectScale};
    }
};

// Transform 0 has a paired record and transform 1 has not, so one pass covers both the blend and
// the fallback to the current matrix.
TEST(UploadFamilies, WorldTransformsAtBothWeights) {
    Frame f;
    f.workloads[1].worldTransforms = {moved(0.0f, 0.0f), moved(50.0f)};
    f.workloads[0].worldTransforms = {moved(10.0f, 0.4f), moved(70.0f)};
    f.group(true);
    TransformInterpolation& paired = f.record().worldTransforms.emplace_back();
    paired.reset();
    // Mode 1 blends the translation whatever the step. With mode 2 this first step of 10 units
    // after rest would count as a jump and not blend.
    paired.updateTranslation(f.workloads[1].worldTransforms[0], f.workloads[0].worldTransforms[0], 1);
    paired.updateRotation(f.workloads[1].worldTransforms[0], f.workloads[0].worldTransforms[0], 2, 2, 2);
    // Each call moves on to the other decomposition slot, so the previous matrix has to go in
    // first and the current one last. Swapped, the blend would run backwards.
    paired.updateDecomposition(f.workloads[1].worldTransforms[0], true);
    paired.updateDecomposition(f.workloads[0].worldTransforms[0], true);
    paired.paired = true;
    // Adding a record can move the earlier ones, so the reference to the first is not used after
    // this.
    f.record().worldTransforms.emplace_back(); // not paired

    for (const float weight : {0.0f, 1.0f}) {
        // The weights are mirrored: at weight 0 the current output must equal the previous
        // workload's matrix while the previous output, at weight 1, equals the current one. Mixing
        // up the two weights would therefore fail in both rounds.
        Lumara::interpolateWorldTransforms(f.family, f.context(weight, 1.0f - weight));
        const Workload& w = f.workloads[0];
        ASSERT_EQ(w.currentWorldTransforms.size(), 2u);
        expectNear(w.currentWorldTransforms[0], weight == 0.0f ? f.workloads[1].worldTransforms[0] : w.worldTransforms[0]);
        expectNear(w.previousWorldTransforms[0], weight == 0.0f ? w.worldTransforms[0] : f.workloads[1].worldTransforms[0]);
        // Without pairing, the shift stays 70 at both weights; blending by index would give 50 at
        // weight 0.
        expectNear(w.currentWorldTransforms[1], w.worldTransforms[1]);
        // The normals' matrix has to follow the blended transform, not the workload's own: at
        // weight 0 it belongs to the unturned matrix, although the current one is turned by 0.4.
        expectNear(w.invTWorldTransforms[0], Lumara::inverseTranspose(w.currentWorldTransforms[0]));
    }
    f.family.uploadWorldTransforms(f.context(1.0f));
    ASSERT_EQ(f.family.uploads().size(), 3u);
    // Pointers are compared rather than contents, which shows that the blended arrays themselves
    // are the source. The order is current, previous, inverse transpose.
    EXPECT_EQ(f.family.uploads()[0].data, f.workloads[0].currentWorldTransforms.data());
    EXPECT_EQ(f.family.uploads()[1].data, f.workloads[0].previousWorldTransforms.data());
    EXPECT_EQ(f.family.uploads()[2].buffers, &f.workloads[0].bufferPairs[UploadFamily::inverseTransposePair]);
    EXPECT_EQ(f.family.uploads()[0].end, 2u);

    // Unmatched: only inverse transposes are computed, and the plain transforms go up.
    f.group(false);
    Lumara::interpolateWorldTransforms(f.family, f.context(0.5f));
    // The matched pass left two entries here, so empty means the stale blends were dropped and
    // cannot be uploaded by mistake.
    EXPECT_TRUE(f.workloads[0].currentWorldTransforms.empty());
    EXPECT_EQ(f.workloads[0].invTWorldTransforms.size(), 2u);
    f.family.uploadWorldTransforms(f.context(0.5f));
    // Still three, not six: an upload call starts its list anew.
    ASSERT_EQ(f.family.uploads().size(), 3u);
    // Current and previous read the same array, so an unmatched workload shows no motion between
    // them. The destination buffers are the same as for blended data; just the source changes.
    EXPECT_EQ(f.family.uploads()[0].data, f.workloads[0].worldTransforms.data());
    EXPECT_EQ(f.family.uploads()[1].data, f.workloads[0].worldTransforms.data());
    EXPECT_EQ(f.family.uploads()[0].buffers, &f.workloads[0].bufferPairs[UploadFamily::worldTransformPair]);
}

TEST(UploadFamilies, InverseTransposeOfASingularMatrixStaysFinite) {
    // Three different factors tell the axes apart: the inverse turns 2 into 0.5 and 4 into 0.25,
    // and transposing a diagonal matrix changes nothing.
    const Matrix4 scaled = Lumara::matrixScale({2, 4, 8, 1});
    const Matrix4 normals = Lumara::inverseTranspose(scaled);
    EXPECT_FLOAT_EQ(normals.m[0], 0.5f);
    EXPECT_FLOAT_EQ(normals.m[5], 0.25f);

    // A zero third row makes the determinant 0, so dividing by it would give infinities or NaN.
    Matrix4 flat = moved(3.0f, 0.3f);
    for (int c = 0; c < 3; ++c) flat.m[8 + c] = 0.0f; // z squashed away
    const Matrix4 fallback = Lumara::inverseTranspose(flat);
    for (float v : fallback.m) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(fallback.m[0], flat.m[0], 1e-6f); // the transpose of the rotation rows
    // In a z rotation elements 1 and 4 have opposite signs, here about 0.296 in size, so a
    // fallback that copied the matrix without transposing it would fail.
    EXPECT_NEAR(fallback.m[4], flat.m[1], 1e-6f);
    EXPECT_EQ(fallback.m[10], 0.0f);
}

TEST(UploadFamilies, TilesAndLookAtsOfMatchedWorkloads) {
    Frame f;
    Lumara::RDPTile tile{};
    tile.uls = 120.0f;
    tile.lrs = 200.0f;
    f.workloads[0].rdpTiles = {tile, tile};
    f.workloads[0].lookAts = {Lumara::LookAt{{1, 0, 0}, {0, 1, 0}}};
    f.group(true);
    f.record().tiles.resize(2);
    // The first vector is the step and the second the previous edges, and they agree with the
    // current tile: 120 - 20 = 100 and 200 - 20 = 180. The second record stays as resize made it,
    // not valid.
    f.record().tiles[0] = {{20, 0, 20, 0}, {100, 0, 180, 0}, 1}; // scrolled by 20
    // These are steps from the previous vectors, not the vectors themselves. The y value shows it:
    // at weight 0 the result is 1 - 0.25 = 0.75, not 0.25.
    f.record().lookAts = {{{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, 1}};

    for (const float weight : {0.0f, 1.0f}) {
        const UploadFamily::Context context = f.context(weight);
        Lumara::interpolateTiles(f.family, context);
        Lumara::interpolateLookAts(f.family, context);
        const Workload& w = f.workloads[0];
        // Exact comparison works because these values and their differences are all representable
        // as floats.
        EXPECT_EQ(w.interpolatedTiles[0].uls, weight == 0.0f ? 100.0f : 120.0f);
        EXPECT_EQ(w.interpolatedTiles[0].lrs, weight == 0.0f ? 180.0f : 200.0f);
        EXPECT_EQ(w.interpolatedTiles[1].uls, 120.0f); // no valid record
        EXPECT_EQ(w.interpolatedLookAts[0].x[0], weight == 0.0f ? 0.5f : 1.0f);
        EXPECT_EQ(w.interpolatedLookAts[0].y[1], weight == 0.0f ? 0.75f : 1.0f);
    }
    f.family.uploadTiles(f.context(1.0f));
    ASSERT_EQ(f.family.uploads().size(), 1u);
    EXPECT_EQ(f.family.uploads()[0].stride, 64u);
    EXPECT_EQ(f.family.uploads()[0].buffers, &f.workloads[0].bufferPairs[UploadFamily::tilePair]);
    f.family.uploadLookAts(f.context(1.0f));
    ASSERT_EQ(f.family.uploads().size(), 1u);
    // Two vectors of three floats, packed without padding: 6 x 4 = 24 bytes.
    EXPECT_EQ(f.family.uploads()[0].stride, 24u);

    f.group(false);
    // Unlike world transforms, tiles have no plain version to send when unmatched. The look-at
    // range of the call before is gone from the list as well.
    f.family.uploadTiles(f.context(1.0f));
    EXPECT_TRUE(f.family.uploads().empty());
}

// One perspective projection per side in a 320 × 240 picture (quarter pixels), drawing the view
// rectangle; the view-projection group's aspect mode and the viewport origin as given.
struct ViewFrame : Frame {
    static constexpr float aspectScale = 4.0f / 3.0f; // a 16:9 output for a 4:3 game

    // Opens a pair unless asked to add to the last one.
    void addView(Workload& w, FixedRect view, int16_t origin, uint8_t aspectMode, const Matrix4& camera,
                 bool samePair = false) {
        lumara_testing::SyntheticWorkload views(w);
        if (!samePair) views.pair(0x100000);
        views.projection(Lumara::Projection::Perspective, camera);
        Lumara::FramebufferPair& pair = w.framebufferPairs[w.currentFramebufferPairIndex()];
        // The projection just opened is the last one of its pair, and its scissor is what tells a
        // full view from an inset.
        Lumara::Projection& projection = pair.projections[pair.projectionCount - 1];
        projection.scissor.merge(view);
        // The pair covers the whole picture even if the view does not, so the view's share of the
        // picture can be judged.
        pair.rectArea.merge(FixedRect(0, 0, 1280, 960));
        // Quarter pixels over 8 give half the size in pixels: a width of 1280 becomes 160. The sum
        // of two edges over 8 gives the centre in the same way, so the inset from 320 to 960 has
        // half width 80 and centre 160.
        const float scale[3] = {(view.lrx - view.ulx) / 8.0f, (view.lry - view.uly) / 8.0f, 1.0f};
        w.viewports.push_back({{scale[0], scale[1], 1.0f}, {(view.ulx + view.lrx) / 8.0f, (view.uly + view.lry) / 8.0f, 0.0f}});
        for (int16_t r : {1, 1, -1, -1}) w.viewportClipRatios.push_back(r);
        w.viewportOrigins.push_back(origin);
        Lumara::TransformGroup group = Lumara::TransformGroup::automatic();
        group.aspectMode = aspectMode;
        // The index is taken before the push, so it names the group added on the next line.
        w.viewProjGroups.push_back(static_cast<uint32_t>(w.transformGroups.size()));
        w.transformGroups.push_back(group);
    }
};

TEST(ViewProjectionFamily, AspectRules) {
    const FixedRect full(0, 0, 1280, 960), left(0, 0, 640, 960), right(640, 0, 1280, 960);
    // In pixels this runs from 80 to 240 and from 60 to 180: centred, but half the picture each
    // way. Its case thus fails on size alone, not on position.
    const FixedRect inset(320, 240, 960, 720);
    const struct {
        const char* name;
        std::vector<FixedRect> views;
        int16_t origin;
        uint8_t aspectMode;
        bool wideFlag;
        bool widened;
    } cases[] = {
        {"a centred view across the picture is widened", {full}, 2048, 0, false, true},
        {"the same view anchored left is not", {full}, 0, 0, false, false},
        {"a small inset view is not", {inset}, 2048, 0, false, false},
        {"aspect mode 2 widens whatever the view", {inset}, 0, 2, false, true},
        {"aspect mode 1 never widens", {full}, 2048, 1, false, false},
        {"split-screen halves are widened with the widescreen flag", {left, right}, 2048, 0, true, true},
        {"and not without it", {left, right}, 2048, 0, false, false},
    };
    for (const auto& c : cases) {
        ViewFrame f;
        for (size_t i = 0; i < c.views.size(); ++i) {
            // Views after the first join the same pair, so split-screen halves are judged as parts
            // of one picture.
            f.addView(f.workloads[0], c.views[i], c.origin, c.aspectMode, Matrix4::identity(), i > 0);
        }
        f.group(false);
        // The flag is global, so it is set for the one call and cleared right after; a value left
        // behind would change later cases and tests.
        zanth::widescreen::task_wide_flag.store(c.wideFlag ? 1 : 0);
        Lumara::prepareViewProjections(f.family, f.context(1.0f, 0.0f, ViewFrame::aspectScale));
        zanth::widescreen::task_wide_flag.store(0);
        const Workload& w = f.workloads[0];
        // Widening shrinks x alone, by 1 / (4/3) = 0.75, and leaves y at 1. Entry 0 is not one of
        // the added views, so the check starts at 1.
        const float expected = c.widened ? 1.0f / ViewFrame::aspectScale : 1.0f;
        for (uint32_t t = 1; t < w.currentProjs.size(); ++t) {
            EXPECT_FLOAT_EQ(w.currentProjs[t].m[0], expected) << c.name;
            EXPECT_FLOAT_EQ(w.currentProjs[t].m[5], 1.0f) << c.name;
            EXPECT_FLOAT_EQ(w.currentViewProjs[t].m[0], expected) << c.name;
            EXPECT_FLOAT_EQ(w.previousProjs[t].m[0], expected) << c.name;
        }
    }
}

TEST(ViewProjectionFamily, InterpolationAndInspectorCamera) {
    ViewFrame f;
    const FixedRect full(0, 0, 1280, 960);
    f.addView(f.workloads[1], full, 2048, 0, moved(0.0f));
    f.addView(f.workloads[0], full, 2048, 0, moved(8.0f));
    // Makes the previous projection differ in y, which widening does not touch, so blending shows
    // there without being mixed with the aspect scale.
    f.workloads[1].projMatrices[1].m[5] = 2.0f;
    f.group(true);
    f.record().viewProjections.resize(2);
    TransformInterpolation& record = f.record().viewProjections[1];
    record.updateTranslation(f.workloads[1].viewMatrices[1], f.workloads[0].viewMatrices[1], 1);
    // With the flag off the matrices blend element by element, which keeps the expected values
    // simple: halfway between 0 and 8 is 4.
    record.updateDecomposition(f.workloads[0].viewMatrices[1], false);
    record.prevIndex = 1;
    record.paired = true;

    const Workload& w = f.workloads[0];
    Lumara::prepareViewProjections(f.family, f.context(1.0f, 0.5f, ViewFrame::aspectScale));
    EXPECT_FLOAT_EQ(w.currentViews[1].m[12], 8.0f);
    EXPECT_FLOAT_EQ(w.currentProjs[1].m[0], 0.75f); // widened
    EXPECT_FLOAT_EQ(w.currentProjs[1].m[5], 1.0f);
    EXPECT_FLOAT_EQ(w.previousViews[1].m[12], 4.0f);
    EXPECT_FLOAT_EQ(w.previousProjs[1].m[5], 1.5f); // blended since translation blends
    // The view's translation passes through the widened projection: 8 x 0.75 = 6.
    EXPECT_FLOAT_EQ(w.currentViewProjs[1].m[12], 8.0f * 0.75f);

    Lumara::prepareViewProjections(f.family, f.context(0.0f, 0.0f, ViewFrame::aspectScale));
    EXPECT_FLOAT_EQ(w.currentViews[1].m[12], 0.0f);
    EXPECT_FLOAT_EQ(w.currentProjs[1].m[5], 2.0f);

    // Without a translation or rotation switch the projection is not blended.
    record.interpolateTranslation = false;
    Lumara::prepareViewProjections(f.family, f.context(0.0f, 0.0f, ViewFrame::aspectScale));
    EXPECT_FLOAT_EQ(w.currentProjs[1].m[5], 1.0f);

    // The inspector camera replaces the group's camera, and nothing of that workload is interpolated.
    f.workloads[0].camera.enabled = true;
    f.workloads[0].camera.groupIndex = 0;
    f.workloads[0].camera.view = moved(-3.0f);
    f.workloads[0].camera.projection = Matrix4::identity();
    // The switch is on again so that the camera alone accounts for the missing blend: at weight 0
    // a blended view would be at 0, not at -3. The aspect scale still applies to the camera's
    // projection.
    record.interpolateTranslation = true;
    Lumara::prepareViewProjections(f.family, f.context(0.0f, 0.0f, ViewFrame::aspectScale));
    EXPECT_FLOAT_EQ(w.currentViews[1].m[12], -3.0f);
    EXPECT_FLOAT_EQ(w.previousViews[1].m[12], -3.0f);
    EXPECT_FLOAT_EQ(w.currentProjs[1].m[0], 0.75f);

    f.family.uploadViewProjections(f.context(1.0f));
    ASSERT_EQ(f.family.uploads().size(), 1u);
    EXPECT_EQ(f.family.uploads()[0].data, w.currentViewProjs.data());
    EXPECT_EQ(f.family.uploads()[0].end, w.viewProjMatrices.size());
    EXPECT_EQ(f.family.uploads()[0].buffers, &f.workloads[0].bufferPairs[UploadFamily::viewProjectionPair]);
}

} // namespace upload_families_test
