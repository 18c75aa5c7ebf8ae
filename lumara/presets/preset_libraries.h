// The four preset libraries the renderer state owns: constructed empty and filled only through the
// preset editors.
#pragma once

#include "lumara/presets/preset_draw_call_library.h"
#include "lumara/presets/preset_library.h"
#include "lumara/presets/preset_lights.h"
#include "lumara/presets/preset_material.h"
#include "lumara/presets/preset_scene.h"

namespace Lumara {

using PresetMaterialLibrary = PresetLibrary<PresetMaterial>;
using PresetLightsLibrary = PresetLibrary<PresetLights>;
using PresetSceneLibrary = PresetLibrary<PresetScene>;

struct PresetLibraries {
    PresetDrawCallLibrary drawCalls;
    PresetMaterialLibrary materials;
    PresetLightsLibrary lights;
    PresetSceneLibrary scenes;
};

} // namespace Lumara
