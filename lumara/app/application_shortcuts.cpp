// The developer shortcuts F1 to F4 and the window-input filter that reaches them. The inspector (F1) and
// the two developer views of F3 and F4 come with the inspector, the present thread and the texture
// cache: until then F1 says the inspector is not built and F3 and F4 are taken without effect.
#include "lumara/app/application.h"

#include "lumara/app/file_dialogs.h"

#include <SDL.h>

#include <cstdio>

namespace Lumara {

void Application::processDeveloperShortcut(std::uint32_t index) {
    if (index != 0) return;
    if (!userConfig.developerMode) {
        std::fputs("Inspector is not available: developer mode is not enabled in the configuration.\n", stdout);
    } else {
        std::fputs("Inspector is not available: this build has no inspector yet.\n", stdout);
    }
    std::fflush(stdout);
}

bool Application::usesWindowMessageFilter() {
    return userConfig.developerMode;
}

bool Application::sdlEventFilter(SDL_Event* event) {
    if (!userConfig.developerMode || presentQueue == nullptr || state == nullptr || FileDialogs::isOpen()) {
        return false;
    }
    if (event->type != SDL_KEYDOWN) return false;
    const SDL_Scancode scancode = event->key.keysym.scancode;
    if (scancode < SDL_SCANCODE_F1 || scancode > SDL_SCANCODE_F4) return false;
    processDeveloperShortcut(static_cast<std::uint32_t>(scancode - SDL_SCANCODE_F1));
    return true;
}

} // namespace Lumara
