// The scene library's editor: the common list and the property editor of the selected scene preset.
#pragma once

#include "lumara/inspector/preset_library_inspector.h"
#include "lumara/presets/preset_libraries.h"

namespace Lumara {

class PresetSceneLibraryInspector : public PresetLibraryInspector {
public:
    bool drawList(PresetSceneLibrary& library);
    // Edits change the preset at once; nothing caches scene presets.
    void drawProperties(PresetSceneLibrary& library);
};

} // namespace Lumara
