// The one place that bridges Dear ImGui 1.86 (Debian's) and the newer names the inspector is written
// against: the overlap flags renamed later, and key input, which 1.86 takes as a key map into
// io.KeysDown rather than as key events.
#pragma once

#include <imgui.h>

namespace Lumara::imgui {

inline constexpr ImGuiTreeNodeFlags TreeNodeAllowOverlap = ImGuiTreeNodeFlags_AllowItemOverlap;
inline constexpr ImGuiSelectableFlags SelectableAllowOverlap = ImGuiSelectableFlags_AllowItemOverlap;

// Maps every named key to the slot of the same number in io.KeysDown, so that a key event can be
// given by its ImGuiKey. Call once after creating the context.
inline void mapNamedKeys(ImGuiIO& io) {
    for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
}

// A named key went down or up (needs mapNamedKeys).
inline void addKeyEvent(ImGuiIO& io, ImGuiKey key, bool down) {
    io.KeysDown[io.KeyMap[key]] = down;
}

} // namespace Lumara::imgui
