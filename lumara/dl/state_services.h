// The renderer application's services as the renderer state uses them: filled by the application
// and copied whole by State::setup. The window, the swap chain and the application's two timers only
// serve the developer windows.
#pragma once

#include "ferrin/render_forward.h"

#include <cstdint>
#include <functional>

namespace Lumara {

class Application;
class ApplicationWindow;
class BufferUploader;
class DisplayListProcessor;
class PresentQueue;
class ProfilingTimer;
class RenderWorker;
class ShaderCache;
class ShaderLibrary;
class TextureCache;
class WorkloadQueue;
struct EmulatorConfiguration;
struct EnhancementConfiguration;
struct SharedFrameResources;
struct UserConfiguration;

struct StateServices {
    Application* application = nullptr;
    ApplicationWindow* appWindow = nullptr;
    DisplayListProcessor* dlProcessor = nullptr;
    ferrin::RenderDevice* device = nullptr;
    ferrin::RenderSwapChain* swapChain = nullptr;
    RenderWorker* framebufferGraphicsWorker = nullptr; // its command list is recorded by the state
    ShaderLibrary* shaderLibrary = nullptr;
    BufferUploader* drawDataUploader = nullptr;
    BufferUploader* vertexDataUploader = nullptr;
    BufferUploader* tileTextureUploader = nullptr;
    WorkloadQueue* workloadQueue = nullptr;
    PresentQueue* presentQueue = nullptr;
    SharedFrameResources* sharedResources = nullptr;
    ShaderCache* shaderCache = nullptr;
    TextureCache* textureCache = nullptr;
    const EmulatorConfiguration* emulatorConfig = nullptr;
    const EnhancementConfiguration* enhancementConfig = nullptr;
    const UserConfiguration* userConfig = nullptr;
    ProfilingTimer* displayListTimer = nullptr;
    ProfilingTimer* screenUpdateTimer = nullptr;
    uint32_t graphicsAPI = 0;
    // The developer windows' frame (the game editor), run at every full sync while developer mode is
    // on, before the workload is handed over; empty without them.
    std::function<void()> developerFrame;
};

} // namespace Lumara
