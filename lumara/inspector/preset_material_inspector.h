// The material library's editor: the common list and the property editor of the selected material
// preset. The draw-call library keeps copies of the materials it matched, so both tell it of their
// changes: a changed list empties its match cache, an edited preset overwrites its copy.
#pragma once

#include "lumara/inspector/preset_library_inspector.h"
#include "lumara/presets/preset_libraries.h"

namespace Lumara {

class PresetMaterialLibraryInspector : public PresetLibraryInspector {
public:
    bool drawList(PresetMaterialLibrary& library, PresetDrawCallLibrary& drawCalls);
    // The light preset choice offers the light library's names. True when a value changed.
    bool drawProperties(PresetMaterialLibrary& library, const PresetLightsLibrary& lights,
                        PresetDrawCallLibrary& drawCalls);
};

} // namespace Lumara
