// The free camera's maths against glm, an independent implementation. Our matrices are row-vector
// and row-major; read column-major by glm, the same sixteen floats are the column-vector matrix glm
// works with, so the comparisons need no transposes.
#include "lumara/inspector/debugger_camera.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

namespace debugger_camera_test {

using Lumara::DebuggerCamera;
using Lumara::Float4;
using Lumara::Matrix4;

glm::mat4 asGlm(const Matrix4& m) {
    // make_mat4 copies the sixteen floats in storage order, so the result is a snapshot that later
    // changes to the camera do not touch.
    return glm::make_mat4(m.m);
}

// Compares element by element in storage order, so a failure names the index into m. A tolerance
// of 0 demands equal values, which suits matrices that are copied or set rather than computed.
void expectNear(const Matrix4& ours, const glm::mat4& theirs, float tolerance = 1e-4f) {
    const float* expected = glm::value_ptr(theirs);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(ours.m[i], expected[i], tolerance) << "element " << i;
}

// A camera placed somewhere off the axes, looking down at the origin.
DebuggerCamera placedCamera() {
    DebuggerCamera camera;
    // The w components are 0 and play no part in the expected views. The eye lies off every axis,
    // so a swapped axis or a wrong sign shows up in the results.
    DebuggerCamera::lookAt(camera, {3.0f, 4.0f, 5.0f, 0.0f}, {0.5f, -1.0f, 0.0f, 0.0f});
    return camera;
}

TEST(DebuggerCameraTest, DefaultsAreIdentityViewsAndZeroProjection) {
    const DebuggerCamera camera;
    EXPECT_FALSE(camera.enabled);
    EXPECT_EQ(camera.groupIndex, 0u);
    expectNear(camera.viewMatrix, glm::mat4(1.0f), 0.0f);
    expectNear(camera.invViewMatrix, glm::mat4(1.0f), 0.0f);
    expectNear(camera.projMatrix, glm::mat4(0.0f), 0.0f);
    EXPECT_EQ(camera.nearPlane, 1.0f);
    EXPECT_EQ(camera.farPlane, 1000.0f);
    EXPECT_EQ(camera.fovRadians, 0.75f);
}

TEST(DebuggerCameraTest, LookAtMatchesGlmAndKeepsTheInverse) {
    const struct {
        glm::vec3 eye;
        glm::vec3 target;
    } cases[] = {{{3, 4, 5}, {0.5f, -1, 0}}, {{0, 0, 10}, {0, 0, 0}}, {{-7, 2, -3}, {1, 1, 1}}};
    // The second case looks straight down -Z, where the view is a pure translation. The third has
    // the eye at negative x and z. No case looks along the Y axis, where the fixed up vector (0,
    // 1, 0) would leave the orientation undefined.
    for (const auto& c : cases) {
        DebuggerCamera camera;
        DebuggerCamera::lookAt(camera, {c.eye.x, c.eye.y, c.eye.z, 0},
                               {c.target.x, c.target.y, c.target.z, 0});
        expectNear(camera.viewMatrix, glm::lookAt(c.eye, c.target, glm::vec3(0, 1, 0)));
        // The inverse is stored beside the view, so each operation has to update both. Checking it
        // against glm's own inverse catches one that changes only the view.
        expectNear(camera.invViewMatrix, glm::inverse(glm::lookAt(c.eye, c.target, glm::vec3(0, 1, 0))));
    }
}

TEST(DebuggerCameraTest, TranslateAppliesTheOffsetAfterTheView) {
    DebuggerCamera camera = placedCamera();
    // Taken before the call, because translate changes the camera in place.
    const glm::mat4 before = asGlm(camera.viewMatrix);
    DebuggerCamera::translate(camera, {1.5f, -2.0f, 0.25f, 0.0f});
    // Over column vectors the later transform stands on the left, so the offset is applied along
    // the camera's own axes, not the world's. An x of 1.5 shifts the scene 1.5 to the right in
    // view space.
    const glm::mat4 expected = glm::translate(glm::mat4(1.0f), glm::vec3(1.5f, -2.0f, 0.25f)) * before;
    expectNear(camera.viewMatrix, expected);
    expectNear(camera.invViewMatrix, glm::inverse(expected));
}

TEST(DebuggerCameraTest, RotatePitchesAboutTheCameraAndYawsAboutTheWorldKeepingThePosition) {
    const struct {
        float yaw;
        float pitch;
    } cases[] = {{0.3f, 0.0f}, {0.0f, -0.4f}, {1.2f, 0.7f}};
    for (const auto& c : cases) {
        DebuggerCamera camera = placedCamera();
        // The inverse view maps camera space to the world: its upper 3x3 is the camera's
        // orientation and its fourth column the camera's position.
        const glm::mat4 world = asGlm(camera.invViewMatrix);
        DebuggerCamera::rotate(camera, c.yaw, c.pitch);
        // Our O' = Rx(pitch) · O · Ry(yaw) over row vectors is Ry · O · Rx over column vectors; the
        // renderer's rotation matrices turn the other way round from glm's.
        const glm::mat3 orientation = glm::mat3(glm::rotate(glm::mat4(1.0f), -c.yaw, glm::vec3(0, 1, 0))) *
                                      glm::mat3(world) *
                                      glm::mat3(glm::rotate(glm::mat4(1.0f), -c.pitch, glm::vec3(1, 0, 0)));
        // Building a mat4 from a mat3 leaves the fourth column at (0, 0, 0, 1), so the position
        // has to be put back. Without that the expected camera would sit at the origin.
        glm::mat4 expected(orientation);
        expected[3] = world[3];
        expectNear(camera.invViewMatrix, expected);
        expectNear(camera.viewMatrix, glm::inverse(expected));
    }
}

TEST(DebuggerCameraTest, ProjectionGivesPlanesAndFieldOfView) {
    DebuggerCamera camera;
    const glm::mat4 view = glm::lookAt(glm::vec3(1, 2, 3), glm::vec3(0), glm::vec3(0, 1, 0));
    const glm::mat4 projection = glm::perspective(0.9f, 4.0f / 3.0f, 2.0f, 500.0f);
    Matrix4 ourView;
    Matrix4 ourProjection;
    std::copy_n(glm::value_ptr(view), 16, ourView.m);
    std::copy_n(glm::value_ptr(projection), 16, ourProjection.m);
    DebuggerCamera::setFromTransforms(camera, ourView, ourProjection);
    EXPECT_TRUE(camera.enabled);
    expectNear(camera.invViewMatrix, glm::inverse(view));
    // The projection is stored as given, so it must match exactly, while the planes and the field
    // of view below are worked out from it.
    expectNear(camera.projMatrix, projection, 0.0f);
    EXPECT_NEAR(camera.nearPlane, 2.0f, 1e-3f);
    // The far plane depends on the small gap between element 10 and -1, here -502/498 + 1, or
    // about -0.008. Rounding weighs heavily in so small a difference, hence the wide tolerance.
    EXPECT_NEAR(camera.farPlane, 500.0f, 0.5f);
    EXPECT_NEAR(camera.fovRadians, 0.9f, 1e-4f);
}

TEST(DebuggerCameraTest, CursorDragPansDolliesAndTurnsOnlyWhileAllowed) {
    // For the window, x and y hold its width and height. The cursor's movement is divided by them,
    // so a drag counts as a fraction of the window.
    const DebuggerCamera::Cursor window{800, 600, 0, 0};
    const DebuggerCamera::Cursor from{100, 100, 7, 9};
    const DebuggerCamera::Cursor to{180, 70, 1, 2}; // dx = 0.1, dy = -0.05
    // One fifth of the distance between the default planes, 199.8 units for a drag across the
    // whole window. It holds only while placedCamera leaves the planes at their defaults.
    const float speed = (1000.0f - 1.0f) / 5.0f;
    struct Case {
        DebuggerCamera::Controls controls;
        bool enabled;
        glm::mat4 (*expected)(const glm::mat4& view, float speed);
    };
    // The first control must be set for anything to move, and the last one blocks the movement
    // even then. With the first set, the second turns a pan into a dolly and the third turns it
    // into a rotation. The last three rows expect an unchanged view: no control, a blocked drag,
    // and a disabled camera.
    const Case cases[] = {
        {{true, false, false, false},
         true,
         [](const glm::mat4& v, float s) {
             // A pan of 19.98 units in x and 9.99 in y. The y term is positive because dy is -0.05
             // and window y grows downwards while view y grows upwards.
             return glm::translate(glm::mat4(1), glm::vec3(s * 0.1f, s * 0.05f, 0)) * v;
         }},
        {{true, true, false, false},
         true,
         [](const glm::mat4& v, float s) {
             // A dolly uses only dy: -(-0.05) * 199.8 gives 9.99 along view z, and the sideways
             // part of the drag is dropped.
             return glm::translate(glm::mat4(1), glm::vec3(0, 0, s * 0.05f)) * v;
         }},
        {{true, false, true, false},
         true,
         [](const glm::mat4& v, float) {
             const glm::mat4 world = glm::inverse(v);
             // A turn takes five radians per window: yaw = 5 * 0.1 = 0.5 and pitch = 5 * -0.05 =
             // -0.25. Both appear negated here, as in the rotation test above.
             glm::mat4 turned(glm::mat3(glm::rotate(glm::mat4(1), -0.5f, glm::vec3(0, 1, 0))) *
                              glm::mat3(world) *
                              glm::mat3(glm::rotate(glm::mat4(1), 0.25f, glm::vec3(1, 0, 0))));
             turned[3] = world[3];
             return glm::inverse(turned);
         }},
        {{false, false, false, false}, true, [](const glm::mat4& v, float) { return v; }},
        {{true, false, false, true}, true, [](const glm::mat4& v, float) { return v; }},
        {{true, false, false, false}, false, [](const glm::mat4& v, float) { return v; }},
    };
    for (const Case& c : cases) {
        DebuggerCamera camera = placedCamera();
        camera.enabled = c.enabled;
        const glm::mat4 before = asGlm(camera.viewMatrix);
        DebuggerCamera::Cursor stored = from;
        DebuggerCamera::updateFromCursor(stored, camera, to, window, c.controls);
        expectNear(camera.viewMatrix, c.expected(before, speed), 2e-3f);
        // The stored cursor follows the new one in every case, including the blocked and disabled
        // ones. Otherwise the first allowed drag would jump by all the movement made in the
        // meantime.
        EXPECT_EQ(stored.x, to.x);
        EXPECT_EQ(stored.y, to.y);
        EXPECT_EQ(stored.z, to.z);
        EXPECT_EQ(stored.w, to.w);
    }
    DebuggerCamera::Cursor stored = from;
    DebuggerCamera::clearCursor(stored);
    EXPECT_EQ(stored.x + stored.y + stored.z + stored.w, 0);
}

} // namespace debugger_camera_test
