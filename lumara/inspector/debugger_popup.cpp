// The popup of picked draw calls, drawn every inspector frame.
#include "lumara/inspector/debugger.h"

#include "lumara/frame/workload.h"

#include <imgui.h>

namespace Lumara {

// Lists pickedCalls as rows while the popup is open, records the hovered row in hoveredCall for
// the colouring pass, and turns a chosen row into the focus request that the tree follows.
bool Debugger::drawCallPopup(Workload& workload) {
    hoveredCall = {};
    callHovered = false;
    if (!ImGui::BeginPopup(drawCallPopupId)) {
        // A closed popup drops its picks.
        pickedCalls.clear();
        return focusRequested;
    }
    for (const DrawCallIndices& indices : pickedCalls) {
        // Indices that do not resolve in this workload get no row.
        if (findDrawCall(workload, indices) == nullptr) continue;
        const std::string label = drawCallLabel(workload, indices);
        const bool chosen = ImGui::Selectable(label.c_str(), false);
        if (ImGui::IsItemHovered()) {
            highlightDrawCall(workload, indices);
            hoveredCall = indices;
            callHovered = true;
        }
        if (chosen) {
            focusCall = indices;
            focusLoadOperation = -1;
            focusTile = -1;
            focusRequested = true;
            ImGui::CloseCurrentPopup();
            break;
        }
    }
    ImGui::EndPopup();
    return focusRequested;
}

} // namespace Lumara
