/*
 * Collects world-space shapes for one frame and lets the cursor drag a point along the world axes.
 * newFrame has to come first in a frame: it takes the view and cursor ray that the hit tests and
 * size conversions read, and empties the lists that the draw calls fill. Each shape is stored with
 * the alpha and sorting flag in force at that moment. The held gizmo, its axis and the grab offset
 * outlive the frame, which is what makes a drag continue.
 */
#include "lumara/inspector/gizmo_context.h"

#include <cmath>

namespace Lumara {

namespace {

// Parameters along the ray (t) and the axis line (s) of their closest points.
void closestPoints(GizmoVec3 rayOrigin, GizmoVec3 rayDirection, GizmoVec3 axisOrigin, GizmoVec3 axis, float& t,
                   float& s) {
    // For a ray from (2,0,5) along (0,0,-1) and the x axis through the origin, b = 0, d = -5 and e
    // = 2, so t = 5 and s = 2: both points are (2,0,0).
    const GizmoVec3 w = rayOrigin - axisOrigin;
    const float b = dot(rayDirection, axis);
    const float d = dot(rayDirection, w);
    const float e = dot(axis, w);
    const float denominator = 1.0f - b * b; // both directions have unit length
    // Nearly parallel lines would divide by almost zero. The ray's origin is used instead,
    // projected onto the axis.
    if (std::fabs(denominator) < 1e-6f) {
        t = 0.0f;
        s = e;
        return;
    }
    t = (b * e - d) / denominator;
    s = (e - b * d) / denominator;
}

// The index of an axis is also the index of its coordinate in position[3].
constexpr GizmoVec3 worldAxes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
constexpr float handleLengthPixels = 64.0f;
constexpr float handleGrabPixels = 6.0f;

} // namespace

void GizmoContext::newFrame(const AppData& appData) {
    data = appData;
    // closestPoints and cursorHitsSphere leave out the division by the length, so they need a unit
    // direction.
    data.cursorRayDirection = normalised(data.cursorRayDirection);
    frameShapes.clear();
    frameGizmos.clear();
    // A push without its pop ends with the frame. The alpha is reset too, while the colour set
    // last stays.
    sortingStack.clear();
    currentAlpha = 1.0f;
    // The only place where a gizmo is let go. The axis and offset keep old values, which are read
    // only while an id is held.
    if (!data.mouseDown) activeGizmo.clear();
}

void GizmoContext::pushDepthSorting(bool sorted) { sortingStack.push_back(sorted); }

void GizmoContext::popDepthSorting() {
    if (!sortingStack.empty()) sortingStack.pop_back();
}

float GizmoContext::pixelsToWorldSize(GizmoVec3 position, float pixels) const {
    const float distance = length(position - data.viewOrigin);
    return data.projectionScaleY * distance * (pixels / data.viewportHeight);
}

// Compares the ray's squared distance from the centre with the squared radius; the early return
// also keeps the square root's argument from going negative. The far crossing decides, so a ray
// that starts inside the sphere hits it.
bool GizmoContext::cursorHitsSphere(GizmoVec3 centre, float radius) const {
    const GizmoVec3 toCentre = centre - data.cursorRayOrigin;
    const float along = dot(toCentre, data.cursorRayDirection);
    const float missSquared = dot(toCentre, toCentre) - along * along;
    if (missSquared > radius * radius) return false;
    // The nearer hit must lie in front of the ray's origin.
    return along + std::sqrt(radius * radius - missSquared) >= 0.0f;
}

GizmoColor GizmoContext::shapeColor() const {
    GizmoColor color = currentColor;
    color.a *= currentAlpha;
    return color;
}

void GizmoContext::addShape(ShapeKind kind, GizmoVec3 a, GizmoVec3 b, float size, int detail, GizmoColor color) {
    frameShapes.push_back({kind, a, b, size, detail, color, !sortingStack.empty() && sortingStack.back()});
}

void GizmoContext::drawLine(GizmoVec3 from, GizmoVec3 to, float thicknessPixels, GizmoColor color) {
    color.a *= currentAlpha;
    addShape(ShapeKind::Line, from, to, thicknessPixels, -1, color);
}

void GizmoContext::drawSphereFilled(GizmoVec3 centre, float radius, int detail) {
    addShape(ShapeKind::FilledSphere, centre, {}, radius, detail, shapeColor());
}

void GizmoContext::drawSphere(GizmoVec3 centre, float radius, int detail) {
    addShape(ShapeKind::WireSphere, centre, {}, radius, detail, shapeColor());
}

void GizmoContext::drawCircle(GizmoVec3 centre, GizmoVec3 normal, float radius, int detail) {
    addShape(ShapeKind::Circle, centre, normal, radius, detail, shapeColor());
}

// Finds the handle under the cursor, then either continues a drag or starts one. The frame of the
// grab only records the offset. The id must not be empty, as that means none held.
bool GizmoContext::gizmoTranslation(const std::string& id, float position[3]) {
    frameGizmos.push_back(id);
    const GizmoVec3 origin{position[0], position[1], position[2]};
    const float handleLength = pixelsToWorldSize(origin, handleLengthPixels);
    const float grab = pixelsToWorldSize(origin, handleGrabPixels);

    int hoveredAxis = -1;
    float hoveredOffset = 0.0f;
    // Starting at the grab distance makes one test serve as both limit and comparison. On a tie
    // the later axis wins.
    float nearest = grab;
    for (int axis = 0; axis < 3; ++axis) {
        float t = 0.0f;
        float s = 0.0f;
        closestPoints(data.cursorRayOrigin, data.cursorRayDirection, origin, worldAxes[axis], t, s);
        if (t < 0.0f || s < 0.0f || s > handleLength) continue;
        const GizmoVec3 onRay = data.cursorRayOrigin + data.cursorRayDirection * t;
        const float miss = length(onRay - (origin + worldAxes[axis] * s));
        if (miss <= nearest) {
            nearest = miss;
            hoveredAxis = axis;
            hoveredOffset = s;
        }
    }

    bool moved = false;
    if (activeGizmo == id && data.mouseDown) {
        float t = 0.0f;
        float s = 0.0f;
        closestPoints(data.cursorRayOrigin, data.cursorRayDirection, origin, worldAxes[activeAxis], t, s);
        // Grabbed at 0.4 with the cursor now at 0.7, the position moves by 0.3; measured from
        // there, a resting cursor is at 0.4 again and the shift is back to about zero.
        const float shift = s - grabOffset;
        if (shift != 0.0f) {
            position[activeAxis] += shift;
            moved = true;
        }
    } else if (activeGizmo.empty() && data.mouseDown && hoveredAxis >= 0) {
        activeGizmo = id;
        activeAxis = hoveredAxis;
        grabOffset = hoveredOffset;
    }

    // Read again after the move, so the handles are drawn where the point is now.
    const GizmoVec3 movedOrigin{position[0], position[1], position[2]};
    for (int axis = 0; axis < 3; ++axis) {
        const bool lit = (activeGizmo == id && activeAxis == axis) || (activeGizmo.empty() && hoveredAxis == axis);
        GizmoColor color{axis == 0 ? 1.0f : 0.2f, axis == 1 ? 1.0f : 0.2f, axis == 2 ? 1.0f : 0.2f, 1.0f};
        if (lit) color = {1.0f, 1.0f, 0.3f, 1.0f};
        drawLine(movedOrigin, movedOrigin + worldAxes[axis] * handleLength, 3.0f, color);
    }
    return moved;
}

} // namespace Lumara
