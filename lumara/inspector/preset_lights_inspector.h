// The light library's editor: the presets as collapsing headers with their lights, each light also a
// marker in the 3D view that a click picks, and the property editor of the selected light with its
// translation gizmo, spot cones and radius spheres.
#pragma once

#include "lumara/inspector/gizmo_context.h"
#include "lumara/inspector/preset_library_inspector.h"
#include "lumara/presets/preset_libraries.h"

#include <string>

namespace Lumara {

class PresetLightsLibraryInspector : public PresetLibraryInspector {
public:
    explicit PresetLightsLibraryInspector(GizmoContext& gizmoContext) : gizmo(gizmoContext) {}

    bool drawList(PresetLightsLibrary& library);
    void drawProperties(PresetLightsLibrary& library);
    // Circles along `direction` from `position`, opening at the half-angle acos(-cosine).
    void drawSpotCone(const float position[3], const float direction[3], float cosine);

    std::string selectedLightName; // within selectedPresetName; empty: none
    bool lightPicked = false;      // a marker was clicked this frame: its click does not grab the gizmo

private:
    void drawLights(const std::string& presetName, PresetLights& preset);

    GizmoContext& gizmo;
};

} // namespace Lumara
