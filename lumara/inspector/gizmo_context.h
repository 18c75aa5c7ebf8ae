// The inspector's immediate-mode 3D layer: shapes and a translation gizmo placed in world space each
// frame and collected for the inspector to draw over the game. The inspector feeds it the view and the
// cursor ray every frame; the editors place shapes and move points with the gizmo.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Lumara {

struct GizmoVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline GizmoVec3 operator+(GizmoVec3 a, GizmoVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline GizmoVec3 operator-(GizmoVec3 a, GizmoVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline GizmoVec3 operator*(GizmoVec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(GizmoVec3 a, GizmoVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float length(GizmoVec3 a) { return std::sqrt(dot(a, a)); }
inline GizmoVec3 normalised(GizmoVec3 a) {
    const float l = length(a);
    return l > 0.0f ? a * (1.0f / l) : GizmoVec3{};
}

struct GizmoColor {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

class GizmoContext {
public:
    struct AppData {
        GizmoVec3 viewOrigin;
        GizmoVec3 viewDirection{0.0f, 0.0f, -1.0f};
        GizmoVec3 cursorRayOrigin;
        GizmoVec3 cursorRayDirection{0.0f, 0.0f, -1.0f};
        float viewportHeight = 720.0f;
        float projectionScaleY = 1.0f; // tan(vertical field of view / 2) x 2
        bool mouseDown = false;
    };

    enum class ShapeKind { Line, FilledSphere, WireSphere, Circle };

    struct Shape {
        ShapeKind kind;
        GizmoVec3 a;      // centre, or a line's start
        GizmoVec3 b;      // a line's end, or a circle's normal
        float size;       // radius, or a line's thickness in pixels
        int detail;       // -1: chosen from the size on screen
        GizmoColor color;
        bool depthSorted; // drawn back to front among the sorted shapes
    };

    // Starts a frame: forgets the last frame's shapes and takes this frame's view and cursor.
    void newFrame(const AppData& appData);
    const AppData& appData() const { return data; }

    void pushDepthSorting(bool sorted);
    void popDepthSorting();
    void setColor(GizmoColor color) { currentColor = color; }
    void setAlpha(float alpha) { currentAlpha = alpha; }

    // The world size at `position` of `pixels` on screen.
    float pixelsToWorldSize(GizmoVec3 position, float pixels) const;
    // Whether the cursor ray hits the sphere.
    bool cursorHitsSphere(GizmoVec3 centre, float radius) const;

    void drawLine(GizmoVec3 from, GizmoVec3 to, float thicknessPixels, GizmoColor color);
    void drawSphereFilled(GizmoVec3 centre, float radius, int detail = -1);
    void drawSphere(GizmoVec3 centre, float radius, int detail = -1); // three great circles
    void drawCircle(GizmoVec3 centre, GizmoVec3 normal, float radius, int detail = -1);

    // A translation gizmo moving `position` along the world axes: an axis handle grabbed with the
    // mouse button follows the cursor ray until the button is released. Returns whether it moved.
    bool gizmoTranslation(const std::string& id, float position[3]);

    const std::vector<Shape>& shapes() const { return frameShapes; }
    // The ids of the gizmos placed this frame, in order.
    const std::vector<std::string>& gizmos() const { return frameGizmos; }

private:
    GizmoColor shapeColor() const;
    void addShape(ShapeKind kind, GizmoVec3 a, GizmoVec3 b, float size, int detail, GizmoColor color);

    AppData data;
    GizmoColor currentColor;
    float currentAlpha = 1.0f;
    std::vector<bool> sortingStack;
    std::vector<Shape> frameShapes;
    std::vector<std::string> frameGizmos;
    std::string activeGizmo; // empty: none held
    int activeAxis = -1;
    float grabOffset = 0.0f; // along the held axis, from the position to the grabbed point
};

} // namespace Lumara
