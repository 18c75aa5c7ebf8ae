/*
 * Draws text lines with the indentation set up and undone around each one, so a line's depth
 * neither adds to the next nor outlasts the call.
 */
#include "lumara/inspector/text_lines.h"

#include <imgui.h>

namespace Lumara {

void drawTextLines(const std::vector<TextLine>& lines) {
    for (const TextLine& line : lines) {
        for (uint32_t i = 0; i < line.depth; i++) ImGui::Indent();
        ImGui::TextUnformatted(line.text.c_str());
        if (!line.sameLine.empty()) {
            ImGui::SameLine();
            ImGui::TextUnformatted(line.sameLine.c_str());
        }
        for (uint32_t i = 0; i < line.depth; i++) ImGui::Unindent();
    }
}

} // namespace Lumara
