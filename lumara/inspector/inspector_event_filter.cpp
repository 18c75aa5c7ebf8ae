/*
 * Offers each event to the open inspector and then, if it was not consumed, matches it against the
 * F1 to F4 shortcuts.
 */
#include "lumara/inspector/inspector_event_filter.h"

#include "lumara/inspector/inspector.h"

#include <SDL.h>

namespace Lumara {

bool filterWindowEvent(const InspectorEventFilter& filter, const SDL_Event& event) {
    if (!filter.developerMode || filter.presentQueue == nullptr || !filter.rendererReady) return false;
    if (!filter.fileDialogOpen) {
        // Released at the end of this block, before the shortcut runs, because toggleInspector
        // takes the same lock.
        auto lock = filter.presentQueue->lockInspector();
        auto* inspector = dynamic_cast<Inspector*>(filter.presentQueue->inspector());
        if (inspector != nullptr && inspector->handleSdlEvent(event)) return true;
    }
    if (event.type != SDL_KEYDOWN) return false;
    const SDL_Scancode scancode = event.key.keysym.scancode;
    if (scancode < SDL_SCANCODE_F1 || scancode > SDL_SCANCODE_F4) return false;
    // The scancodes are consecutive, so F3 arrives as 2.
    if (filter.developerShortcut) filter.developerShortcut(static_cast<std::uint32_t>(scancode - SDL_SCANCODE_F1));
    return true;
}

} // namespace Lumara
