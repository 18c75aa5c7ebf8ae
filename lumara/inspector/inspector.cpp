#include "lumara/inspector/inspector.h"

#include "lumara/inspector/inspector_vulkan_backend.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

namespace Lumara {

namespace {

// Button events beyond these, all between two frames, take the pointer's place when the frame begins.
constexpr std::size_t maxButtonPositions = 8;

bool isKeyIndex(SDL_Scancode scancode) {
    return scancode >= 0 && scancode < SDL_NUM_SCANCODES;
}

} // namespace

Inspector::Inspector(ferrin::RenderDevice* device, ferrin::RenderSwapChain* swapChain, std::uint32_t graphicsAPI,
                     SDL_Window* sdlWindow)
    : device_(device), swapChain_(swapChain), graphicsAPI_(graphicsAPI), sdlWindow_(sdlWindow) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    plotContext_ = plot::createContext();
    ImGui::StyleColorsDark();
    // The atlas with the library's default font is built here: the 1.86 render back ends upload it
    // but do not build it, and an inspector without a render back end still needs it for its frames.
    ImGui::GetIO().Fonts->Build();
    // Without an input back end nothing measures the window: the size is the swap chain's at each
    // frame, or stays as set on the IO record.
    ImGui::GetIO().DisplaySize = ImVec2(0.0f, 0.0f);

    if (sdlWindow_ != nullptr) ImGui_ImplSDL2_InitForVulkan(sdlWindow_);
    // Direct3D 12 does not exist on this platform: its API value leaves the inspector without a
    // render back end, like any other value but Vulkan.
    if (graphicsAPI_ == 1 && device_ != nullptr && swapChain_ != nullptr) {
        renderBackend_ = createVulkanInspectorBackend(*device_, *swapChain_);
    }
}

Inspector::~Inspector() {
    renderBackend_.reset();
    if (sdlWindow_ != nullptr) ImGui_ImplSDL2_Shutdown();
    plot::destroyContext(plotContext_);
    // Writes the settings file, when a frame loaded the settings, to the name that iniFilename_ holds.
    ImGui::DestroyContext(context_);
}

void Inspector::setIniFilename(const std::filesystem::path& path) {
    // Paths are UTF-8 bytes on this platform already.
    iniFilename_ = path.string();
    ImGui::GetIO().IniFilename = iniFilename_.c_str();
}

void Inspector::newFrame() {
    mutex_.lock();
    if (sdlWindow_ != nullptr) {
        ImGui_ImplSDL2_NewFrame();
        // The back end puts the pointer where it is now; a button that went down or up since the last
        // frame is seen where it did, so that a click made while frames are slow lands on its place.
        if (!buttonPositions_.empty()) {
            ImGui::GetIO().MousePos = buttonPositions_.front();
            buttonPositions_.pop_front();
        }
    } else if (swapChain_ != nullptr) {
        ImGui::GetIO().DisplaySize =
            ImVec2(static_cast<float>(swapChain_->getWidth()), static_cast<float>(swapChain_->getHeight()));
    }
    if (renderBackend_ != nullptr) renderBackend_->newFrame();
    ImGui::NewFrame();
    // This frame has seen the keys down: the key-ups held back for them count from the next one.
    keysDownSinceFrame_.reset();
    for (SDL_Event& keyUp : heldKeyUps_) ImGui_ImplSDL2_ProcessEvent(&keyUp);
    heldKeyUps_.clear();
    gizmos_.newFrame(gizmos_.appData());
}

void Inspector::endFrame() {
    ImGui::Render();
    mutex_.unlock();
}

void Inspector::draw(ferrin::RenderCommandList* commandList) {
    std::lock_guard lock(mutex_);
    ImDrawData* drawData = ImGui::GetDrawData();
    if (drawData != nullptr && renderBackend_ != nullptr) renderBackend_->draw(drawData, commandList);
}

bool Inspector::handleSdlEvent(const SDL_Event& event) {
    if (sdlWindow_ == nullptr) return false;
    const ImGuiIO& io = ImGui::GetIO();
    // ImGui 1.86 sees only whether a key is down when a frame begins, so a key let go before any frame
    // saw it go down would be lost (a quick tap while frames are slow): its key-up waits for a frame.
    if (event.type == SDL_KEYUP && isKeyIndex(event.key.keysym.scancode) &&
        keysDownSinceFrame_.test(event.key.keysym.scancode)) {
        heldKeyUps_.push_back(event);
        return io.WantCaptureKeyboard;
    }
    if ((event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
        buttonPositions_.size() < maxButtonPositions) {
        buttonPositions_.emplace_back(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
    }
    if (!ImGui_ImplSDL2_ProcessEvent(&event)) return false;
    if (event.type == SDL_KEYDOWN && isKeyIndex(event.key.keysym.scancode)) {
        keysDownSinceFrame_.set(event.key.keysym.scancode);
    }
    switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return io.WantCaptureKeyboard;
    default:
        return false;
    }
}

} // namespace Lumara
