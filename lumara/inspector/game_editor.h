// The "Game editor" window: one inspector frame with the tabs "Configuration", "Textures", "Debugger"
// and "Render", built on the graphics thread at every full sync while developer mode is on. Edits of the
// configurations reach the renderer's threads through the shared frame resources at the end of the frame.
// A draw call handed over by the debugger's "Create draw call mod" opens the "Draw call library" window
// beside it, drawn on the same thread as the library's matching.
#pragma once

#include "ferrin/render_device.h"
#include "ferrin/render_swap_chain.h"
#include "lumara/app/emulator_configuration.h"
#include "lumara/app/enhancement_configuration.h"
#include "lumara/app/profiling_timer.h"
#include "lumara/app/user_configuration.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/shared_frame_resources.h"
#include "lumara/frame/vi.h"
#include "lumara/inspector/debugger.h"
#include "lumara/inspector/gizmo_drawing.h"
#include "lumara/inspector/preset_draw_call_inspector.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

namespace Lumara {

class Inspector;
class Workload;

// Everything the window reads and edits, owned by the renderer application and its state. Pointers
// that may be null leave their part of the window out (tests give only what they look at).
struct GameEditorContext {
    PresentQueue* presentQueue = nullptr;
    UserConfiguration* userConfig = nullptr;
    EmulatorConfiguration* emulatorConfig = nullptr;
    EnhancementConfiguration* enhancementConfig = nullptr;
    SharedFrameResources* sharedResources = nullptr;
    bool* inspectorOpened = nullptr;       // cleared by the first frame after an opening
    bool* userConfigChanged = nullptr;     // the renderer state's mark: the application saves and clears it
    bool* hardwareResolve = nullptr;       // the shader library's switch, set at once by its combo
    bool usesHDR = false;                  // the shader library's colour format
    std::function<void()> updateMultisampling;

    // The renderer state's preset libraries, which the "Draw call library" window edits; null leaves
    // the window out.
    PresetLibraries* presets = nullptr;

    // The debugger's frame: the workload no renderer thread reads now (set for every frame), the last
    // video-interface registers, and what the draw-call nodes reach.
    Lumara::Workload* workload = nullptr;
    const VI* vi = nullptr;
    DebuggerServices debuggerServices;

    // Texture dumping: the renderer state's dump folder (empty: not dumping) and dumped hashes.
    std::filesystem::path* textureDumpFolder = nullptr;
    std::set<std::uint64_t>* dumpedHashes = nullptr;
    std::function<std::filesystem::path()> pickFolder; // empty path: cancelled

    // The Render tab's figures.
    enum Timer : std::uint32_t {
        Present,
        RendererCPU,
        RendererGPU,
        Matching,
        Workload,
        DisplayListAPI,
        DisplayListCPU,
        UpdateScreenAPI,
        UpdateScreenVIChanged,
        UpdateScreenCPU,
        TimerCount
    };
    std::array<const ProfilingTimer*, TimerCount> timers{};
    std::uint64_t replacementPoolUsed = 0; // bytes
    std::uint64_t replacementPoolCached = 0;
    std::uint64_t replacementPoolLimit = 0;
    std::function<std::uint64_t()> averageStreamLoadTime; // microseconds
    std::function<std::uint64_t()> specializedShaders;
    std::atomic<bool>* ubershadersOnly = nullptr;
    std::atomic<bool>* ubershadersVisible = nullptr;
    std::uint32_t displayRefreshRate = 0; // the window's monitor
};

class GameEditor {
public:
    // One frame of the window; nothing while the inspector is closed.
    void draw(const GameEditorContext& context);

    // The renderer's debugger record: lives as long as the renderer, read by its state for the pause
    // and the view snapshot.
    Debugger debugger;
    // The editor of the renderer's draw-call preset library, which lives as long as the renderer too:
    // the debugger's "Create draw call mod" hands it the chosen draw call.
    PresetDrawCallLibraryInspector drawCallLibraryEditor;

private:
    // What one frame changed.
    struct Marks {
        bool resolution = false;
        bool userConfig = false;
        bool emulator = false;
        bool enhancement = false;
    };

    void drawConfigurationTab(const GameEditorContext& context, const Inspector& inspector, Marks& marks);
    void drawConfigurationFields(const GameEditorContext& context, const Inspector& inspector, Marks& marks);
    void drawTexturesTab(const GameEditorContext& context);
    void drawDebuggerTab(const GameEditorContext& context);
    // The draw-call library's list and the selected preset's properties under it, from the first
    // hand-over of a draw call until the window is closed.
    void drawDrawCallLibrary(const GameEditorContext& context);
    // Flies the free camera and picks draw calls under a right click, on the game's image outside the
    // window; true when the pick popup chose a draw call to focus.
    bool drawOverGame(const GameEditorContext& context, const Inspector& inspector);
    // The view the game's image is drawn with: the free camera's while it flies, else the frame's first
    // perspective projection's; none without one.
    std::optional<GizmoView> gizmoView(const GameEditorContext& context, const Inspector& inspector) const;
    void drawRenderTab(const GameEditorContext& context, const Inspector& inspector);
    // The window's place and size for its first frame without saved settings.
    static void placeFirstTime();
    static void handOver(const GameEditorContext& context, const Marks& marks);

    // The colour format the renderer started with (the first frame's); 3 until then.
    std::int32_t initialColorFormat_ = 3;
    DebuggerCamera::Cursor lastCursor_;
    bool drawCallLibraryOpen_ = false;
    bool drawCallLibraryFocus_ = false; // brought forward when it opens
};

} // namespace Lumara
