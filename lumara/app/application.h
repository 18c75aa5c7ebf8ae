// The renderer's top object: it takes the host's core record and configuration, chooses the graphics
// API and device, owns every renderer component and starts the renderer's threads. The host then calls
// it once per graphics task (processDisplayLists), once per video-interface update (updateScreen) and
// whenever its configuration changes. Everything but setFullScreen and the listener filters runs on the
// host's graphics thread.
#pragma once

#include "ferrin/render_device.h"
#include "ferrin/render_interface.h"
#include "ferrin/render_swap_chain.h"
#include "lumara/app/application_configuration.h"
#include "lumara/app/application_core.h"
#include "lumara/app/application_window.h"
#include "lumara/app/emulator_configuration.h"
#include "lumara/app/enhancement_configuration.h"
#include "lumara/app/profiling_timer.h"
#include "lumara/app/user_configuration.h"
#include "lumara/app/user_paths.h"
#include "lumara/frame/vi.h"
#include "lumara/shaders/multisampling.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Lumara {

class BufferUploader;
class DisplayListProcessor;
class FrameRendering;
class DesktopFileDialog;
class GameEditor;
class Workload;
struct GameEditorContext;
class PresentQueue;
class RenderWorker;
class ShaderCache;
class ShaderLibrary;
class State;
class TextureCache;
class TextureCacheSource;
class WorkloadQueue;
struct SharedFrameResources;

class Application : public ApplicationWindow::Listener {
public:
    // What setup answers.
    enum SetupResult : std::uint32_t {
        SetupSuccess = 0,
        SetupDynamicLibrariesMissing = 1,
        SetupGraphicsAPINotAvailable = 2,
        SetupGraphicsInterfaceFailed = 3,
        SetupNoDevice = 4,
    };

    Application(const ApplicationCore& core, const ApplicationConfiguration& configuration);
    // Releases whatever end() left, then the window, the display-list processor and the user paths.
    ~Application() override;

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Builds every component and starts the threads; the first failing step answers its result (after
    // a line on standard error) and leaves what it made to the destructor. Called once.
    std::uint32_t setup(std::uint64_t threadId);
    // Releases the components in the order that lets each one's users go first.
    void end();

    // One graphics task from RDRAM + address (HLE), or the raw RDP commands up to RDRAM + endAddress
    // (0: no end).
    void processDisplayLists(std::uint8_t* rdram, std::uint32_t address, std::uint32_t endAddress, bool hle);
    // One video-interface update.
    void updateScreen();

    // Hand the configurations to the renderer's threads through the shared frame resources.
    void updateUserConfig(bool sizeDependentChange);
    void updateEnhancementConfig();
    void updateEmulatorConfig();
    // Rebuilds everything that depends on the sample count after the antialiasing changed.
    void updateMultisampling();
    void setFullScreen(bool fullscreen);
    // Returns once the renderer's threads finished every workload and present handed to them and the
    // shader cache dropped its pending and compiled specialised shaders.
    void waitForIdle();

    // The renderer's user folder's configuration file; both do nothing unless the configuration asks
    // for the file. False when nothing could be read (or written).
    bool loadConfiguration();
    bool saveConfiguration();

    // F1..F4 as 0..3: the inspector, nothing, the present thread's guest-memory view, the texture
    // cache's second list.
    void processDeveloperShortcut(std::uint32_t index);

    bool usesWindowMessageFilter() override;
    bool sdlEventFilter(SDL_Event* event) override;

    // The fourteen video registers as the core's pointers show them now, masked to their widths.
    VI readVI() const;

    // The chosen API in UserConfiguration::GraphicsAPI numbering.
    std::int32_t chosenGraphicsAPI() const { return static_cast<std::int32_t>(chosenAPI); }

    ApplicationCore core;
    UserConfiguration userConfig;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    ApplicationConfiguration appConfig;
    UserConfiguration::GraphicsAPI chosenAPI = UserConfiguration::GraphicsAPI::Automatic;
    bool inspectorCreated = false;
    UserPaths userPaths;

    std::unique_ptr<DisplayListProcessor> dlProcessor;
    std::unique_ptr<State> state;
    std::unique_ptr<ApplicationWindow> appWindow;
    std::unique_ptr<ferrin::RenderDevice> device;
    std::unique_ptr<ferrin::RenderSwapChain> swapChain;
    std::unique_ptr<RenderWorker> framebufferGraphicsWorker;
    // Numbered 1 to 6: the state's three (draw data, vertex data, tile textures), then the workload
    // queue's three.
    std::array<std::unique_ptr<BufferUploader>, 6> uploaders;
    std::unique_ptr<RenderWorker> textureDirectWorker;
    std::unique_ptr<RenderWorker> textureCopyWorker;
    std::unique_ptr<RenderWorker> workloadGraphicsWorker;
    std::unique_ptr<RenderWorker> presentGraphicsWorker;
    std::unique_ptr<ShaderCache> shaderCache;
    // Single-sampled passes and pipelines for the frames the state draws for RDRAM, while the shared
    // targets are multisampled.
    std::unique_ptr<ShaderCache> ramShaderCache;
    std::unique_ptr<ShaderLibrary> ramShaderLibrary;
    std::unique_ptr<TextureCache> textureCache;
    std::unique_ptr<ShaderLibrary> shaderLibrary;
    std::unique_ptr<WorkloadQueue> workloadQueue;
    // What the workload thread draws frames with; goes once the queue's thread has stopped.
    std::unique_ptr<TextureCacheSource> textureSource;
    std::unique_ptr<FrameRendering> frameRendering;
    std::unique_ptr<PresentQueue> presentQueue;
    std::unique_ptr<SharedFrameResources> sharedResources;
    std::unique_ptr<ferrin::RenderInterface> renderInterface;
    // The inspector's window, drawn at full syncs in developer mode, and what it reaches.
    std::unique_ptr<GameEditor> gameEditor;
    std::unique_ptr<GameEditorContext> gameEditorContext;
    std::unique_ptr<DesktopFileDialog> fileDialog;

    std::uint32_t hardwareThreads = 1;
    Multisampling multisampling;
    bool usesHDR = false;
    bool usesHardwareResolve = true;
    bool usesIdleWork = true;
    // What setup found: the replacement-texture pool the texture cache may take.
    std::uint64_t replacementPoolBudget = 0;
    ProfilingTimer displayListTimer{120};
    ProfilingTimer screenUpdateTimer{120};

private:
    // Steps 6 to 8 of setup: the API, its interface and device, with the one Automatic fallback.
    std::uint32_t createInterfaceAndDevice();
    // Replaces interface and device for the API; false when the API has no device here.
    bool createDeviceFor(UserConfiguration::GraphicsAPI api, bool& unsupported);
    // The vendor and driver workarounds of step 10; answers non-zero when the Vulkan fallback failed.
    std::uint32_t applyDeviceWorkarounds(UserConfiguration::GraphicsAPI configuredAPI);
    void createComponents();
    void startThreads();
    // Releases the renderer's components in end()'s order.
    void releaseComponents();
    // Makes the single-sampled library and cache when the current multisampling needs them.
    void makeRAMShaders();
    // One frame of the game editor over the workload (application_inspector.cpp).
    void drawGameEditor(Workload& workload);
};

} // namespace Lumara
