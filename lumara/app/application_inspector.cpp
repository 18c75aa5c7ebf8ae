// The game editor's place in the application: what its window reaches of the renderer, gathered at its
// first frame (every component exists by then), and one frame of it per full sync in developer mode
// and per screen update while the debugger is paused. A replacement chosen in the debugger goes to the
// texture cache, which takes it into a single loaded folder pack.
#include "lumara/app/application.h"

#include "lumara/app/file_dialogs.h"
#include "lumara/dl/state.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/shader_cache.h"
#include "lumara/frame/shared_frame_resources.h"
#include "lumara/frame/workload.h"
#include "lumara/inspector/desktop_file_dialog.h"
#include "lumara/frame/workload_queue.h"
#include "lumara/inspector/game_editor.h"
#include "lumara/shaders/shader_library.h"
#include "lumara/textures/texture_cache.h"

#include <cstdio>
#include <string>

namespace Lumara {

// Reached through the developerFrame callback that startThreads gives the state. The context is
// filled once and keeps raw pointers, so the components behind them must stay the same objects
// until teardown. updateMultisampling respects this: it sets up the shader library and cache again
// in place, and the single-sampled pair it does replace is not handed out here.
void Application::drawGameEditor(Workload& workload) {
    if (gameEditorContext == nullptr) {
        gameEditorContext = std::make_unique<GameEditorContext>();
        GameEditorContext& context = *gameEditorContext;
        context.presentQueue = presentQueue.get();
        context.userConfig = &userConfig;
        context.emulatorConfig = &emulatorConfig;
        context.enhancementConfig = &enhancementConfig;
        context.sharedResources = sharedResources.get();
        context.inspectorOpened = &inspectorCreated;
        // This is the flag processDisplayLists polls, so raising it through the context leads to
        // the configuration file being saved.
        context.userConfigChanged = &state->userConfigSaveRequested;
        context.hardwareResolve = &shaderLibrary->usesHardwareResolve;
        // Copied by value, unlike the resolve flag above: setup settles the HDR choice before the
        // first frame and nothing here changes it afterwards.
        context.usesHDR = shaderLibrary->usesHDR;
        context.updateMultisampling = [this] { updateMultisampling(); };
        context.textureDumpFolder = &state->textureDumpFolder;
        context.dumpedHashes = &state->textureManager.dumpedHashes;
        context.pickFolder = [] { return FileDialogs::pickFolder(); };
        context.timers = {&presentQueue->presentProfiler,     &workloadQueue->rendererCPUProfiler,
                          &workloadQueue->rendererGPUProfiler, &workloadQueue->matchingProfiler,
                          &workloadQueue->workloadProfiler,    &displayListTimer,
                          &state->displayListTimer,            &screenUpdateTimer,
                          &state->viTimer,                     &state->screenUpdateTimer};
        context.averageStreamLoadTime = [this] { return textureCache->getAverageStreamLoadTime(); };
        context.specializedShaders = [this] { return static_cast<std::uint64_t>(shaderCache->compiledCount()); };
        context.ubershadersOnly = &workloadQueue->ubershadersOnly;
        context.ubershadersVisible = &workloadQueue->ubershadersVisible;
        context.vi = &state->lastVI;
        context.presets = &state->presets;
        gameEditor->drawCallLibraryEditor.fileDialog = fileDialog.get();
        context.debuggerServices.framebufferManager = &state->framebufferManager;
        context.debuggerServices.textureCache = textureCache.get();
        context.debuggerServices.fileDialog = fileDialog.get();
        // A refused replacement is reported on standard error alone; the caller gets no result.
        // The hash is padded to sixteen hex digits, so 0x1A2B prints as 0000000000001A2B.
        context.debuggerServices.addReplacement = [this](uint64_t hash, const std::string& relativePath,
                                                         uint32_t shift) {
            if (!textureCache->addReplacement(hash, relativePath, static_cast<ReplacementShift>(shift))) {
                std::fprintf(stderr, "[lumara] %s could not be added as the replacement of %016llX\n",
                             relativePath.c_str(), static_cast<unsigned long long>(hash));
            }
        };
    }
    // The workload, pool figures and refresh rate can differ from frame to frame, so they are
    // refreshed outside the one-time block. The workload pointer is replaced before the draw that
    // uses it.
    gameEditorContext->workload = &workload;
    textureCache->getReplacementPoolStats(gameEditorContext->replacementPoolUsed, gameEditorContext->replacementPoolCached,
                                          gameEditorContext->replacementPoolLimit);
    gameEditorContext->displayRefreshRate = appWindow != nullptr ? appWindow->getRefreshRate() : 0;
    gameEditor->draw(*gameEditorContext);
}

} // namespace Lumara
