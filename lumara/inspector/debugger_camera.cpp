/*
 * Flies the inspector's camera and keeps its view matrix and the inverse in step. Cursor movement
 * becomes a translation, which edits the view, or a rotation, which edits the inverse; each then
 * recomputes the other matrix. Placing the camera by eye and target also starts from the inverse,
 * while taking over a game transform starts from the view. The near and far planes set how fast
 * dragging moves the camera.
 */
#include "lumara/inspector/debugger_camera.h"

#include "lumara/frame/matrix_math.h"

#include <cmath>

namespace Lumara {

namespace {

// Rows are stored one after another, so row 3, column 0, the x translation, is m[12].
float& element(Matrix4& m, int row, int column) {
    return m.m[row * 4 + column];
}

Matrix3 multiply3x3(const Matrix3& a, const Matrix3& b) {
    Matrix3 result;
    for (int i = 0; i < 3; ++i) {
        const float ai[3] = {a.row[i].x, a.row[i].y, a.row[i].z};
        Float4 sum{0, 0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            sum.x += ai[k] * b.row[k].x;
            sum.y += ai[k] * b.row[k].y;
            sum.z += ai[k] * b.row[k].z;
        }
        result.row[i] = sum;
    }
    return result;
}

Float4 normalize3(const Float4& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back as zero, since dividing by its length would give NaN.
    if (length == 0.0f) return {0, 0, 0, 0};
    return {v.x / length, v.y / length, v.z / length, 0.0f};
}

Float4 cross3(const Float4& a, const Float4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

} // namespace

void DebuggerCamera::clearCursor(Cursor& stored) {
    stored = Cursor{};
}

void DebuggerCamera::updateFromCursor(Cursor& stored, DebuggerCamera& camera, const Cursor& current,
                                      const Cursor& windowSize, const Controls& controls) {
    // Dragging across the full window moves a fifth of the depth range: with planes 1 and 1000
    // that is 199.8 units, and a quarter of the width gives 49.95.
    const float speed = (camera.farPlane - camera.nearPlane) / 5.0f;
    if (controls.middleButton && camera.enabled && !controls.imguiWantsMouse) {
        // Both sides become float before dividing, as integer division would drop the fraction.
        // The window size must not be zero.
        const float dx = static_cast<float>(current.x - stored.x) / static_cast<float>(windowSize.x);
        const float dy = static_cast<float>(current.y - stored.y) / static_cast<float>(windowSize.y);
        // Ctrl is tested first, so it wins when Alt is held too.
        if (controls.leftCtrl) {
            translate(camera, {0.0f, 0.0f, speed * (dx + dy), 0.0f});
        } else if (controls.leftAlt) {
            rotate(camera, 5.0f * dx, 5.0f * dy);
        } else {
            translate(camera, {speed * dx, -speed * dy, 0.0f, 0.0f});
        }
    }
    // Stored even when nothing is dragged, so the next drag starts from the latest position and
    // does not jump.
    stored = current;
}

void DebuggerCamera::translate(DebuggerCamera& camera, const Float4& offset) {
    // With row vectors the right-hand factor applies last, so the offset runs along the camera's
    // axes, not the world's.
    camera.viewMatrix = multiplyMatrix(camera.viewMatrix, matrixTranslation(offset));
    camera.invViewMatrix = inverseMatrix(camera.viewMatrix);
}

void DebuggerCamera::rotate(DebuggerCamera& camera, float yaw, float pitch) {
    // Pitch stands on the left and acts in camera space before the orientation; yaw stands on the
    // right and acts in world space after it. Swapping them would change both axes.
    const Matrix3 orientation = multiply3x3(
        multiply3x3(matrixRotationX(pitch), matrixUpper3x3(camera.invViewMatrix)), matrixRotationY(yaw));
    // Only the upper 3×3 is replaced, so the eye position in the fourth row stays put.
    for (int i = 0; i < 3; ++i) {
        element(camera.invViewMatrix, i, 0) = orientation.row[i].x;
        element(camera.invViewMatrix, i, 1) = orientation.row[i].y;
        element(camera.invViewMatrix, i, 2) = orientation.row[i].z;
    }
    camera.viewMatrix = inverseMatrix(camera.invViewMatrix);
}

void DebuggerCamera::lookAt(DebuggerCamera& camera, const Float4& eye, const Float4& target) {
    // The camera looks along its negative z axis. Eye (0, 0, 5) and target (0, 0, 0) give backward
    // (0, 0, 1), right (1, 0, 0) and up (0, 1, 0).
    const Float4 backward = normalize3({eye.x - target.x, eye.y - target.y, eye.z - target.z, 0.0f});
    const Float4 right = normalize3(cross3({0.0f, 1.0f, 0.0f, 0.0f}, backward));
    const Float4 up = normalize3(cross3(backward, right));
    camera.invViewMatrix = Matrix4{{right.x, right.y, right.z, 0.0f, up.x, up.y, up.z, 0.0f, backward.x,
                                    backward.y, backward.z, 0.0f, eye.x, eye.y, eye.z, 1.0f}};
    camera.viewMatrix = inverseMatrix(camera.invViewMatrix);
}

void DebuggerCamera::setFromTransforms(DebuggerCamera& camera, const Matrix4& view,
                                       const Matrix4& projection) {
    camera.enabled = true;
    camera.groupIndex = 0;
    camera.viewMatrix = view;
    camera.invViewMatrix = inverseMatrix(view);
    camera.projMatrix = projection;
    // These planes also feed the speed in updateFromCursor, so dragging adapts to the depth range
    // of the projection taken over.
    camera.nearPlane = projectionNearPlane(projection);
    camera.farPlane = projectionFarPlane(projection);
    camera.fovRadians = projectionFieldOfView(projection);
}

} // namespace Lumara
