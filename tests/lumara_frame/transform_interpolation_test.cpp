// Transform interpolation records: the continuity test of the translation switch, the rotation,
// scale and skew switches, the decomposition slots, the mirror fix, and blends checked against the
// rotations and slerps scipy computes for random rotation + scale matrices (transform_goldens.inc).
#include "lumara/frame/transform_interpolation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace transform_interpolation_test {

using Lumara::Float4;
using Lumara::Matrix4;
using Lumara::TransformInterpolation;

struct TransformGolden {
    float previous[16];
    float current[16];
    float previousRotation[4]; // x, y, z, w; the sign is free
    float currentRotation[4];
    float blends[3][16]; // at goldenWeights
};

#include "tests/lumara_frame/transform_goldens.inc"

Matrix4 toMatrix(const float (&values)[16]) {
    Matrix4 m;
    for (int i = 0; i < 16; ++i) m.m[i] = values[i];
    return m;
}

Matrix4 translation(float x, float y, float z) {
    return Lumara::matrixTranslation({x, y, z, 0.0f});
}

// Rotation about z by the angle, after a scale, then moved.
Matrix4 turned(float angle, Float4 scale, Float4 move = {}) {
    const Lumara::Matrix3 r = Lumara::matrixRotationZ(angle);
    Matrix4 rotation = Matrix4::identity();
    for (int i = 0; i < 3; ++i) {
        rotation.m[i * 4 + 0] = r.row[i].x;
        rotation.m[i * 4 + 1] = r.row[i].y;
        rotation.m[i * 4 + 2] = r.row[i].z;
    }
    return Lumara::multiplyMatrix(Lumara::multiplyMatrix(Lumara::matrixScale(scale), rotation),
                                  Lumara::matrixTranslation(move));
}

void expectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance, const char* what) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance * std::max(1.0f, std::fabs(expected.m[i])))
            << what << ", element " << i;
    }
}

TEST(TransformInterpolation, TranslationContinuity) {
    const struct {
        const char* name;
        uint8_t mode;
        float lastStep;
        float step;
        bool blends;
    } cases[] = {
        {"steady motion", 2, 1.0f, 1.0f, true},
        {"a long steady step within ten times the last", 2, 10.0f, 12.0f, true},
        {"a jump in the same direction", 2, 1.0f, 100.0f, false},
        {"a reversal below 5e-6 units", 2, 1.0f, -4e-6f, true},
        {"a reversal of a millimetre", 2, 1.0f, -1e-3f, false},
        {"a reversal below 1e-5 of a long last step", 2, 1000.0f, -5e-3f, true},
        {"the first step after rest", 2, 0.0f, 1.0f, false},
        {"a tiny first step after rest", 2, 0.0f, 4e-6f, true},
        {"mode 1 always blends", 1, 1.0f, 100.0f, true},
        {"mode 0 never blends", 0, 1.0f, 1.0f, false},
    };
    for (const auto& c : cases) {
        TransformInterpolation record;
        record.reset();
        record.translationDelta = {c.lastStep, 0.0f, 0.0f, 0.0f};
        record.updateTranslation(translation(0, 7, 9), translation(c.step, 7, 9), c.mode);
        EXPECT_EQ(record.interpolateTranslation, c.blends) << c.name;
        EXPECT_EQ(record.translationDelta.x, c.mode == 2 ? c.step : 0.0f) << c.name;
    }

    // From rest, the next step in a similar direction passes.
    TransformInterpolation record;
    record.reset();
    record.updateTranslation(translation(0, 0, 0), translation(1, 0, 0), 2);
    EXPECT_FALSE(record.interpolateTranslation);
    record.updateTranslation(translation(1, 0, 0), translation(2, 0.2f, 0), 2);
    EXPECT_TRUE(record.interpolateTranslation);
}

