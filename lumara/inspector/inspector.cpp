#include "lumara/inspector/inspector.h"

#include "lumara/inspector/inspector_vulkan_backend.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

namespace Lumara {

namespace {

// Button events beyond these, all between two frames, are left to the back end, which sees the buttons
// as they are when a frame begins.
constexpr std::size_t maxButtonEvents = 8;

// ImGui's index of an SDL mouse button; -1 for the buttons it does not tell apart.
int imguiButton(std::uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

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
        takePointer();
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

void Inspector::recordPointer(const SDL_Event& event) {
    if (event.type == SDL_MOUSEMOTION) {
        motionPointer_ = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE) {
        motionPointer_.reset();
    } else if ((event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
               buttonEvents_.size() < maxButtonEvents) {
        const int button = imguiButton(event.button.button);
        if (button < 0) return;
        buttonEvents_.push_back({ImVec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)), button,
                                 event.type == SDL_MOUSEBUTTONDOWN});
    }
}

void Inspector::takePointer() {
    ImGuiIO& io = ImGui::GetIO();
    if (buttonEvents_.empty()) {
        // Every button event was taken: the buttons are as the window system has them now.
        if (motionPointer_) io.MousePos = *motionPointer_;
        for (std::size_t b = 0; b < buttonsDown_.size(); ++b) buttonsDown_[b] = io.MouseDown[b];
    } else {
        const ButtonEvent next = buttonEvents_.front();
        io.MousePos = next.position;
        if (next.position.x == framePointer_.x && next.position.y == framePointer_.y) {
            buttonsDown_[static_cast<std::size_t>(next.button)] = next.down;
            buttonEvents_.pop_front();
        }
        for (std::size_t b = 0; b < buttonsDown_.size(); ++b) io.MouseDown[b] = buttonsDown_[b];
    }
    framePointer_ = io.MousePos;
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
    recordPointer(event);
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
