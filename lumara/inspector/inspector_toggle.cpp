/*
 * Opens or closes the inspector, with the present queue as its owner: the queue's lock is held
 * from the test for an open one to the handover of the new one.
 */
#include "lumara/inspector/inspector_toggle.h"

#include "lumara/inspector/inspector.h"

#include <cstdio>
#include <memory>

namespace Lumara {

void toggleInspector(const InspectorOpening& opening) {
    if (!opening.developerMode) {
        std::fputs("Inspector is not available: developer mode is not enabled in the configuration.\n", stdout);
        std::fflush(stdout);
        return;
    }
    if (opening.presentQueue == nullptr) return;
    PresentQueue& queue = *opening.presentQueue;
    auto lock = queue.lockInspector();
    if (queue.inspector() != nullptr) {
        queue.setInspector(nullptr);
        return;
    }
    auto inspector = std::make_unique<Inspector>(opening.device, opening.swapChain, opening.graphicsAPI,
                                                 opening.sdlWindow);
    // Without a usable folder the setting is left alone, since an empty path names no place to
    // write.
    if (opening.userPaths != nullptr && !opening.userPaths->isEmpty()) {
        inspector->setIniFilename(opening.userPaths->windowLayoutFile);
    }
    queue.setInspector(std::move(inspector));
    // Closing returns earlier, so it never clears this flag.
    if (opening.inspectorOpened != nullptr) *opening.inspectorOpened = true;
}

} // namespace Lumara
