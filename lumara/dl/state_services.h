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
class DebuggerSnapshot;
class DisplayListProcessor;
class PresentQueue;
class ProfilingTimer;
class RenderWorker;
class RendererTextureSource;
class ShaderCache;
class ShaderLibrary;
class TextureCache;
class WorkloadQueue;
class Workload;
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
    // Single-sampled passes and pipelines for the frames drawn for RDRAM while the shared targets are
    // multisampled; null while they are not (the shader library's and cache's are single-sampled then).
    ShaderLibrary* ramShaderLibrary = nullptr;
    ShaderCache* ramShaderCache = nullptr;
    TextureCache* textureCache = nullptr;
    RendererTextureSource* textureSource = nullptr; // the texture cache as frames drawn for RDRAM sample it
    const EmulatorConfiguration* emulatorConfig = nullptr;
    const EnhancementConfiguration* enhancementConfig = nullptr;
    const UserConfiguration* userConfig = nullptr;
    ProfilingTimer* displayListTimer = nullptr;
    ProfilingTimer* screenUpdateTimer = nullptr;
    uint32_t graphicsAPI = 0;
    // The developer windows' frame (the game editor) over a workload no renderer thread reads: run at
    // every full sync while developer mode is on, before the workload is handed over, and at every
    // screen update while the debugger is paused, on the last workload; empty without them.
    std::function<void(Workload&)> developerFrame;
    // The debugger's pause and the view settings copied into every workload and present; null
    // without a debugger.
    const DebuggerSnapshot* debugger = nullptr;
};

} // namespace Lumara
