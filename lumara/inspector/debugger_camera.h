// The debugger's free camera: a view and projection that replace the game's for perspective
// projections while it is enabled, flown with the middle mouse button. Matrices are row-vector 4×4
// (translation in the fourth row), as the renderer's matrix helpers use them.
#pragma once

#include "lumara/frame/draw_data_records.h"
#include "lumara/frame/matrix4.h"

#include <cstdint>

namespace Lumara {

struct DebuggerCamera {
    // A cursor position or window size: x and y count, the other two are carried along unread.
    struct Cursor {
        int32_t x = 0;
        int32_t y = 0;
        int32_t z = 0;
        int32_t w = 0;
    };

    // What the mouse and keyboard hold in the inspector frame that flies the camera.
    struct Controls {
        bool middleButton = false;
        bool leftCtrl = false;
        bool leftAlt = false;
        bool imguiWantsMouse = false; // the cursor is over an inspector window
    };

    bool enabled = false;
    uint32_t groupIndex = 0; // the transform-group entry the renderer applies the camera at; stays 0
    Matrix4 viewMatrix = Matrix4::identity();
    Matrix4 invViewMatrix = Matrix4::identity(); // always the inverse of viewMatrix
    Matrix4 projMatrix;                          // all zero until taken over from the game
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    float fovRadians = 0.75f;

    static void clearCursor(Cursor& stored);
    // Middle drag pans; with Left Ctrl it dollies, with Left Alt it turns. The stored cursor always
    // becomes the current one.
    static void updateFromCursor(Cursor& stored, DebuggerCamera& camera, const Cursor& current,
                                 const Cursor& windowSize, const Controls& controls);
    static void translate(DebuggerCamera& camera, const Float4& offset);
    // Pitch about the camera's own right axis, yaw about the world's up axis; radians.
    static void rotate(DebuggerCamera& camera, float yaw, float pitch);
    static void lookAt(DebuggerCamera& camera, const Float4& eye, const Float4& target);
    // The view and projection of one of the game's transforms, with the planes and field of view
    // read back from the projection.
    static void setFromTransforms(DebuggerCamera& camera, const Matrix4& view, const Matrix4& projection);
};

} // namespace Lumara
