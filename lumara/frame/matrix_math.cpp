/*
 * Does matrix arithmetic for row vectors, centred on blending a previous transform into a current
 * one. decomposeMatrix splits a matrix into perspective, translation, scale, skew and rotation,
 * interpolateDecomposedMatrix blends the chosen parts, and composeMatrix multiplies them back
 * together in the order the split assumes. Where no answer exists, inverseMatrix falls back to the
 * identity and splitProjection to the whole matrix, while decomposeMatrix reports failure. No
 * function keeps changing state of its own; randomFloat advances a state the caller holds.
 */
#include "lumara/frame/matrix_math.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

namespace Lumara {

namespace {

float& at(Matrix4& m, int r, int c) {
    return m.m[r * 4 + c];
}
float at(const Matrix4& m, int r, int c) {
    return m.m[r * 4 + c];
}

// Four floats in one vector register (the compiler's vector extension, on every target).
using Lanes = float __attribute__((vector_size(16)));

Lanes loadRow(const Matrix4& m, int r) {
    Lanes row;
    // memcpy, because a row of floats need not have the 16-byte alignment of a vector register.
    std::memcpy(&row, &m.m[r * 4], sizeof(row));
    return row;
}

float lane(const Float4& v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w;
}
float& lane(Float4& v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w;
}

float dot3(const Float4& a, const Float4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Float4 cross3(const Float4& a, const Float4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

Float4 negate(const Float4& v) {
    return {-v.x, -v.y, -v.z, -v.w};
}

Float4 lerp4(const Float4& a, const Float4& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// Expects a unit quaternion; another length would mix scale into the result. The rows are the
// images of the axes: (0, 0, 0.7071, 0.7071), a quarter turn about z, gives row 0 = (0, 1, 0).
// quaternionFromRows is its inverse and must keep the same signs.
Matrix4 rotationFromQuaternion(const Quaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return Matrix4{{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0, 2 * (x * y - z * w),
                    1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0, 2 * (x * z + y * w), 2 * (y * z - x * w),
                    1 - 2 * (x * x + y * y), 0, 0, 0, 0, 1}};
}

// The rows must be orthonormal and right-handed, which is why decomposeMatrix flips mirrored rows
// before calling this.
Quaternion quaternionFromRows(const Float4 rows[3]) {
    const float trace = rows[0].x + rows[1].y + rows[2].z;
    Quaternion q;
    // The trace of a rotation is 4w² - 1, so a positive one means |w| > 0.5 and the division by
    // `root` is well conditioned.
    if (trace > 0.0f) {
        float root = std::sqrt(trace + 1.0f);
        q.w = 0.5f * root;
        root = 0.5f / root;
        q.x = (rows[1].z - rows[2].y) * root;
        q.y = (rows[2].x - rows[0].z) * root;
        q.z = (rows[0].y - rows[1].x) * root;
        return q;
    }
    static constexpr int next[3] = {1, 2, 0};
    auto r = [&](int i, int j) { return lane(rows[i], j); };
    int i = 0;
    // With w small, start from the largest diagonal element, which belongs to the largest of x, y
    // and z, so `root` stays away from zero. A half turn about x has the diagonal (1, -1, -1): i =
    // 0, root = 2, x = 1 and the rest 0.
    if (r(1, 1) > r(0, 0)) i = 1;
    if (r(2, 2) > r(i, i)) i = 2;
    const int j = next[i];
    const int k = next[j];
    float root = std::sqrt(r(i, i) - r(j, j) - r(k, k) + 1.0f);
    lane(q, i) = 0.5f * root;
    root = 0.5f / root;
    lane(q, j) = (r(i, j) + r(j, i)) * root;
    lane(q, k) = (r(i, k) + r(k, i)) * root;
    q.w = (r(j, k) - r(k, j)) * root;
    return q;
}

} // namespace

float dot4(const Float4& a, const Float4& b) {
    return dot3(a, b) + a.w * b.w;
}

float length3(const Float4& v) {
    return std::sqrt(dot3(v, v));
}

const Matrix4& identityMatrix() {
    static const Matrix4 identity = Matrix4::identity();
    return identity;
}

// When the split fails, decomposeMatrix returns before writing any part, so `valid` must be
// checked before the parts are used.
DecomposedMatrix::DecomposedMatrix(const Matrix4& matrix) {
    valid = decomposeMatrix(matrix, *this) ? 1 : 0;
}

float square(float x) {
    return x * x;
}

// The tolerance is absolute, not relative to the operands, and a NaN equals nothing.
bool approxEqual(float a, float b) {
    return std::fabs(a - b) < matrixEpsilon;
}

bool matrixHasNaN(const Matrix4& m) {
    return std::any_of(std::begin(m.m), std::end(m.m), [](float v) { return std::isnan(v); });
}

// With row vectors the product applies `a` first and `b` second.
Matrix4 multiplyMatrix(const Matrix4& a, const Matrix4& b) {
    Matrix4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += at(a, r, k) * at(b, k, c);
            at(result, r, c) = sum;
        }
    }
    return result;
}

// The result's w is not divided out; after a projection the caller has to do that.
Float4 transformPoint(const Float4& p, const Matrix4& m) {
    // Four lanes at once: the rows scaled by the point's components, summed in the order of the
    // scalar formula p.x m[0][c] + p.y m[1][c] + p.z m[2][c] + p.w m[3][c], so results are the same.
    const Lanes sum = p.x * loadRow(m, 0) + p.y * loadRow(m, 1) + p.z * loadRow(m, 2) + p.w * loadRow(m, 3);
    return Float4{sum[0], sum[1], sum[2], sum[3]};
}

namespace {

// The cofactor expansion shared by the determinant and the inverse.
struct Cofactors {
    float inv[16];
    float det;
};

// The cofactors of the first column (at 0, 4, 8 and 12): all the determinant's expansion needs.
void firstColumnCofactors(const float* m, float* inv) {
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
}

float expandDeterminant(const float* m, const float* inv) {
    // Expands along the matrix's first row, whose cofactors sit in the first column of `inv`
    // because the adjugate is transposed.
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

Cofactors cofactors(const Matrix4& matrix) {
    const float* m = matrix.m;
    Cofactors c;
    float* inv = c.inv;
    firstColumnCofactors(m, inv);
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    c.det = expandDeterminant(m, inv);
    return c;
}

} // namespace

// Computes four of the sixteen cofactors, as the inverse's others do not enter the determinant.
float determinant(const Matrix4& m) {
    float inv[16];
    firstColumnCofactors(m.m, inv);
    return expandDeterminant(m.m, inv);
}

Matrix4 inverseMatrix(const Matrix4& m) {
    const Cofactors c = cofactors(m);
    // Written as a negated >= so that a NaN determinant takes the fallback too. The caller gets
    // the identity and no other sign that the matrix was singular.
    if (!(std::fabs(c.det) >= matrixEpsilon)) return identityMatrix();
    Matrix4 result;
    for (int i = 0; i < 16; ++i) result.m[i] = c.inv[i] / c.det;
    return result;
}

Matrix4 matrixScaleUniform(float s) {
    return matrixScale({s, s, s, 1.0f});
}

Matrix4 matrixScale(const Float4& v) {
    Matrix4 m = identityMatrix();
    at(m, 0, 0) = v.x;
    at(m, 1, 1) = v.y;
    at(m, 2, 2) = v.z;
    return m;
}

Matrix4 matrixTranslation(const Float4& v) {
    Matrix4 m = identityMatrix();
    at(m, 3, 0) = v.x;
    at(m, 3, 1) = v.y;
    at(m, 3, 2) = v.z;
    return m;
}

// Under the row-vector convention a positive angle turns +y towards -z, the opposite sense to
// rotationFromQuaternion. The Y and Z versions below follow the same sign rule.
Matrix3 matrixRotationX(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {{{1, 0, 0, 0}, {0, c, -s, 0}, {0, s, c, 0}}};
}

Matrix3 matrixRotationY(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {{{c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}}};
}

Matrix3 matrixRotationZ(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {{{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}}};
}

Matrix3 matrixUpper3x3(const Matrix4& m) {
    Matrix3 r;
    for (int i = 0; i < 3; ++i) r.row[i] = {at(m, i, 0), at(m, i, 1), at(m, i, 2), 0.0f};
    return r;
}

// Removes scale from each row but keeps any skew between rows. A zero row has no direction and
// comes out as NaN.
Matrix3 normalizeRows3x3(const Matrix3& r) {
    Matrix3 result;
    for (int i = 0; i < 3; ++i) {
        const float length = length3(r.row[i]);
        const Float4& v = r.row[i];
        result.row[i] = {v.x / length, v.y / length, v.z / length, v.w / length};
    }
    return result;
}

// For a pure rotation this is 1 + 2 cos(angle): 3 for no turn, -1 for a half turn.
float trace3x3(const Matrix3& r) {
    return r.row[0].x + r.row[1].y + r.row[2].z;
}

// A last column of exactly (0, 0, 0, 1) leaves a point's w unchanged; there is no tolerance here.
bool isAffine(const Matrix4& m) {
    return at(m, 0, 3) == 0.0f && at(m, 1, 3) == 0.0f && at(m, 2, 3) == 0.0f && at(m, 3, 3) == 1.0f;
}

bool isIdentity(const Matrix4& m) {
    return std::equal(std::begin(m.m), std::end(m.m), identityMatrix().m);
}

// Element (3, 3) is 1 in an affine matrix and 0 in a bare perspective. Another value appears when
// a view translation is multiplied in: with the form splitProjection assumes, a view z translation
// of -10 makes it 10.
bool needsProjectionSplit(const Matrix4& m) {
    return std::fabs(at(m, 3, 3)) >= 1e-6f && std::fabs(1.0f - at(m, 3, 3)) >= 1e-6f;
}

// Solves m = view × perspective for a perspective with only a diagonal x and y scale, two depth
// terms and -1 at (2, 3). Each step below reads one column of that product.
void splitProjection(const Matrix4& m, Matrix4& view, Matrix4& perspective) {
    view = identityMatrix();
    perspective = identityMatrix();
    at(perspective, 2, 3) = -1.0f;
    at(perspective, 3, 3) = 0.0f;
    // The -1 at (2, 3) makes the product's last column the negated z column of the view.
    for (int i = 0; i < 4; ++i) at(view, i, 2) = -at(m, i, 3);
    // Row 0 of the view has no translation, so its depth value is purely `a` times its z. If the
    // view's z column has 0 there and m does too, 0 / 0 gives NaN and the check at the end catches
    // it.
    const float a = at(m, 0, 2) / at(view, 0, 2);
    at(perspective, 2, 2) = a;
    at(perspective, 3, 2) = at(m, 3, 2) - a * at(view, 3, 2);
    // The view's x and y columns are taken to have unit length over the three rotation rows, so
    // the lengths found in m are the projection's scales. They are never negative; a mirroring
    // sign stays in the view.
    const float sx = std::sqrt(square(at(m, 0, 0)) + square(at(m, 1, 0)) + square(at(m, 2, 0)));
    const float sy = std::sqrt(square(at(m, 0, 1)) + square(at(m, 1, 1)) + square(at(m, 2, 1)));
    at(perspective, 0, 0) = sx;
    at(perspective, 1, 1) = sy;
    for (int i = 0; i < 4; ++i) {
        at(view, i, 0) = at(m, i, 0) / sx;
        at(view, i, 1) = at(m, i, 1) / sy;
    }
    // On failure the pair still multiplies back to m: an identity view and the whole matrix as the
    // perspective.
    if (matrixHasNaN(view) || matrixHasNaN(perspective)) {
        view = identityMatrix();
        perspective = m;
    }
}

// Blends elements independently, so rotations do not stay rigid: halfway between two orientations
// a quarter turn apart, the turning rows are only about 0.707 long.
Matrix4 lerpMatrix(const Matrix4& a, const Matrix4& b, float t) {
    Matrix4 result;
    for (int i = 0; i < 16; ++i) result.m[i] = a.m[i] + (b.m[i] - a.m[i]) * t;
    return result;
}

// Blends groups of elements directly, without decomposing. `rotation` covers the upper 3×3 with
// any scale and skew in it, `translation` the first three values of row 3, and `perspective` the
// whole last column; a group that is off keeps the current value.
Matrix4 interpolateMatrixComponents(const Matrix4& previous, const Matrix4& current, bool translation,
                                    bool rotation, bool perspective, float t) {
    Matrix4 result = current;
    auto blend = [&](int r, int c) {
        at(result, r, c) = at(previous, r, c) + (at(current, r, c) - at(previous, r, c)) * t;
    };
    for (int r = 0; r < 4; ++r) {
        const bool rowOn = r < 3 ? rotation : translation;
        if (rowOn) {
            for (int c = 0; c < 3; ++c) blend(r, c);
        }
        if (perspective) blend(r, 3);
    }
    return result;
}

// Solves for the distance along -z at which clip z = -w. With (2, 2) = -2, (2, 3) = -1, (3, 2) =
// -3 and (3, 3) = 0 it gives -3 / -3 = 1, and the far plane below, where z = w, gives -3 / -1 = 3.
// The constant comes first because std::max then returns it when the quotient is NaN.
float projectionNearPlane(const Matrix4& p) {
    return std::max(1e-5f, (at(p, 3, 2) + at(p, 3, 3)) / (at(p, 2, 2) + at(p, 2, 3)));
}

float projectionFarPlane(const Matrix4& p) {
    return std::max(1e-4f, (at(p, 3, 2) - at(p, 3, 3)) / (at(p, 2, 2) - at(p, 2, 3)));
}

// The vertical angle in radians: a (1, 1) of 1 with (2, 3) = -1 gives 2 atan(1), or 90 degrees. An
// orthographic matrix has 0 at (2, 3) and gets the lower bound.
float projectionFieldOfView(const Matrix4& p) {
    return std::max(0.01f, 2.0f * std::atan(-at(p, 2, 3) / at(p, 1, 1)));
}

float randomFloat(uint32_t& state) {
    // A linear congruential step that relies on unsigned wrap-around at 2^32. The same starting
    // state repeats the same sequence.
    state = state * 1664525u + 1013904223u;
    // A float holds 24 bits exactly, so the conversion never rounds up and the result stays below
    // 1. Starting from state 0, the first result is 7271263 / 2^24, about 0.433.
    return static_cast<float>(state & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

// Uses x and y only and returns the weights of v1 and v2; v0 has the rest, 1 minus both. For (0,
// 0), (4, 0), (0, 2) and the point (1, 1) the denominator is 8 and the weights are 0.25 and 0.5. A
// triangle without area makes the denominator 0, so the results are not finite.
Barycentric barycentricCoordinates(const Float4& p, const Float4& v0, const Float4& v1, const Float4& v2) {
    const float e1x = v1.x - v0.x, e1y = v1.y - v0.y;
    const float e2x = v2.x - v0.x, e2y = v2.y - v0.y;
    const float px = p.x - v0.x, py = p.y - v0.y;
    const float denominator = e1x * e2y - e2x * e1y;
    return {(px * e2y - e2x * py) / denominator, (e1x * py - px * e1y) / denominator};
}

Float4 combineVectors(float a, const Float4& va, float b, const Float4& vb) {
    return {a * va.x + b * vb.x, a * va.y + b * vb.y, a * va.z + b * vb.z, a * va.w + b * vb.w};
}

// The length is measured over x, y and z, but w is scaled along with them. The vector must not be
// zero.
Float4 scaleVectorTo(const Float4& v, float length) {
    const float factor = length / length3(v);
    return {v.x * factor, v.y * factor, v.z * factor, v.w * factor};
}

bool decomposeMatrix(const Matrix4& m, DecomposedMatrix& parts) {
    if (approxEqual(at(m, 3, 3), 0.0f)) return false;
    Matrix4 n;
    // Homogeneous matrices are equal up to a factor, so (3, 3) is brought to 1. The factor is not
    // stored, and composeMatrix returns this normalised matrix.
    for (int i = 0; i < 16; ++i) n.m[i] = m.m[i] / at(m, 3, 3);
    Matrix4 p = n;
    at(p, 0, 3) = 0.0f;
    at(p, 1, 3) = 0.0f;
    at(p, 2, 3) = 0.0f;
    at(p, 3, 3) = 1.0f;
    // Stops before any part is written. It also ensures the inverse below is a real one, since
    // inverseMatrix tests the same determinant against the same epsilon.
    if (approxEqual(determinant(p), 0.0f)) return false;

    if (!approxEqual(at(n, 0, 3), 0.0f) || !approxEqual(at(n, 1, 3), 0.0f) ||
        !approxEqual(at(n, 2, 3), 0.0f)) {
        const Float4 h{at(n, 0, 3), at(n, 1, 3), at(n, 2, 3), at(n, 3, 3)};
        // n equals p times a matrix that is the identity except for its last column, so that
        // column is the inverse of p times n's last column.
        const Matrix4 q = inverseMatrix(p);
        for (int r = 0; r < 4; ++r) {
            lane(parts.perspective, r) =
                at(q, r, 0) * h.x + at(q, r, 1) * h.y + at(q, r, 2) * h.z + at(q, r, 3) * h.w;
        }
    } else {
        parts.perspective = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    parts.translation = {at(n, 3, 0), at(n, 3, 1), at(n, 3, 2), 0.0f};

    // Gram-Schmidt on the three axis rows: each row loses its part along the earlier ones, which
    // becomes skew, and its remaining length becomes scale. The order matters, as each projection
    // needs the earlier rows already at unit length.
    Float4 rows[3];
    for (int i = 0; i < 3; ++i) rows[i] = {at(n, i, 0), at(n, i, 1), at(n, i, 2), 0.0f};
    Float4& scale = parts.scale;
    Float4& skew = parts.skew;
    scale = {};
    skew = {};
    scale.x = length3(rows[0]);
    rows[0] = scaleVectorTo(rows[0], 1.0f);
    skew.z = dot3(rows[0], rows[1]);
    rows[1] = combineVectors(1.0f, rows[1], -skew.z, rows[0]);
    scale.y = length3(rows[1]);
    rows[1] = scaleVectorTo(rows[1], 1.0f);
    // Skew is stored relative to the row's scale because composeMatrix scales before it shears.
    // Rows (2, 0, 0) and (3, 4, 0) give scale 2 and 4 and skew.z = 3 / 4; composing returns 4 ×
    // (0.75, 1, 0) = (3, 4, 0).
    skew.z /= scale.y;
    skew.y = dot3(rows[0], rows[2]);
    rows[2] = combineVectors(1.0f, rows[2], -skew.y, rows[0]);
    skew.x = dot3(rows[1], rows[2]);
    rows[2] = combineVectors(1.0f, rows[2], -skew.x, rows[1]);
    scale.z = length3(rows[2]);
    rows[2] = scaleVectorTo(rows[2], 1.0f);
    skew.y /= scale.z;
    skew.x /= scale.z;

    // A negative triple product means the axes are mirrored, which no quaternion can express.
    // Negating all three rows makes them right-handed, and negating the scale as well leaves each
    // product of the two, and the skew ratios, unchanged.
    parts.negative = dot3(rows[0], cross3(rows[1], rows[2])) < 0.0f ? 1 : 0;
    if (parts.negative) {
        scale = negate(scale);
        for (Float4& row : rows) row = negate(row);
    }
    parts.rotation = quaternionFromRows(rows);
    return true;
}

// Applies scale, shear, rotation, translation and perspective in that order, matching how
// decomposeMatrix took them apart. `negative` is not read, since its sign is already in the scale.
Matrix4 composeMatrix(const DecomposedMatrix& parts) {
    Matrix4 result = matrixScale(parts.scale);
    auto shear = [&](float value, int r, int c) {
        if (value == 0.0f) return;
        Matrix4 k = identityMatrix();
        at(k, r, c) = value;
        result = multiplyMatrix(result, k);
    };
    // The (1, 0) shear goes first: after the (2, 1) shear it would also leak into row 2 through
    // row 1.
    shear(parts.skew.z, 1, 0);
    shear(parts.skew.y, 2, 0);
    shear(parts.skew.x, 2, 1);
    result = multiplyMatrix(result, rotationFromQuaternion(parts.rotation));
    result = multiplyMatrix(result, matrixTranslation(parts.translation));
    Matrix4 perspective = identityMatrix();
    for (int r = 0; r < 4; ++r) at(perspective, r, 3) = lane(parts.perspective, r);
    return multiplyMatrix(result, perspective);
}

DecomposedMatrix interpolateDecomposedMatrix(const DecomposedMatrix& previous,
                                             const DecomposedMatrix& current, float t,
                                             const InterpolationParts& parts) {
    // Parts that are switched off keep the current value.
    DecomposedMatrix result = current;
    result.negative = 0;
    // Interpolation needs both inputs to have been decomposed successfully; their `valid` flags
    // are not looked at here, and the result is always marked valid.
    if (parts.translation) result.translation = lerp4(previous.translation, current.translation, t);
    if (parts.rotation) {
        const Quaternion target =
            dot4(previous.rotation, current.rotation) > 0.0f ? current.rotation : negate(current.rotation);
        // slerpWeighted takes the weight of its first quaternion, hence 1 - t.
        Quaternion q = parts.spherical ? slerpWeighted(previous.rotation, target, 1.0f - t)
                                       : lerp4(previous.rotation, target, t);
        // Either blend lies on the straight line between the two quaternions, inside the unit
        // sphere, so it is brought back to unit length. After the flip above, unit inputs cannot
        // cancel out.
        const float length = std::sqrt(dot4(q, q));
        result.rotation = {q.x / length, q.y / length, q.z / length, q.w / length};
    }
    // If just one of the two matrices is mirrored, their scales differ in sign and the blend
    // passes through zero.
    if (parts.scale) result.scale = lerp4(previous.scale, current.scale, t);
    if (parts.skew) result.skew = lerp4(previous.skew, current.skew, t);
    if (parts.perspective) result.perspective = lerp4(previous.perspective, current.perspective, t);
    result.valid = 1;
    return result;
}

float sineApprox(float x) {
    const float turns = x * 0.15915494f;
    const float k = std::trunc(turns);
    const float f = turns - k;
    // Subtracts whole turns, and one more when the remainder exceeds half a turn, which leaves y
    // within about ±π. For x = 4, k = 0 and the second term is 1, so y = 4 - 6.2832 = -2.2832.
    float y = x - (k + std::trunc(f * 1.9999999f)) * 6.2831855f;
    if (y < -1.5707964f) {
        // Folds y into ±π/2, where the polynomial is accurate, using sin(π - y) = sin(y). The
        // -2.2832 above becomes -0.8584, whose sine, -0.757, is also that of 4.
        y = -3.1415927f - y;
    } else if (y > 1.5707964f) {
        y = 3.1415927f - y;
    }
    const float y2 = y * y;
    return y * (1.0f + y2 * (-0.16665578f + y2 * (0.0083109383f + y2 * -1.8447748e-4f)));
}

Quaternion slerpWeighted(const Quaternion& q0, const Quaternion& q1, float s) {
    // Rounding can push the dot product of unit quaternions just past 1, where acosApprox returns
    // NaN, hence the clamp.
    const float theta = acosApprox(std::clamp(dot4(q0, q1), -1.0f, 1.0f));
    const float sinTheta = sineApprox(theta);
    // `w` is the share of q1: s = 1 gives q0 and s = 0 gives q1. Equal quaternions have a zero
    // sine, so they use the linear weight instead of dividing by it.
    const float w = sinTheta == 0.0f ? 1.0f - s : sineApprox((1.0f - s) * theta) / sinTheta;
    return lerp4(q0, q1, w);
}

float acosApprox(float x) {
    const float u = std::fabs(x);
    // Outside the domain the answer is a quiet NaN, given here as its bit pattern.
    if (u > 1.0f) return std::bit_cast<float>(0x7FFFFFFFu);
    const float r =
        std::sqrt(1.0f - u) *
        (1.5707964f +
         u * (-0.21453293f +
              u * (0.087973088f + u * (-0.045130268f + u * (0.019467467f + u * -0.0043601324f)))));
    // The polynomial covers 0 to 1; negative inputs use acos(-u) = π - acos(u). For x = -0.5, r is
    // about 1.0472 and the result 2.0944.
    return x < 0.0f ? 3.1415927f - r : r;
}

} // namespace Lumara
