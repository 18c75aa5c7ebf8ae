// The renderer application's setup: API and device choice with its fallbacks, then the components in
// the order their users need them, then the renderer's threads.
#include "lumara/app/application.h"

#include "ferrin/d3d12/factory.h"
#include "ferrin/vulkan/factory.h"
#include "lumara/app/device_workarounds.h"
#include "lumara/app/dynamic_libraries.h"
#include "lumara/app/graphics_api_check.h"
#include "lumara/app/resource_budgets.h"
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

#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <string>

namespace Lumara {

namespace {

using GraphicsAPI = UserConfiguration::GraphicsAPI;

// Adds no line break, so each message carries its own. The flush gets the text out before the
// caller returns its failure code.
void fail(const char* line) {
    std::fputs(line, stderr);
    std::fflush(stderr);
}

// Everything but D3D12 yields Vulkan, Automatic included, so the API has to be resolved before it
// gets here.
std::unique_ptr<ferrin::RenderInterface> createInterface(GraphicsAPI api) {
    return api == GraphicsAPI::D3D12 ? ferrin::CreateD3D12Interface() : ferrin::CreateVulkanInterface();
}

} // namespace

// Reports two kinds of failure: unsupported is set when the API is ruled out before anything is
// created, and stays false when the interface or device could not be made. The first kind leaves
// the current interface and device untouched.
bool Application::createDeviceFor(GraphicsAPI api, bool& unsupported) {
    const std::string_view message = unsupportedGraphicsAPIMessage(api);
    unsupported = !message.empty();
    if (unsupported) {
        // The message is a string_view, which need not end in a null character, so it is copied
        // into a string for fputs.
        fail(std::string(message).c_str());
        return false;
    }
    // The old device goes before the interface that created it is replaced. If the new interface
    // is null, device stays null too, and the caller can tell from renderInterface which step
    // failed.
    device.reset();
    renderInterface = createInterface(api);
    if (renderInterface != nullptr) device = renderInterface->createDevice("");
    return device != nullptr;
}

std::uint32_t Application::createInterfaceAndDevice() {
    chosenAPI = UserConfiguration::resolveGraphicsAPI(userConfig.graphicsAPI);
    if (device == nullptr) {
        bool unsupported = false;
        if (!createDeviceFor(chosenAPI, unsupported)) {
            if (unsupported) return SetupGraphicsAPINotAvailable;
            // Only an Automatic setting may switch APIs, and it does so once: if it resolved to
            // D3D12 and no device came up, Vulkan is tried. An API the user picked by name goes
            // straight to the checks below.
            if (userConfig.graphicsAPI == GraphicsAPI::Automatic) {
                if (chosenAPI == GraphicsAPI::D3D12) {
                    std::fputs("Unable to initialize a D3D12 device. Falling back to Vulkan.\n", stderr);
                    chosenAPI = GraphicsAPI::Vulkan;
                } else {
                    std::fputs("Unable to initialize a Vulkan device. Falling back to D3D12.\n", stderr);
                    chosenAPI = GraphicsAPI::D3D12;
                }
                device.reset();
                renderInterface.reset();
                // A second failure that is not unsupported falls through, and the checks below
                // choose its result.
                if (!createDeviceFor(chosenAPI, unsupported) && unsupported) return SetupGraphicsAPINotAvailable;
            }
        }
    }
    // Tested before the device, since without an interface there is no device either and the more
    // exact result would be lost.
    if (renderInterface == nullptr) {
        fail("Unable to initialize graphics API.\n");
        return SetupGraphicsInterfaceFailed;
    }
    if (device == nullptr) {
        fail("Unable to find compatible graphics device.\n");
        return SetupNoDevice;
    }
    return SetupSuccess;
}

// Takes the configured API beside the chosen one, because the setting may be Automatic while
// chosenAPI is already a concrete API. The device must exist by now.
std::uint32_t Application::applyDeviceWorkarounds(GraphicsAPI configuredAPI) {
    const ferrin::RenderDeviceDescription& description = device->getDescription();
    DeviceWorkaroundInput input;
    input.chosenAPI = chosenAPI;
    input.configuredAPI = configuredAPI;
    input.vendorId = description.vendor;
    input.driverVersion = description.driverVersion;
    input.deviceName = description.name;
    input.deviceType = description.type;
    input.hardwareResolve = userConfig.hardwareResolve;
    input.internalColorFormat = userConfig.internalColorFormat;
    input.preferHDR = device->getCapabilities().preferHDR;
    const DeviceWorkarounds workarounds = decideDeviceWorkarounds(input);
    // Both answers are used later: the shader libraries are built with the resolve flag, and
    // startThreads hands over the idle pipeline depending on the other.
    usesHardwareResolve = workarounds.hardwareResolve;
    usesIdleWork = workarounds.idleWork;
    if (!workarounds.fallBackToVulkan) return SetupSuccess;

    std::fputs("Falling back to Vulkan due to device workaround.\n", stdout);
    // The description above may refer into the device released here, so nothing below reads it.
    device.reset();
    renderInterface = ferrin::CreateVulkanInterface();
    if (renderInterface == nullptr) {
        fail("Unable to initialize graphics API.\n");
        return SetupGraphicsInterfaceFailed;
    }
    // Has to follow the switch, because the swap chain's frame latency and the API number given to
    // the queues and the state come from chosenAPI.
    chosenAPI = GraphicsAPI::Vulkan;
    device = renderInterface->createDevice("");
    if (device == nullptr) {
        fail("Unable to find compatible graphics device.\n");
        return SetupNoDevice;
    }
    return SetupSuccess;
}

std::uint32_t Application::setup(std::uint64_t threadId) {
    if (!DynamicLibraries::load()) {
        fail("Failed to load dynamic libraries. Make sure the dependencies are next to the Plugin's DLL.\n");
        return SetupDynamicLibrariesMissing;
    }
    // A missing or unreadable file is replaced with the current settings, so the next start finds
    // one. A failed save does not stop setup.
    if (!loadConfiguration()) saveConfiguration();

    dlProcessor = std::make_unique<DisplayListProcessor>();
    // The host's callback is captured by value, and a null one is tolerated at the time of the
    // call, so the state can raise interrupts without checking for it.
    state = std::make_unique<State>(core.RDRAM, core.MI_INTR_REG, [check = core.checkInterrupts] {
        if (check != nullptr) check();
    });
    dlProcessor->setup(state.get());

    appWindow = std::make_unique<ApplicationWindow>();
    // Without a window (one of its own that could not be made) the swap chain step fails setup.
    if (core.window != nullptr) {
        appWindow->setup({reinterpret_cast<std::uintptr_t>(core.window)}, this, threadId);
    } else {
        appWindow->create("Lumara", this);
    }
    // Has to run before createComponents, which copies the refresh rate into the shared resources.
    appWindow->detectRefreshRate();

    const GraphicsAPI configuredAPI = userConfig.graphicsAPI;
    if (const std::uint32_t result = createInterfaceAndDevice(); result != SetupSuccess) return result;

    const ferrin::RenderDeviceDescription& description = device->getDescription();
    std::printf("Device Name: %s\n", description.name.c_str());
    std::printf("Device Vendor: 0x%X\n", description.vendor);
    std::printf("Driver Version: 0x%" PRIx64 "\n", description.driverVersion);
    std::fflush(stdout);

    if (const std::uint32_t result = applyDeviceWorkarounds(configuredAPI); result != SetupSuccess) return result;

    // Decided after the workarounds, since a fallback may have replaced the device and the
    // Automatic case asks the final one for its preference. The shader library, colour format and
    // render targets all follow this flag.
    switch (userConfig.internalColorFormat) {
    case UserConfiguration::InternalColorFormat::High:
        usesHDR = true;
        break;
    case UserConfiguration::InternalColorFormat::Automatic:
        usesHDR = device->getCapabilities().preferHDR;
        break;
    default:
        usesHDR = false;
        break;
    }

    // The hook gets the final interface and device; any earlier and a fallback could free what it
    // was given.
    if (RenderHookInit init = getRenderHookInit(); init != nullptr) init(renderInterface.get(), device.get());

    createComponents();
    // createComponents has no result of its own: a null swap chain means it stopped early, with no
    // shader library, queues or shared resources. startThreads uses all of those, so setup must
    // end here.
    if (swapChain == nullptr) {
        fail("Unable to create the swap chain.\n");
        return SetupGraphicsInterfaceFailed;
    }
    startThreads();
    return SetupSuccess;
}

// Builds each component after those it takes pointers to, in one pass on the calling thread. The
// queues are created here but get their contexts in startThreads, so the shared resources can be
// filled first.
void Application::createComponents() {
    for (std::unique_ptr<BufferUploader>& uploader : uploaders) {
        uploader = std::make_unique<BufferUploader>(device.get());
    }
    using ferrin::RenderCommandListType;
    framebufferGraphicsWorker =
        std::make_unique<RenderWorker>(device.get(), "Framebuffer Graphics", RenderCommandListType::DIRECT);
    textureDirectWorker = std::make_unique<RenderWorker>(device.get(), "Texture Direct", RenderCommandListType::DIRECT);
    textureCopyWorker = std::make_unique<RenderWorker>(device.get(), "Texture Copy", RenderCommandListType::COPY);
    workloadGraphicsWorker =
        std::make_unique<RenderWorker>(device.get(), "Workload Graphics", RenderCommandListType::DIRECT);
    presentGraphicsWorker =
        std::make_unique<RenderWorker>(device.get(), "Present Graphics", RenderCommandListType::DIRECT);

    const ferrin::RenderDeviceCapabilities& capabilities = device->getCapabilities();
    ferrin::RenderSwapChainDesc swapChainDesc;
    swapChainDesc.renderWindow = appWindow->window();
    swapChainDesc.format = ferrin::RenderFormat::B8G8R8A8_UNORM;
    swapChainDesc.textureCount =
        userConfig.displayBuffering == UserConfiguration::DisplayBuffering::Triple ? 3 : 2;
    swapChainDesc.presentWaitEnabled = capabilities.presentWait;
    // Stays 0 without present wait. With it, Vulkan gets 2 and D3D12 gets 1.
    swapChainDesc.maxFrameLatency = capabilities.presentWait ? (chosenAPI == GraphicsAPI::Vulkan ? 2 : 1) : 0;
    // A window handle of 0 skips the creation and leaves the swap chain null, which setup reports
    // as a failure.
    if (presentGraphicsWorker->commandQueue != nullptr && swapChainDesc.renderWindow.window != 0) {
        swapChain = presentGraphicsWorker->commandQueue->createSwapChain(swapChainDesc);
    }
    if (swapChain == nullptr) return;

    const ferrin::RenderFormat colorFormat =
        usesHDR ? ferrin::RenderFormat::R16G16B16A16_UNORM : ferrin::RenderFormat::R8G8B8A8_UNORM;
    // A count of 1, 2, 4 or 8 is its own RenderSampleCount bit.
    const std::uint32_t samples = userConfig.msaaSampleCount();
    // Colour and depth must both support the count. With supported bits 1, 2 and 4 the mask is 7:
    // 4 samples give 7 & 4 = 4 and pass, while 8 samples give 7 & 8 = 0 and turn antialiasing off.
    // The setting itself is changed, so the count read next and the copy given to the shared
    // resources agree with it.
    if ((device->getSampleCountsSupported(colorFormat) & samples) == 0 ||
        (device->getSampleCountsSupported(ferrin::RenderFormat::D32_FLOAT) & samples) == 0) {
        userConfig.antialiasing = UserConfiguration::Antialiasing::None;
    }
    multisampling = Multisampling(userConfig.msaaSampleCount(), capabilities.sampleLocations);

    shaderLibrary = std::make_unique<ShaderLibrary>(usesHDR, usesHardwareResolve);
    shaderLibrary->setupCommonShaders(*renderInterface, *device);
    shaderLibrary->setupMultisamplingShaders(*renderInterface, *device, multisampling);

    // The ubershader takes at most its own number of pipeline workers of the second count.
    const WorkerCounts counts = workerCounts(hardwareThreads);
    shaderCache = std::make_unique<ShaderCache>(counts.shaderCacheFirst, counts.shaderCacheSecond);
    shaderCache->setup(device.get(), renderInterface->getCapabilities().shaderFormat, *shaderLibrary, multisampling);
    // Needs the multisampling set above; with a single sample it makes nothing.
    makeRAMShaders();

    // The qualifier is needed because the member of the same name hides the function inside the
    // class.
    replacementPoolBudget = Lumara::replacementPoolBudget(device->getDescription().dedicatedVideoMemory);
    textureCache = std::make_unique<TextureCache>(textureDirectWorker.get(), textureCopyWorker.get(),
                                                  counts.textureStreaming, shaderLibrary.get());
    textureCache->setReplacementPoolMaxSize(replacementPoolBudget);

    workloadQueue = std::make_unique<WorkloadQueue>();
    textureSource = std::make_unique<TextureCacheSource>(*textureCache);
    frameRendering =
        std::make_unique<FrameRendering>(workloadGraphicsWorker.get(), shaderLibrary.get(), textureSource.get());
    // Installed before startThreads sets the queue up, so the drawing side is in place when the
    // first workload arrives.
    frameRendering->install(*workloadQueue);
    presentQueue = std::make_unique<PresentQueue>();
    sharedResources = std::make_unique<SharedFrameResources>();
    {
        std::lock_guard lock(sharedResources->settingsMutex);
        // The same hand-over as updateUserConfig(false), done before the queues are set up, so the
        // settings are already pending when they first look.
        sharedResources->userConfiguration = userConfig;
        sharedResources->settingsPending = true;
        sharedResources->targetsInvalid = false;
        sharedResources->settingsApplied = false;
    }
    {
        std::lock_guard lock(sharedResources->settingsMutex);
        sharedResources->emulatorConfiguration = emulatorConfig;
    }
    {
        std::lock_guard lock(sharedResources->settingsMutex);
        sharedResources->enhancementConfiguration = enhancementConfig;
    }
    {
        std::lock_guard lock(sharedResources->settingsMutex);
        const std::uint32_t width = swapChain->getWidth();
        const std::uint32_t height = swapChain->getHeight();
        // The change flag is raised only when the size differs from the one the shared resources
        // started with.
        if (width != sharedResources->swapChainWidth || height != sharedResources->swapChainHeight) {
            sharedResources->swapChainWidth = width;
            sharedResources->swapChainHeight = height;
            sharedResources->swapChainSizeChanged = true;
        }
    }
    {
        std::lock_guard lock(sharedResources->settingsMutex);
        sharedResources->displayRefreshRate = appWindow->getRefreshRate();
    }
    // The targets must match the sample count and colour format the shader library was built for,
    // so both values come from the same members.
    sharedResources->renderTargetManager.setMultisampling(multisampling);
    sharedResources->renderTargetManager.setUsesHDR(usesHDR);
}

// Connects the finished components by raw pointer; the Application keeps ownership, and
// releaseComponents stops the queues before freeing what they were given. The two queues refer to
// each other, which works because both objects exist before either is set up. The state comes
// last, so it hands work to queues that are ready.
void Application::startThreads() {
    WorkloadQueue::Context workloadContext;
    workloadContext.device = device.get();
    workloadContext.worker = workloadGraphicsWorker.get();
    workloadContext.matchingUploader = uploaders[3].get();
    workloadContext.pairUploader = uploaders[4].get();
    workloadContext.reserveUploader = uploaders[5].get();
    workloadContext.presentQueue = presentQueue.get();
    workloadContext.sharedResources = sharedResources.get();
    workloadContext.shaderCache = shaderCache.get();
    workloadContext.textureCache = textureCache.get();
    // When a workaround turned idle work off, both idle fields keep their defaults.
    if (usesIdleWork) {
        workloadContext.idlePipeline = shaderLibrary->idle.pipeline.get();
        workloadContext.idlePipelineLayout = shaderLibrary->idle.pipelineLayout.get();
    }
    workloadContext.graphicsAPI = static_cast<std::uint32_t>(chosenAPI);
    workloadQueue->setup(workloadContext);

    PresentQueue::Context presentContext;
    presentContext.window = appWindow.get();
    presentContext.device = device.get();
    presentContext.swapChain = swapChain.get();
    presentContext.worker = presentGraphicsWorker.get();
    presentContext.workloadQueue = workloadQueue.get();
    presentContext.sharedResources = sharedResources.get();
    presentContext.shaderLibrary = shaderLibrary.get();
    presentContext.graphicsAPI = static_cast<std::uint32_t>(chosenAPI);
    presentQueue->setup(presentContext);

    StateServices services;
    services.application = this;
    services.appWindow = appWindow.get();
    services.dlProcessor = dlProcessor.get();
    services.device = device.get();
    services.swapChain = swapChain.get();
    services.framebufferGraphicsWorker = framebufferGraphicsWorker.get();
    services.shaderLibrary = shaderLibrary.get();
    services.drawDataUploader = uploaders[0].get();
    services.vertexDataUploader = uploaders[1].get();
    services.tileTextureUploader = uploaders[2].get();
    services.workloadQueue = workloadQueue.get();
    services.presentQueue = presentQueue.get();
    services.sharedResources = sharedResources.get();
    services.shaderCache = shaderCache.get();
    services.textureCache = textureCache.get();
    services.textureSource = textureSource.get();
    // The state gets the Application's live settings, while the queues are given the shared
    // resources with the locked copies. A change to these members is therefore visible to the
    // state before any update call.
    services.emulatorConfig = &emulatorConfig;
    services.enhancementConfig = &enhancementConfig;
    services.userConfig = &userConfig;
    services.displayListTimer = &displayListTimer;
    services.screenUpdateTimer = &screenUpdateTimer;
    services.graphicsAPI = static_cast<std::uint32_t>(chosenAPI);
    // The editor has to exist before the state is set up, because the services carry the address
    // of its debugger. The file dialog is picked up later, at the editor's first frame.
    gameEditor = std::make_unique<GameEditor>();
    fileDialog = std::make_unique<DesktopFileDialog>();
    services.developerFrame = [this](Workload& workload) { drawGameEditor(workload); };
    services.debugger = &gameEditor->debugger;
    // Null when rendering with a single sample. updateMultisampling passes the state the current
    // pair again after a change.
    services.ramShaderLibrary = ramShaderLibrary.get();
    services.ramShaderCache = ramShaderCache.get();
    state->setup(services);
    // Uses the count that createComponents settled on, which may be 1 although the configuration
    // file asked for more.
    state->updateMultisamplingLevel(multisampling.sampleCount);
    state->rdp->bindRawCommandTable();
}

} // namespace Lumara
