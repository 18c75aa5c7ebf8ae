// Draws the debugger's text lines (draw_call_texts.h) in the current ImGui window, each at its depth
// below the current indent, with its second part on the same line.
#pragma once

#include "lumara/inspector/draw_call_texts.h"

#include <vector>

namespace Lumara {

void drawTextLines(const std::vector<TextLine>& lines);

} // namespace Lumara
