// The inspector's render back end: what draws ImGui's draw data into the frame the present thread
// records. One per graphics API; an inspector without one draws nothing (its input still works).
#pragma once

#include "ferrin/render_command_list.h"

#include <imgui.h>

namespace Lumara {

class InspectorRenderBackend {
public:
    // Shuts the back end down.
    virtual ~InspectorRenderBackend() = default;
    virtual void newFrame() = 0;
    virtual void draw(ImDrawData* drawData, ferrin::RenderCommandList* commandList) = 0;
};

} // namespace Lumara