TEST(TransformInterpolation, RotationScaleAndSkewSwitches) {
    const struct {
        uint8_t rotationMode, scaleMode, skewMode;
        bool rotation, scale, skew;
    } cases[] = {
        {0, 0, 0, false, false, false}, {1, 1, 1, true, true, true},   {1, 2, 2, true, false, false},
        {2, 2, 2, true, true, true},    {2, 0, 1, true, false, true},  {2, 2, 0, true, true, false},
    };
    const Matrix4 previous = turned(0.0f, {2, 2, 2, 1});
    const Matrix4 current = turned(0.3f, {3, 3, 3, 1});
    for (const auto& c : cases) {
        TransformInterpolation record;
        record.updateRotation(previous, current, c.rotationMode, c.scaleMode, c.skewMode);
        EXPECT_EQ(record.interpolateRotation, c.rotation);
        EXPECT_EQ(record.interpolateScale, c.scale);
        EXPECT_EQ(record.interpolateSkew, c.skew);
        if (c.rotationMode == 2) {
            EXPECT_NEAR(record.rotationAngle, 0.3f, 1e-5f);
        } else {
            EXPECT_EQ(record.rotationAngle, 0.0f);
        }
    }
    // An unturned scaled matrix puts the cosine at 1 plus rounding: the angle is 0, not NaN.
    TransformInterpolation record;
    const Matrix4 skewed{{0.1f, 0.3f, 0.7f, 0, 3.3f, 0.9f, 0.1f, 0, 0.2f, 5.1f, 0.4f, 0, 0, 0, 0, 1}};
    record.updateRotation(skewed, skewed, 2, 0, 0);
    EXPECT_FALSE(std::isnan(record.rotationAngle));
    EXPECT_NEAR(record.rotationAngle, 0.0f, 1e-3f);

    record.updatePerspective(skewed, skewed, 1);
    EXPECT_TRUE(record.interpolatePerspective);
    record.updatePerspective(skewed, skewed, 2);
    EXPECT_FALSE(record.interpolatePerspective);
}

TEST(TransformInterpolation, DecompositionSlotsAndComponentFallback) {
    const Matrix4 previous = turned(0.0f, {1, 1, 1, 1}, {0, 0, 0, 0});
    const Matrix4 current = turned(0.4f, {2, 2, 2, 1}, {8, 0, 0, 0});

    TransformInterpolation record;
    record.reset();
    record.interpolateTranslation = record.interpolateRotation = true;
    // A fresh record has no decompositions: element blending, rows 0 to 2 and row 3.
    const Matrix4 fresh = record.interpolate(0.5f, previous, current, true);
    expectMatrixNear(fresh, Lumara::lerpMatrix(previous, current, 0.5f), 1e-6f, "fresh record");

    record.updateDecomposition(previous, true);
    EXPECT_EQ(record.currentSlot, 1);
    // One successful decomposition is not enough.
    expectMatrixNear(record.interpolate(0.5f, previous, current, true), fresh, 1e-6f, "one decomposition");
    record.updateDecomposition(current, true);
    EXPECT_EQ(record.currentSlot, 0);
    record.interpolateScale = true;
    const Matrix4 blended = record.interpolate(0.5f, previous, current, true);
    // Through the decompositions: half the turn (within the polynomial slerp's error), half the scale
    // change, half the way.
    expectMatrixNear(blended, turned(0.2f, {1.5f, 1.5f, 1.5f, 1}, {4, 0, 0, 0}), 2e-3f, "decomposed");

    // Without the decomposition flag the slot is cleared and blending falls back.
    record.updateDecomposition(current, false);
    EXPECT_FALSE(record.useDecomposition);
    EXPECT_EQ(record.decomposition[record.currentSlot].valid, 0);
    expectMatrixNear(record.interpolate(0.5f, previous, current, true), fresh, 1e-6f, "decomposition off");

    // A degenerate matrix fails to decompose and blending falls back as well.
    record.updateDecomposition(previous, true);
    record.updateDecomposition(Lumara::matrixScale({1, 0, 1, 1}), true);
    EXPECT_TRUE(record.useDecomposition);
    EXPECT_EQ(record.decomposition[record.currentSlot].valid, 0);
}

