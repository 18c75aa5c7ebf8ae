// The draw-call library's editor: the common list, the property editor of the selected draw-call
// preset, and the hand-over of a draw call from the debugger into a new preset. Every change to the
// library empties its match cache.
#pragma once

#include "lumara/inspector/preset_library_inspector.h"
#include "lumara/presets/preset_libraries.h"

namespace Lumara {

class PresetDrawCallLibraryInspector : public PresetLibraryInspector {
public:
    bool drawList(PresetDrawCallLibrary& library);
    void drawProperties(PresetDrawCallLibrary& library, const PresetMaterialLibrary& materials);

    // Makes the template of the next new preset match exactly `key`, has the list open the name popup
    // the next time it is drawn, and brings the window named `windowName` forward.
    void promoteDrawCall(const DrawCallKey& key);

    static constexpr char windowName[] = "Draw call library";
    PresetDrawCall templatePreset; // what "New preset" copies
    bool promotePending = false;
    bool scrollToSelection = false;
};

} // namespace Lumara
