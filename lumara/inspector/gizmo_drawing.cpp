/*
 * Maps between the world and the display rectangle in both directions. gizmoAppData turns the
 * cursor into a world-space ray for GizmoContext::newFrame, and drawGizmoShapes projects the
 * shapes collected afterwards into an ImGui draw list. Both need the same GizmoView, or the
 * handles on screen would not lie under the ray that tests them. Projector holds the combined
 * matrix and the eye for both.
 */
#include "lumara/inspector/gizmo_drawing.h"

#include "lumara/frame/matrix_math.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace Lumara {

namespace {

// Points nearer the eye's plane than this (in clip space) count as behind it.
constexpr float nearestW = 1e-4f;
// Used whenever a shape's detail is below 3, the default of -1 included, since fewer segments
// enclose no area.
constexpr int defaultDetail = 32;
constexpr float twoPi = 6.28318530718f;

GizmoVec3 cross(GizmoVec3 a, GizmoVec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
GizmoVec3 row3(const Matrix4& m, int row) { return {m.at(row, 0), m.at(row, 1), m.at(row, 2)}; }

// Inverts and multiplies the matrices once in the constructor, so one projector serves a whole
// pass over the shapes. It cuts only at the eye's plane, not at the edges of the image.
class Projector {
public:
    explicit Projector(const GizmoView& view)
        : view_(view), viewProjection_(multiplyMatrix(view.view, view.projection)) {
        // With row vectors, the rows of the inverse view are the eye's axes in the world, and row
        // 3 is its position.
        const Matrix4 inverseView = inverseMatrix(view.view);
        eye_ = row3(inverseView, 3);
        right_ = normalised(row3(inverseView, 0));
    }

    Float4 clip(GizmoVec3 p) const { return transformPoint(Float4{p.x, p.y, p.z, 1.0f}, viewProjection_); }
    // Needs w above zero, which point and segment ensure. Clip y points up and display y down,
    // hence the flip: in an 800 x 600 image at (100, 50), x/w = 0 and y/w = 0.5 give (500, 200).
    ImVec2 screen(const Float4& c) const {
        return ImVec2(view_.origin.x + (c.x / c.w + 1.0f) * 0.5f * view_.size.x,
                      view_.origin.y + (1.0f - c.y / c.w) * 0.5f * view_.size.y);
    }
    std::optional<ImVec2> point(GizmoVec3 p) const {
        const Float4 c = clip(p);
        if (c.w < nearestW) return std::nullopt;
        return screen(c);
    }
    // The segment's part in front of the eye, on the screen.
    bool segment(GizmoVec3 a, GizmoVec3 b, ImVec2& from, ImVec2& to) const {
        Float4 ca = clip(a);
        Float4 cb = clip(b);
        if (ca.w < nearestW && cb.w < nearestW) return false;
        // Moves the end behind the eye along the segment to w = nearestW, before the division by
        // w, where the interpolation is still linear. For w = -1 and w = 3, t is about 0.25. The
        // divisor is above zero, as only the front end reaches nearestW.
        const auto cut = [](Float4& behind, const Float4& front) {
            const float t = (nearestW - behind.w) / (front.w - behind.w);
            behind = Float4{behind.x + (front.x - behind.x) * t, behind.y + (front.y - behind.y) * t,
                            behind.z + (front.z - behind.z) * t, nearestW};
        };
        // At most one of these cuts runs, because two ends behind the eye have already returned
        // false.
        if (ca.w < nearestW) cut(ca, cb);
        if (cb.w < nearestW) cut(cb, ca);
        from = screen(ca);
        to = screen(cb);
        return true;
    }
    float distance(GizmoVec3 p) const { return length(p - eye_); }
    GizmoVec3 eye() const { return eye_; }
    GizmoVec3 right() const { return right_; }

private:
    GizmoView view_;
    Matrix4 viewProjection_;
    GizmoVec3 eye_;
    GizmoVec3 right_;
};

ImU32 packed(const GizmoColor& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

void drawCircle(const Projector& projector, GizmoVec3 centre, GizmoVec3 normal, float radius, int detail,
                ImU32 colour, ImDrawList& drawList) {
    const GizmoVec3 n = normalised(normal);
    // The helper axis must not be nearly parallel to the normal, or the cross product would shrink
    // towards zero. A normal of (0,1,0) therefore takes the x axis.
    const GizmoVec3 across = std::fabs(n.y) < 0.9f ? GizmoVec3{0.0f, 1.0f, 0.0f} : GizmoVec3{1.0f, 0.0f, 0.0f};
    const GizmoVec3 u = normalised(cross(n, across));
    const GizmoVec3 v = cross(n, u);
    const int segments = detail > 2 ? detail : defaultDetail;
    const auto at = [&](int i) {
        const float angle = twoPi * static_cast<float>(i) / static_cast<float>(segments);
        return centre + u * (radius * std::cos(angle)) + v * (radius * std::sin(angle));
    };
    // The last segment ends at a full turn and so closes the ring. Each is cut on its own, so a
    // circle partly behind the eye keeps its visible part.
    for (int i = 0; i < segments; ++i) {
        ImVec2 from;
        ImVec2 to;
        if (projector.segment(at(i), at(i + 1), from, to)) drawList.AddLine(from, to, colour, 1.0f);
    }
}

void drawShape(const Projector& projector, const GizmoContext::Shape& shape, ImDrawList& drawList) {
    const ImU32 colour = packed(shape.color);
    switch (shape.kind) {
    case GizmoContext::ShapeKind::Line: {
        ImVec2 from;
        ImVec2 to;
        if (projector.segment(shape.a, shape.b, from, to)) drawList.AddLine(from, to, colour, shape.size);
        break;
    }
    case GizmoContext::ShapeKind::Circle:
        drawCircle(projector, shape.a, shape.b, shape.size, shape.detail, colour, drawList);
        break;
    case GizmoContext::ShapeKind::WireSphere:
        for (const GizmoVec3 axis : {GizmoVec3{1.0f, 0.0f, 0.0f}, GizmoVec3{0.0f, 1.0f, 0.0f}, GizmoVec3{0.0f, 0.0f, 1.0f}})
            drawCircle(projector, shape.a, axis, shape.size, shape.detail, colour, drawList);
        break;
    case GizmoContext::ShapeKind::FilledSphere: {
        const std::optional<ImVec2> centre = projector.point(shape.a);
        // A point one radius to the eye's right has the centre's depth, so its distance on screen
        // serves as the disc's radius: centre (300, 200) and edge (340, 200) give 40 pixels.
        const std::optional<ImVec2> edge = projector.point(shape.a + projector.right() * shape.size);
        // Unlike the line shapes, a filled sphere is not cut: with its centre behind the eye it is
        // left out whole.
        if (!centre || !edge) break;
        const float radius = std::hypot(edge->x - centre->x, edge->y - centre->y);
        drawList.AddCircleFilled(*centre, radius, colour, shape.detail > 2 ? shape.detail : defaultDetail);
        break;
    }
    }
}

} // namespace

GizmoContext::AppData gizmoAppData(const GizmoView& view, ImVec2 cursor, bool mouseDown) {
    GizmoContext::AppData data;
    const Projector projector(view);
    const Matrix4 inverseView = inverseMatrix(view.view);
    data.viewOrigin = projector.eye();
    // The eye looks down its own negative z axis.
    data.viewDirection = normalised(row3(inverseView, 2) * -1.0f);
    // The cursor's ray: through two points under it at different depths.
    const Matrix4 unproject = inverseMatrix(multiplyMatrix(view.view, view.projection));
    // The inverse of Projector::screen: with the image at x = 100 and 800 wide, a cursor at 700
    // gives 0.5. An image without size counts the cursor as centred instead of dividing by zero.
    const float ndcX = view.size.x > 0.0f ? (cursor.x - view.origin.x) / view.size.x * 2.0f - 1.0f : 0.0f;
    const float ndcY = view.size.y > 0.0f ? 1.0f - (cursor.y - view.origin.y) / view.size.y * 2.0f : 0.0f;
    const auto world = [&](float depth) {
        const Float4 p = transformPoint(Float4{ndcX, ndcY, depth, 1.0f}, unproject);
        return p.w != 0.0f ? GizmoVec3{p.x / p.w, p.y / p.w, p.z / p.w} : GizmoVec3{p.x, p.y, p.z};
    };
    const GizmoVec3 nearPoint = world(0.0f);
    data.cursorRayOrigin = nearPoint;
    // Runs from depth 0 towards 0.5, so it points away from the eye only when the projection's
    // depth grows with distance.
    data.cursorRayDirection = normalised(world(0.5f) - nearPoint);
    data.viewportHeight = view.size.y;
    // In a symmetric perspective projection this element is 1 / tan(half the vertical angle). At
    // 90 degrees it is 1, which makes the scale 2: at distance 10 the image spans 20 units.
    const float scaleY = view.projection.at(1, 1);
    data.projectionScaleY = scaleY != 0.0f ? 2.0f / scaleY : 1.0f;
    data.mouseDown = mouseDown;
    return data;
}

void drawGizmoShapes(const GizmoContext& gizmos, const GizmoView& view, ImDrawList& drawList) {
    const Projector projector(view);
    // Points into the context's own list, which must stay unchanged until the drawing below is
    // done.
    std::vector<const GizmoContext::Shape*> sorted;
    for (const GizmoContext::Shape& shape : gizmos.shapes()) {
        if (shape.depthSorted) {
            sorted.push_back(&shape);
        } else {
            drawShape(projector, shape, drawList);
        }
    }
    // Measured from each shape's first point: the centre, or where a line starts. Equal distances
    // keep the order of placing, so such shapes do not swap from frame to frame.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const GizmoContext::Shape* a, const GizmoContext::Shape* b) {
        return projector.distance(a->a) > projector.distance(b->a);
    });
    for (const GizmoContext::Shape* shape : sorted) drawShape(projector, *shape, drawList);
}

} // namespace Lumara
