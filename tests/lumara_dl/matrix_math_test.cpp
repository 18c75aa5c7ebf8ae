// Matrix and quaternion helpers: the projection split and its guard, decomposition and composition,
// interpolation, the polynomial sine and arc cosine, projection planes and the random generator.
#include "lumara/frame/matrix_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace matrix_math_test {

using Lumara::DecomposedMatrix;
using Lumara::Float4;
using Lumara::Matrix4;

// The tests feed the helpers matrices whose answer is known beforehand, built by the small
// functions here, and compare exactly or within a tolerance suited to the rounding involved.
// Matrices are sixteen floats in row order and points are row vectors: elements 12 to 14 hold the
// translation, and elements 3, 7, 11 and 15 form the column that produces w. Each test stands
// alone and shares no state.
Matrix4 perspectiveMatrix(float fov, float aspect, float nearPlane, float farPlane) {
    const float f = 1.0f / std::tan(fov / 2.0f);
    Matrix4 p;
    p.m[0] = f / aspect;
    p.m[5] = f;
    p.m[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    p.m[11] = -1.0f;
    p.m[14] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    return p;
}

// Row i of the rotation lands at elements 4i to 4i + 2, so row 1 fills 4 to 6; the translation and
// the w column stay those of the identity.
Matrix4 fromRotation(const Lumara::Matrix3& r) {
    Matrix4 m = Matrix4::identity();
    for (int i = 0; i < 3; ++i) {
        m.m[i * 4 + 0] = r.row[i].x;
        m.m[i * 4 + 1] = r.row[i].y;
        m.m[i * 4 + 2] = r.row[i].z;
    }
    return m;
}

// Multiplies from left to right, so the first factor listed is the first applied to a point. An
// empty list gives the identity.
Matrix4 product(std::initializer_list<Matrix4> factors) {
    Matrix4 result = Matrix4::identity();
    for (const Matrix4& f : factors) result = Lumara::multiplyMatrix(result, f);
    return result;
}

// EXPECT_NEAR does not stop the test, so all differing elements are reported; a NaN on either side
// fails.
void expectNear(const Matrix4& a, const Matrix4& b, float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

TEST(MatrixMath, ProductAppliesLeftFactorFirst) {
    const Matrix4 move = Lumara::matrixTranslation({1, 2, 3, 0});
    const Matrix4 grow = Lumara::matrixScaleUniform(2.0f);
    // Moving (1, 1, 1) gives (2, 3, 4) and doubling gives (4, 6, 8). The other order would give
    // (3, 4, 5).
    const Float4 p = Lumara::transformPoint({1, 1, 1, 1}, Lumara::multiplyMatrix(move, grow));
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.y, 6.0f);
    EXPECT_EQ(p.z, 8.0f);
    EXPECT_EQ(p.w, 1.0f);
    const Matrix4 rotate = fromRotation(Lumara::matrixRotationZ(std::numbers::pi_v<float> / 2));
    const Float4 q = Lumara::transformPoint({1, 0, 0, 1}, rotate);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    // With row vectors, a positive quarter turn about z takes +x to -y.
    EXPECT_NEAR(q.y, -1.0f, 1e-6f);
}

TEST(MatrixMath, InverseUndoesAndSingularGivesIdentity) {
    const Matrix4 m = product({Lumara::matrixScale({2, 3, 4, 1}), fromRotation(Lumara::matrixRotationX(0.7f)),
                               Lumara::matrixTranslation({5, -6, 7, 0})});
    expectNear(Lumara::multiplyMatrix(m, Lumara::inverseMatrix(m)), Matrix4::identity(), 1e-5f);
    // A zero scale makes the determinant 0, and the inverse falls back to the identity instead of
    // dividing by it.
    Matrix4 singular = Lumara::matrixScale({1, 0, 1, 1});
    EXPECT_TRUE(Lumara::isIdentity(Lumara::inverseMatrix(singular)));
    // The determinant is now NaN, which a comparison with zero alone would let through.
    singular.m[0] = NAN;
    EXPECT_TRUE(Lumara::isIdentity(Lumara::inverseMatrix(singular)));
}

TEST(MatrixMath, Predicates) {
    Matrix4 m = Lumara::matrixTranslation({1, 2, 3, 0});
    EXPECT_TRUE(Lumara::isAffine(m));
    EXPECT_FALSE(Lumara::isIdentity(m));
    EXPECT_FALSE(Lumara::matrixHasNaN(m));
    // Element 3 belongs to the w column, so this one NaN trips both predicates.
    m.m[3] = NAN;
    EXPECT_FALSE(Lumara::isAffine(m));
    EXPECT_TRUE(Lumara::matrixHasNaN(m));
    EXPECT_TRUE(Lumara::isIdentity(Lumara::identityMatrix()));

    // Only an M[3][3] clearly away from both 0 and 1 asks for a split. The last two values differ
    // from 1 and 0 by rounding-sized amounts and must count as equal to them.
    const struct {
        float m33;
        bool split;
    } cases[] = {{0.0f, false}, {1.0f, false},         {0.5f, true},
                 {-2.0f, true}, {1.0f - 1e-7f, false}, {1e-7f, false}};
    for (const auto& c : cases) {
        Matrix4 p = Matrix4::identity();
        p.m[15] = c.m33;
        EXPECT_EQ(Lumara::needsProjectionSplit(p), c.split) << c.m33;
    }
}

TEST(MatrixMath, SplitProjectionRecoversViewAndPerspective) {
    Matrix4 perspective = perspectiveMatrix(1.0f, 4.0f / 3.0f, 10.0f, 1000.0f);
    const Matrix4 view =
        product({fromRotation(Lumara::matrixRotationY(0.4f)), Lumara::matrixTranslation({3, 4, -50, 0})});
    // M[3][3] of this product is 50, the view's -50 times the -1 in element 11, so it is a matrix
    // that needs splitting.
    const Matrix4 m = Lumara::multiplyMatrix(view, perspective);
    Matrix4 splitView, splitPerspective;
    Lumara::splitProjection(m, splitView, splitPerspective);
    expectNear(splitView, view, 1e-4f);
    expectNear(splitPerspective, perspective, 1e-3f);
    expectNear(Lumara::multiplyMatrix(splitView, splitPerspective), m, 1e-2f);
}

TEST(MatrixMath, SplitProjectionDividingByZeroKeepsTheMatrix) {
    Matrix4 m = Matrix4::identity();
    m.m[15] = 0.5f; // M[0][3] is 0: the perspective depth divides by zero
    Matrix4 view, perspective;
    Lumara::splitProjection(m, view, perspective);
    // The fallback hands the input back unchanged as the perspective, so view times perspective
    // still equals m.
    EXPECT_TRUE(Lumara::isIdentity(view));
    EXPECT_EQ(Lumara::matrixDifference(perspective, m), 0.0f);
}

TEST(MatrixMath, ProjectionPlanesAndFieldOfView) {
    const Matrix4 p = perspectiveMatrix(1.2f, 1.5f, 5.0f, 500.0f);
    EXPECT_NEAR(Lumara::projectionNearPlane(p), 5.0f, 1e-3f);
    // Here element 10 is about -1.0202 and element 14 about -10.101. Solving for the far plane
    // divides by their near-cancelling sum -1.0202 + 1, which magnifies rounding, hence the wider
    // tolerance than for the near plane.
    EXPECT_NEAR(Lumara::projectionFarPlane(p), 500.0f, 0.5f);
    EXPECT_NEAR(Lumara::projectionFieldOfView(p), 1.2f, 1e-5f);
    // An orthographic matrix has no field of view and reads the floors.
    const Matrix4 ortho = Matrix4::identity();
    EXPECT_EQ(Lumara::projectionFieldOfView(ortho), 0.01f);
}

TEST(MatrixMath, DecomposeComposeRoundTrip) {
    // Built in a lambda called on the spot, so that shear can be const.
    const Matrix4 shear = [] {
        Matrix4 k = Matrix4::identity();
        k.m[4] = 0.3f;  // [1][0]
        k.m[9] = -0.2f; // [2][1]
        return k;
    }();
    Matrix4 withPerspective = Matrix4::identity();
    withPerspective.m[3] = 0.01f;
    withPerspective.m[11] = -0.02f;
    // Scale with two rotations, then shear with a perspective part, then a mirrored matrix.
    const Matrix4 cases[] = {
        product({Lumara::matrixScale({2, 3, 4, 1}), fromRotation(Lumara::matrixRotationX(0.5f)),
                 fromRotation(Lumara::matrixRotationZ(2.5f)), Lumara::matrixTranslation({1, -2, 3, 0})}),
        product({Lumara::matrixScale({1, 0.5f, 2, 1}), shear, fromRotation(Lumara::matrixRotationY(-3.0f)),
                 Lumara::matrixTranslation({10, 20, 30, 0}), withPerspective}),
        product({Lumara::matrixScale({-1, 2, 1, 1}), fromRotation(Lumara::matrixRotationY(1.0f))}),
    };
    for (const Matrix4& m : cases) {
        const DecomposedMatrix parts(m);
        ASSERT_EQ(parts.valid, 1);
        Matrix4 normalised = m; // decomposition divides by M[3][3]
        // The second case needs this: its M[3][3] is 10 * 0.01 - 30 * 0.02 + 1 = 0.5, so every
        // element doubles. In the other two it is 1.
        for (float& v : normalised.m) v /= m.m[15];
        expectNear(Lumara::composeMatrix(parts), normalised, 1e-4f);
    }
}

TEST(MatrixMath, DecomposeNegativeAndFailures) {
    // A mirror on x alone comes back as a scale of -1 on all three axes; the surplus flips of y
    // and z amount to a half turn about x, which the rotation can carry.
    const DecomposedMatrix mirrored(Lumara::matrixScale({-1, 1, 1, 1}));
    ASSERT_EQ(mirrored.valid, 1);
    EXPECT_EQ(mirrored.negative, 1);
    EXPECT_EQ(mirrored.scale.x, -1.0f);
    EXPECT_EQ(mirrored.scale.y, -1.0f);
    EXPECT_EQ(mirrored.scale.z, -1.0f);

    Matrix4 zeroW = Matrix4::identity();
    // With M[3][3] at 0 there is nothing to divide by, and the zero scale below makes the matrix
    // singular; both are reported through valid.
    zeroW.m[15] = 0.0f;
    EXPECT_EQ(DecomposedMatrix(zeroW).valid, 0);
    EXPECT_EQ(DecomposedMatrix(Lumara::matrixScale({1, 0, 1, 1})).valid, 0);
}

TEST(MatrixMath, InterpolateDecomposedTakesTheShortWay) {
    const float half = 0.35f;
    DecomposedMatrix a(fromRotation(Lumara::matrixRotationZ(2 * half)));
    DecomposedMatrix b = a;
    // A quaternion and its negative are the same rotation, so the blend must not move. At t = 1
    // the result must still have a's sign, not that of b.
    b.rotation = {-a.rotation.x, -a.rotation.y, -a.rotation.z, -a.rotation.w};
    for (bool spherical : {false, true}) {
        for (float t : {0.0f, 0.3f, 1.0f}) {
            const DecomposedMatrix r = Lumara::interpolateDecomposedMatrix(a, b, t, {.spherical = spherical});
            EXPECT_EQ(r.valid, 1);
            EXPECT_NEAR(r.rotation.z, a.rotation.z, 1e-6f);
            EXPECT_NEAR(r.rotation.w, a.rotation.w, 1e-6f);
        }
    }
    // Halfway between 0 and 90 degrees about z: the straight blend of the two quaternions with the
    // angular weight sin(θ/2) / sin θ, θ = 45 degrees, then normalised.
    const float pi = std::numbers::pi_v<float>;
    const DecomposedMatrix from(Matrix4::identity());
    const DecomposedMatrix to(fromRotation(Lumara::matrixRotationZ(pi / 2)));
    const DecomposedMatrix middle = Lumara::interpolateDecomposedMatrix(from, to, 0.5f, {.spherical = true});
    // About 0.541, giving z = 0.383 and w = 0.841 before normalising and 0.414 and 0.910 after. An
    // exact spherical halfway would have w = 0.924, so the formula must be matched as it is.
    const float weight = std::sin(pi / 8) / std::sin(pi / 4);
    // fabs leaves the sign of z, which depends on the direction of rotation, out of the check.
    const float z = weight * std::fabs(to.rotation.z), w = 1.0f + weight * (to.rotation.w - 1.0f);
    EXPECT_NEAR(std::fabs(middle.rotation.z), z / std::hypot(z, w), 1e-4f);
    EXPECT_NEAR(middle.rotation.w, w / std::hypot(z, w), 1e-4f);
    // Parts switched off take the current value; translation moves linearly.
    DecomposedMatrix moved = from;
    moved.translation = {10, 0, 0, 0};
    moved.scale = {3, 3, 3, 0};
    // A quarter of the way to 10 is 2.5, while the scale jumps straight to 3 instead of the
    // blended 1.5.
    const DecomposedMatrix r = Lumara::interpolateDecomposedMatrix(from, moved, 0.25f, {.scale = false});
    EXPECT_EQ(r.translation.x, 2.5f);
    EXPECT_EQ(r.scale.x, 3.0f);
}

TEST(MatrixMath, InterpolateComponents) {
    // With 0 before, 4 now and a weight of 0.25, an interpolated element reads 1 and one left at
    // the current value reads 4, so each flag shows which elements it governs.
    Matrix4 previous, current;
    for (int i = 0; i < 16; ++i) {
        previous.m[i] = 0.0f;
        current.m[i] = 4.0f;
    }
    const struct {
        bool translation, rotation, perspective;
        int changedRow3xyz, changedRow0xyz, changedColumn3;
    } cases[] = {
        {true, false, false, 1, 0, 0},
        {false, true, false, 0, 1, 0},
        {false, false, true, 0, 0, 1},
        {true, true, true, 1, 1, 1},
    };
    for (const auto& c : cases) {
        const Matrix4 r = Lumara::interpolateMatrixComponents(previous, current, c.translation, c.rotation,
                                                              c.perspective, 0.25f);
        EXPECT_EQ(r.m[12], c.changedRow3xyz ? 1.0f : 4.0f);
        EXPECT_EQ(r.m[0], c.changedRow0xyz ? 1.0f : 4.0f);
        EXPECT_EQ(r.m[3], c.changedColumn3 ? 1.0f : 4.0f);
        // M[3][3] follows the perspective flag, not the translation flag, although it sits in the
        // translation's row.
        EXPECT_EQ(r.m[15], c.changedColumn3 ? 1.0f : 4.0f);
    }
    const Matrix4 half = Lumara::lerpMatrix(previous, current, 0.5f);
    EXPECT_EQ(half.m[7], 2.0f);
}

TEST(MatrixMath, PolynomialSineAndArcCosine) {
    EXPECT_EQ(Lumara::acosApprox(1.0f), 0.0f);
    EXPECT_EQ(Lumara::acosApprox(-1.0f), 3.1415927f);
    // Just outside [-1, 1] the result is NaN, not a clamped angle.
    EXPECT_TRUE(std::isnan(Lumara::acosApprox(1.0001f)));
    EXPECT_TRUE(std::isnan(Lumara::acosApprox(-1.0001f)));
    // The step is a power of two, so x stays exact and the loop reaches 1 without overshooting
    // into the NaN range.
    for (float x = -1.0f; x <= 1.0f; x += 0.0625f)
        EXPECT_NEAR(Lumara::acosApprox(x), std::acos(x), 1e-5f) << x;
    // Twenty radians span more than three periods, so angles well outside one turn are covered
    // too.
    for (float x = -10.0f; x <= 10.0f; x += 0.25f)
        EXPECT_NEAR(Lumara::sineApprox(x), std::sin(x), 1e-4f) << x;

    // The weight is sin(t θ) / sin θ with s = 1 − t; equal quaternions fall back to 1 − s.
    const Float4 q0{0, 0, 0, 1};
    const Float4 q1{0, 0, 1, 0};
    // The third argument is s, the share of the first quaternion: 0.75 means t = 0.25. At 90
    // degrees apart q1 gets sin(22.5°) = 0.383 and q0 the remaining 0.617, so the result is not of
    // unit length.
    const Float4 r = Lumara::slerpWeighted(q0, q1, 0.75f);
    const float w = std::sin(0.25f * std::numbers::pi_v<float> / 2) / std::sin(std::numbers::pi_v<float> / 2);
    EXPECT_NEAR(r.z, w, 1e-4f);
    EXPECT_NEAR(r.w, 1.0f - w, 1e-4f);
    // With equal inputs sin θ is 0 and the usual weight would be 0 / 0.
    const Float4 same = Lumara::slerpWeighted(q0, q0, 0.3f);
    EXPECT_EQ(same.w, 1.0f);
}

TEST(MatrixMath, RandomFloatAndBarycentrics) {
    uint32_t state = 0;
    // From state 0 the generator steps to its own increment; the value is the low 24 bits over
    // 2^24, about 0.433, and so stays below 1.
    EXPECT_EQ(Lumara::randomFloat(state), static_cast<float>(1013904223u & 0xFFFFFFu) / 16777216.0f);
    EXPECT_EQ(state, 1013904223u);
    EXPECT_EQ(Lumara::randomFloat(state),
              static_cast<float>((1013904223u * 1664525u + 1013904223u) & 0xFFFFFFu) / 16777216.0f);

    // (3, 5) is the midpoint of the edge between the second and third corners, so the first
    // corner's weight is 0.
    const Lumara::Barycentric b =
        Lumara::barycentricCoordinates({3, 5, 0, 0}, {1, 1, 0, 0}, {5, 1, 0, 0}, {1, 9, 0, 0});
    EXPECT_EQ(b.u, 0.5f);
    EXPECT_EQ(b.v, 0.5f);
    // The length is taken from x, y and z alone, here 5, but the factor of 2 is applied to w as
    // well.
    const Float4 v = Lumara::scaleVectorTo({3, 4, 0, 2}, 10.0f);
    EXPECT_EQ(v.x, 6.0f);
    EXPECT_EQ(v.y, 8.0f);
    EXPECT_EQ(v.w, 4.0f);
    const Float4 c = Lumara::combineVectors(2.0f, {1, 2, 3, 4}, -1.0f, {1, 1, 1, 1});
    EXPECT_EQ(c.z, 5.0f);
    // Each row of 7 times the identity is scaled to length 1, leaving a trace of 3.
    EXPECT_EQ(
        Lumara::trace3x3(Lumara::normalizeRows3x3(Lumara::matrixUpper3x3(Lumara::matrixScaleUniform(7)))),
        3.0f);
}

} // namespace matrix_math_test
