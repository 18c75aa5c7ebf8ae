// The one place that bridges Dear ImGui 1.86 (Debian's) and the newer names the inspector is written
// against: the overlap flags renamed later, and key input, which 1.86 takes as a key map into
// io.KeysDown rather than as key events and which names no function keys.
#pragma once

#include <SDL_scancode.h>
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

// Function key F<number> (1 to 12) went down in this frame, key repeats included. 1.86 has no ImGuiKey
// for it; its SDL back end keeps every key in io.KeysDown at the key's SDL scancode.
inline bool functionKeyPressed(int number) {
    return ImGui::IsKeyPressed(SDL_SCANCODE_F1 + number - 1, true);
}

// Function key F<number> went down or up, as the SDL back end records it.
inline void addFunctionKeyEvent(ImGuiIO& io, int number, bool down) {
    io.KeysDown[SDL_SCANCODE_F1 + number - 1] = down;
}

} // namespace Lumara::imgui