TEST(TransformInterpolation, HistoryCopyKeepsTheRecordsOwnPairing) {
    TransformInterpolation history;
    history.translationDelta = {1, 2, 3, 0};
    history.prevIndex = 9;
    history.paired = true;
    TransformInterpolation record;
    record.prevIndex = 4;
    record.copyHistory(history);
    EXPECT_EQ(record.translationDelta.y, 2.0f);
    EXPECT_EQ(record.prevIndex, 4u);
    EXPECT_FALSE(record.paired);
}

TEST(TransformInterpolation, MirroredPreviousBlendsThroughTheClosestHalfTurn) {
    // The previous matrix mirrors x (a sprite turning over), the current one does not: the
    // decompositions pick different mirror images, and without the half-turn candidate the blend
    // would spin through half a turn.
    const Matrix4 previous = turned(0.2f, {-1, 1, 1, 1}, {10, 0, 0, 0});
    const Matrix4 current = turned(0.3f, {1, 1, 1, 1}, {12, 0, 0, 0});
    TransformInterpolation record;
    record.reset();
    record.updateTranslation(previous, current, 1);
    record.updateRotation(previous, current, 2, 2, 2);
    record.updateDecomposition(previous, true);
    record.updateDecomposition(current, true);
    ASSERT_NE(record.decomposition[0].negative, record.decomposition[1].negative);

    expectMatrixNear(record.interpolate(0.0f, previous, current, true), previous, 1e-5f, "weight 0");
    expectMatrixNear(record.interpolate(1.0f, previous, current, true), current, 1e-5f, "weight 1");
    // Halfway the x scale passes through 0 while y keeps turning steadily about z.
    const Matrix4 middle = record.interpolate(0.5f, previous, current, true);
    const Matrix4 expected = turned(0.25f, {0, 1, 1, 1}, {11, 0, 0, 0});
    expectMatrixNear(middle, expected, 1e-4f, "halfway");
}

TEST(TransformInterpolation, GoldenRotationsAndSlerps) {
    int index = 0;
    for (const TransformGolden& golden : transformGoldens) {
        SCOPED_TRACE(index++);
        const Matrix4 previous = toMatrix(golden.previous);
        const Matrix4 current = toMatrix(golden.current);
        TransformInterpolation record;
        record.reset();
        record.updateTranslation(previous, current, 1);
        record.updateRotation(previous, current, 2, 2, 2);
        record.updatePerspective(previous, current, 0);
        record.updateDecomposition(previous, true);
        record.updateDecomposition(current, true);

        const Lumara::DecomposedMatrix& last = record.decomposition[1 - record.currentSlot];
        const Lumara::DecomposedMatrix& now = record.decomposition[record.currentSlot];
        ASSERT_EQ(last.valid, 1);
        ASSERT_EQ(now.valid, 1);
        const auto expectRotation = [](const Float4& q, const float (&expected)[4]) {
            const float sign = q.x * expected[0] + q.y * expected[1] + q.z * expected[2] + q.w * expected[3] < 0
                                   ? -1.0f
                                   : 1.0f;
            EXPECT_NEAR(sign * q.x, expected[0], 1e-5f);
            EXPECT_NEAR(sign * q.y, expected[1], 1e-5f);
            EXPECT_NEAR(sign * q.z, expected[2], 1e-5f);
            EXPECT_NEAR(sign * q.w, expected[3], 1e-5f);
        };
        expectRotation(last.rotation, golden.previousRotation);
        expectRotation(now.rotation, golden.currentRotation);

        expectMatrixNear(record.interpolate(0.0f, previous, current, true), previous, 1e-5f, "weight 0");
        expectMatrixNear(record.interpolate(1.0f, previous, current, true), current, 1e-5f, "weight 1");
        for (int k = 0; k < 3; ++k) {
            // The renderer's slerp weighs with polynomial sines: within a few thousandths for turns
            // of up to 20 degrees.
            expectMatrixNear(record.interpolate(goldenWeights[k], previous, current, true),
                             toMatrix(golden.blends[k]), 2e-3f, "golden blend");
        }
    }
}

} // namespace transform_interpolation_test
