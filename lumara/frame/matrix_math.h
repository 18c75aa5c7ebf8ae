// Matrix, vector and quaternion helpers for the geometry state, frame interpolation, the inspector
// and the debugger. Matrices are row-major and used with row vectors: p × M transforms a point and
// A × B applies A first; row 3 holds the translation and column 3 the perspective terms.
#pragma once

#include "lumara/frame/draw_data_records.h"
#include "lumara/frame/matrix4.h"

#include <cstdint>

namespace Lumara {

// A rotation block: three rows of four floats whose fourth lane is 0.
struct Matrix3 {
    Float4 row[3];
};

// Quaternions are (x, y, z, w) in a Float4.
using Quaternion = Float4;

// The parts a transform splits into, in the order frame interpolation stores them.
struct alignas(16) DecomposedMatrix {
    Quaternion rotation;
    Float4 scale;
    Float4 skew;
    Float4 translation;
    Float4 perspective;
    uint8_t negative = 0; // the matrix had a negative determinant
    uint8_t valid = 0;    // decomposition succeeded

    DecomposedMatrix() = default;
    explicit DecomposedMatrix(const Matrix4& matrix);
};

// Which parts an interpolation blends; a part switched off takes the current value.
struct InterpolationParts {
    bool translation = true;
    bool rotation = true;
    bool scale = true;
    bool skew = true;
    bool perspective = true;
    bool spherical = false; // rotation along the sphere rather than a straight line
};

struct Barycentric {
    float u = 0.0f;
    float v = 0.0f;
};

inline constexpr float matrixEpsilon = 1.1920929e-7f; // 2^-23

const Matrix4& identityMatrix();

float square(float x);
// The dot product of all four lanes (of two quaternions, say), and the length of x, y and z.
float dot4(const Float4& a, const Float4& b);
float length3(const Float4& v);
bool approxEqual(float a, float b);
bool matrixHasNaN(const Matrix4& m);

Matrix4 multiplyMatrix(const Matrix4& a, const Matrix4& b);
Float4 transformPoint(const Float4& p, const Matrix4& m);
float determinant(const Matrix4& m);
// The inverse; a matrix too close to singular gives the identity so no infinity reaches a transform.
Matrix4 inverseMatrix(const Matrix4& m);

Matrix4 matrixScaleUniform(float s);
Matrix4 matrixScale(const Float4& v);
Matrix4 matrixTranslation(const Float4& v);
Matrix3 matrixRotationX(float angle);
Matrix3 matrixRotationY(float angle);
Matrix3 matrixRotationZ(float angle);
Matrix3 matrixUpper3x3(const Matrix4& m);
Matrix3 normalizeRows3x3(const Matrix3& r);
float trace3x3(const Matrix3& r);

bool isAffine(const Matrix4& m);
bool isIdentity(const Matrix4& m);

// A loaded projection that is neither purely perspective (M[3][3] 0) nor affine (M[3][3] 1) is
// split into view × perspective so the two parts can be told apart later.
bool needsProjectionSplit(const Matrix4& m);
void splitProjection(const Matrix4& m, Matrix4& view, Matrix4& perspective);

Matrix4 lerpMatrix(const Matrix4& a, const Matrix4& b, float t);
Matrix4 interpolateMatrixComponents(const Matrix4& previous, const Matrix4& current, bool translation,
                                    bool rotation, bool perspective, float t);

float projectionNearPlane(const Matrix4& p);
float projectionFarPlane(const Matrix4& p);
float projectionFieldOfView(const Matrix4& p); // radians

// A linear congruential step; the result lies in [0, 1).
float randomFloat(uint32_t& state);

// (u, v) with p = v0 + u (v1 − v0) + v (v2 − v0), in x and y.
Barycentric barycentricCoordinates(const Float4& p, const Float4& v0, const Float4& v1, const Float4& v2);

Float4 combineVectors(float a, const Float4& va, float b, const Float4& vb);
Float4 scaleVectorTo(const Float4& v, float length);

bool decomposeMatrix(const Matrix4& m, DecomposedMatrix& parts);
Matrix4 composeMatrix(const DecomposedMatrix& parts);
DecomposedMatrix interpolateDecomposedMatrix(const DecomposedMatrix& previous,
                                             const DecomposedMatrix& current, float t,
                                             const InterpolationParts& parts);

// q0 + w (q1 − q0) with the angular weight w = sin((1 − s) θ) / sin θ; the caller normalises.
Quaternion slerpWeighted(const Quaternion& q0, const Quaternion& q1, float s);
// The polynomial sine slerpWeighted uses, exposed for its tests.
float sineApprox(float x);
// A polynomial arc cosine; not a number outside [−1, 1].
float acosApprox(float x);

} // namespace Lumara
