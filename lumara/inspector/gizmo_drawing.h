// The gizmo layer on the screen: each inspector frame, the view it places its shapes in and the
// cursor's ray come from the view the game's image is drawn with, and the shapes it collected are
// projected through that view onto the rectangle the image fills, over the game and under ImGui's
// windows.
#pragma once

#include "lumara/frame/matrix4.h"
#include "lumara/inspector/gizmo_context.h"

#include <imgui.h>

namespace Lumara {

// A view of the game's world as the inspector shows it: its matrices (for row vectors) and the
// rectangle of the display its image fills.
struct GizmoView {
    Matrix4 view = Matrix4::identity();
    Matrix4 projection = Matrix4::identity();
    ImVec2 origin;
    ImVec2 size;
};

// The eye and its direction, the ray under `cursor` (display pixels), the image's height in pixels and
// the projection's vertical scale.
GizmoContext::AppData gizmoAppData(const GizmoView& view, ImVec2 cursor, bool mouseDown);

// Adds the frame's shapes to `drawList`: those placed without depth sorting in the order placed, then
// the sorted ones from the farthest to the nearest. What lies behind the eye is left out.
void drawGizmoShapes(const GizmoContext& gizmos, const GizmoView& view, ImDrawList& drawList);

} // namespace Lumara
