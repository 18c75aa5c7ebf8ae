// The developer shortcuts F1 to F4 and the window-input filter that reaches them. F1 opens and closes
// the inspector, F3 switches the present thread between the framebuffers' targets and guest memory as
// the source of the shown image, F4 switches the game's textures between their installed replacements
// and their own images; F2 is taken without effect.
#include "lumara/app/application.h"

#include "lumara/app/file_dialogs.h"
#include "lumara/inspector/inspector_event_filter.h"
#include "lumara/inspector/inspector_toggle.h"
#include "lumara/textures/texture_cache.h"

#include <SDL.h>

#include <mutex>

namespace Lumara {

void Application::processDeveloperShortcut(std::uint32_t index) {
    if (index == 2 && presentQueue != nullptr) {
        bool shown = presentQueue->showGuestMemory.load();
        while (!presentQueue->showGuestMemory.compare_exchange_weak(shown, !shown)) {
        }
        return;
    }
    if (index == 3 && textureCache != nullptr) {
        // The framebuffer renderer reads the switch with its snapshot of the map, under the same lock.
        std::lock_guard lock(textureCache->textureMapMutex);
        TextureMap& map = textureCache->textureMap;
        map.replacementsEnabled = map.replacementsEnabled != 0 ? 0 : 1;
        return;
    }
    if (index != 0) return;
    InspectorOpening opening;
    opening.developerMode = userConfig.developerMode;
    opening.presentQueue = presentQueue.get();
    opening.device = device.get();
    opening.swapChain = swapChain.get();
    opening.graphicsAPI = static_cast<std::uint32_t>(chosenAPI);
    opening.sdlWindow = appWindow != nullptr ? appWindow->sdlWindow() : nullptr;
    opening.userPaths = &userPaths;
    opening.inspectorOpened = &inspectorCreated;
    toggleInspector(opening);
}

bool Application::usesWindowMessageFilter() {
    return userConfig.developerMode;
}

bool Application::sdlEventFilter(SDL_Event* event) {
    InspectorEventFilter filter;
    filter.developerMode = userConfig.developerMode;
    filter.presentQueue = presentQueue.get();
    filter.rendererReady = state != nullptr;
    filter.fileDialogOpen = FileDialogs::isOpen();
    filter.developerShortcut = [this](std::uint32_t index) { processDeveloperShortcut(index); };
    return filterWindowEvent(filter, *event);
}

} // namespace Lumara
