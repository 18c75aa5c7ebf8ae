/*
 * Runs the renderer between setup and teardown. Graphics tasks pass through the display-list
 * processor into the state, and screen updates give the state a snapshot of the video registers.
 * Settings reach the renderer's threads as copies in the shared frame resources, written under
 * settingsMutex and separate from the members held here. A new sample count needs the threads
 * drained before shaders and targets are rebuilt, and teardown stops both queues before freeing
 * what their threads use.
 */
#include "lumara/app/application.h"

#include "lumara/dl/display_list_processor.h"
#include "lumara/dl/state.h"
#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/frame_rendering.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/render_hooks.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/shader_cache.h"
#include "lumara/frame/shared_frame_resources.h"
#include "lumara/frame/workload_queue.h"
#include "lumara/inspector/desktop_file_dialog.h"
#include "lumara/inspector/game_editor.h"
#include "lumara/shaders/shader_library.h"
#include "lumara/textures/texture_cache.h"
#include "lumara/textures/texture_cache_source.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/utf8.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

namespace Lumara {

namespace {

// A register pointer the host left null reads as 0, so readVI also works on a partly filled core
// record.
std::uint32_t readRegister(const std::uint32_t* reg) {
    return reg != nullptr ? *reg : 0;
}

} // namespace

Application::Application(const ApplicationCore& coreRecord, const ApplicationConfiguration& configuration)
    : core(coreRecord), appConfig(configuration) {
    hardwareThreads = zanth::platform::hardware_threads();
    // The default folder overwrites any userPath the host passed; the host's own path counts when
    // useDefaultUserPath is false.
    if (appConfig.useDefaultUserPath) appConfig.userPath = UserPaths::defaultFolder(appConfig.appId);
    userPaths.setFolder(appConfig.userPath);
    if (!userPaths.isEmpty()) {
        // A folder that cannot be made only costs the configuration file and the window layout.
        try {
            userPaths.createFolder();
        } catch (const std::filesystem::filesystem_error& failure) {
            std::fprintf(stderr, "Unable to create the user folder: %s\n", failure.what());
        }
    }
}

Application::~Application() {
    // Finds null pointers and changes nothing after end(); after a failed setup it frees whatever
    // the finished steps had made.
    releaseComponents();
    appWindow.reset();
    dlProcessor.reset();
}

void Application::end() {
    releaseComponents();
}

void Application::releaseComponents() {
    // Each component goes before what it uses: the state feeds both queues, the queues' threads use the
    // workers, uploaders and shared resources, and everything uses the device and its interface.
    state.reset();
    // Each queue's thread may be waiting on the other's: both stop before either goes.
    if (workloadQueue != nullptr) workloadQueue->stop();
    if (presentQueue != nullptr) presentQueue->stop();
    workloadQueue.reset();
    presentQueue.reset();
    frameRendering.reset();
    textureSource.reset();
    // The hook runs while the device still exists. The device test also keeps a second pass, from
    // the destructor after end(), from calling it again.
    if (RenderHookDeinit deinit = getRenderHookDeinit(); deinit != nullptr && device != nullptr) deinit();
    for (std::unique_ptr<BufferUploader>& uploader : uploaders) uploader.reset();
    sharedResources.reset();
    shaderCache.reset();
    ramShaderCache.reset();
    textureCache.reset();
    framebufferGraphicsWorker.reset();
    textureDirectWorker.reset();
    textureCopyWorker.reset();
    // The swap chain was created from the present worker's command queue, so it goes before that
    // worker.
    swapChain.reset();
    workloadGraphicsWorker.reset();
    presentGraphicsWorker.reset();
    shaderLibrary.reset();
    ramShaderLibrary.reset();
    device.reset();
    renderInterface.reset();
}

VI Application::readVI() const {
    VI vi;
    vi.status = readRegister(core.VI_STATUS_REG);
    // Bits above the mask are dropped: an origin of 0x80200000 becomes 0x200000. Registers without
    // a mask pass through whole.
    vi.origin = readRegister(core.VI_ORIGIN_REG) & 0xFFFFFF;
    vi.width = readRegister(core.VI_WIDTH_REG) & 0xFFF;
    vi.vIntr = readRegister(core.VI_INTR_REG) & 0x3FF;
    vi.vCurrent = readRegister(core.VI_V_CURRENT_LINE_REG) & 0x3FF;
    vi.burst = readRegister(core.VI_TIMING_REG);
    vi.vSync = readRegister(core.VI_V_SYNC_REG) & 0x3FF;
    vi.hSync = readRegister(core.VI_H_SYNC_REG);
    vi.leap = readRegister(core.VI_LEAP_REG);
    vi.hStart = readRegister(core.VI_H_START_REG);
    vi.vStart = readRegister(core.VI_V_START_REG);
    vi.vBurst = readRegister(core.VI_V_BURST_REG);
    vi.xScale = readRegister(core.VI_X_SCALE_REG);
    vi.yScale = readRegister(core.VI_Y_SCALE_REG);
    return vi;
}

void Application::processDisplayLists(std::uint8_t* rdram, std::uint32_t address, std::uint32_t endAddress,
                                      bool hle) {
    if (gameEditor != nullptr && gameEditor->debugger.paused) {
        // The game runs on while the debugger holds the last frame: the task ends at once.
        state->dpInterrupt();
        // A raw RDP call signals the DP interrupt alone; an HLE task has to end on the SP side as
        // well.
        if (hle) state->spInterrupt();
    } else if (hle) {
        displayListTimer.logAndRestart();
        dlProcessor->processDisplayLists(address, reinterpret_cast<DisplayList*>(rdram + address));
        state->spInterrupt();
    } else {
        dlProcessor->processRDPLists(address, rdram + address, endAddress != 0 ? rdram + endAddress : nullptr);
    }

    // A requested save waits until settingsApplied is true, which updateUserConfig clears at each
    // hand-over. Until then the request stays raised and the next task checks again. The mutex
    // covers just the flag, so the file is written without holding up the threads that need the
    // settings.
    if (state->userConfigSaveRequested) {
        bool applied = false;
        {
            std::lock_guard lock(sharedResources->settingsMutex);
            applied = sharedResources->settingsApplied;
        }
        if (applied) {
            saveConfiguration();
            state->userConfigSaveRequested = false;
        }
    }
}

void Application::updateScreen() {
    appWindow->installEventFilter();
    screenUpdateTimer.logAndRestart();
    state->updateScreen(readVI(), false);
}

void Application::updateUserConfig(bool sizeDependentChange) {
    std::lock_guard lock(sharedResources->settingsMutex);
    sharedResources->userConfiguration = userConfig;
    // These flags change under the same lock as the copy, so a thread holding settingsMutex cannot
    // see new settings with old flags.
    sharedResources->settingsPending = true;
    sharedResources->targetsInvalid = sizeDependentChange;
    sharedResources->settingsApplied = false;
}

// Replaces the shared copy without raising settingsPending, unlike updateUserConfig; the same goes
// for the emulator settings below.
void Application::updateEnhancementConfig() {
    std::lock_guard lock(sharedResources->settingsMutex);
    sharedResources->enhancementConfiguration = enhancementConfig;
}

void Application::updateEmulatorConfig() {
    std::lock_guard lock(sharedResources->settingsMutex);
    sharedResources->emulatorConfiguration = emulatorConfig;
}

void Application::setFullScreen(bool fullscreen) {
    if (appWindow != nullptr) appWindow->setFullScreen(fullscreen);
}

void Application::waitForIdle() {
    workloadQueue->waitForWorkloadId(state->workloadCounter);
    presentQueue->waitForPresentId(state->presentCounter);
    workloadQueue->barrier();
    presentQueue->barrier();
    // Pending compiles are dropped before the compiled shaders are cleared, so that a late one
    // cannot land in the emptied cache.
    shaderCache->discardPendingAndWait();
    shaderCache->clearCompiled();
}

void Application::updateMultisampling() {
    if (!device->getCapabilities().sampleLocations) return;
    // The threads may still be drawing with the pipelines and targets replaced below, so they are
    // drained first.
    waitForIdle();
    multisampling = Multisampling(userConfig.msaaSampleCount(), true);
    shaderLibrary->setupMultisamplingShaders(*renderInterface, *device, multisampling);
    shaderCache->setup(device.get(), renderInterface->getCapabilities().shaderFormat, *shaderLibrary, multisampling);
    makeRAMShaders();
    {
        std::lock_guard lock(sharedResources->settingsMutex);
        sharedResources->targetsInvalid = true;
        sharedResources->settingsPending = true;
    }
    {
        // Both threads are between frames; the present thread may still show a target again for the
        // menus until it takes the show mutex.
        std::scoped_lock locks(sharedResources->showMutex, sharedResources->presentMutex,
                               sharedResources->targetsMutex);
        // All three mutexes are taken in one step, which avoids a deadlock over their order. The
        // old targets go before the manager learns the new count, so none of the old count is left
        // beside new ones.
        workloadQueue->updateMultisampling();
        sharedResources->renderTargetManager.destroyTargets();
        sharedResources->interpolationTargets.clear();
        sharedResources->renderTargetManager.setMultisampling(multisampling);
    }
    // Runs before the reset below, so that the state has moved to the new count by the time the
    // single-sampled objects are freed.
    state->updateMultisampling(multisampling.sampleCount, ramShaderLibrary.get(), ramShaderCache.get());
    if (multisampling.sampleCount < 2) {
        // The state no longer draws with them.
        ramShaderCache.reset();
        ramShaderLibrary.reset();
    }
    shaderCache->waitForUberPipelines();
    if (ramShaderCache != nullptr) ramShaderCache->waitForUberPipelines();
}

// Depends on multisampling being up to date, so callers set that first. The pair is built with a
// default Multisampling and does not depend on the actual count: going from 4 samples to 2 keeps
// the existing pair, while going from 1 to 4 builds it.
void Application::makeRAMShaders() {
    if (multisampling.sampleCount >= 2 && ramShaderLibrary == nullptr) {
        ramShaderLibrary = std::make_unique<ShaderLibrary>(usesHDR, usesHardwareResolve);
        ramShaderLibrary->setupCommonShaders(*renderInterface, *device);
        ramShaderLibrary->setupMultisamplingShaders(*renderInterface, *device, Multisampling());
        ramShaderCache = std::make_unique<ShaderCache>(1, 1);
        ramShaderCache->setup(device.get(), renderInterface->getCapabilities().shaderFormat, *ramShaderLibrary,
                              Multisampling());
    }
}

bool Application::loadConfiguration() {
    // Answers true when no file is wanted, because setup takes false as the cue to write one.
    if (!appConfig.useConfigurationFile || userPaths.isEmpty()) return true;
    std::ifstream stream(userPaths.configurationFile);
    if (!stream) return false;
    // Read into a local first, so a file that fails halfway leaves userConfig as it was.
    UserConfiguration loaded;
    if (!loaded.read(stream)) return false;
    loaded.validate();
    userConfig = loaded;
    return true;
}

bool Application::saveConfiguration() {
    if (!appConfig.useConfigurationFile || userPaths.isEmpty()) return true;
    // The whole text is built in memory before the file is touched, so a failed write of the
    // settings leaves the old file in place.
    std::ostringstream text;
    if (!userConfig.write(text)) return false;
    if (!zanth::platform::replace_file(userPaths.configurationFile, text.str())) {
        std::fprintf(stderr, "Unable to write %s\n",
                     zanth::platform::escaped_path(userPaths.configurationFile).c_str());
        return false;
    }
    return true;
}

} // namespace Lumara
