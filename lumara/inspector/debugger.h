// The debugger's record: what the developer chose to see of the last frame (pause, the framebuffer
// and draw-call limits, interpolation weight, colouring, the free camera) and what the window and the
// pick popup focus on. The game editor keeps the one record for as long as the renderer lives; it is
// touched only on the Gfx Thread, where the renderer state reads its pause and snapshot. The
// renderer's worker threads see its settings only through the snapshot copied into each workload
// and present.
#pragma once

#include "lumara/frame/debugger_snapshot.h"
#include "lumara/frame/draw_data_records.h"
#include "lumara/inspector/debugger_camera.h"
#include "lumara/inspector/texture_replacement_pane.h"
#include "lumara/presets/draw_call_key.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Lumara {

class FileDialog;
class FramebufferManager;
class TextureCache;
class Workload;
struct DrawCall;
struct Present;
struct VI;

// What the debugger window reaches beyond the workload; a null member leaves its part out (the tile
// copies, the texture buttons and panes, the file buttons).
struct DebuggerServices {
    const FramebufferManager* framebufferManager = nullptr;
    TextureCache* textureCache = nullptr;
    FileDialog* fileDialog = nullptr;
    AddReplacement addReplacement;
};

// Where one draw call sits in a workload; ordered by pair, then projection, then call.
struct DrawCallIndices {
    uint32_t pair = 0;
    uint32_t projection = 0;
    uint32_t call = 0;

    auto operator<=>(const DrawCallIndices&) const = default;
};

// The frame counts the window shows, gathered by the colouring pass.
struct FrameStatistics {
    uint32_t drawCalls = 0;
    uint32_t triangles = 0;
    uint32_t framebufferPairs = 0;
    uint32_t rdramSynchronizations = 0;
};

// The colour of a transform group's draw calls: group 0 has a fixed grey, the automatic group one
// seeded by the draw call's lowest world transform, every other group one seeded by its id.
uint32_t transformGroupColor(uint32_t groupId, uint32_t minWorldTransformIndex);

class Debugger final : public DebuggerSnapshot {
public:
    // The tint of a draw call under a hovered node: (1, 0, 1, 0.5) packed.
    static const uint32_t highlightColor;
    // The ImGui popup that lists the picked draw calls; opened by the caller of pickDrawCalls.
    static constexpr const char* drawCallPopupId = "##popupCallindices";

    int32_t focusLoadOperation = -1; // load operation to open and scroll to; -1 none
    int32_t focusTile = -1;          // draw-call tile to open and scroll to; -1 none
    DrawCallIndices focusCall;
    DrawCallIndices hoveredCall; // written by the pick popup every frame
    // Whether hoveredCall names a call in this frame: its zero indices are also the frame's first call.
    bool callHovered = false;
    bool focusRequested = false; // open and scroll to the focus in this frame
    std::vector<DrawCallIndices> pickedCalls;
    bool paused = false;
    bool viewDepthBuffer = false;
    int32_t viewFramebufferIndex = -1; // last pair rendered and the one presented; -1 off
    uint32_t viewFramebufferAddress = 0;
    int32_t viewDrawCallIndex = -1; // last draw call rendered, in frame order; -1 off
    float interpolationWeight = 1.0f;
    DebuggerCamera camera;
    bool viewTransformGroups = false;
    bool viewNativeSamplers = false; // wins over viewTransformGroups

    bool isPaused() const override { return paused; }
    // The settings the workload thread reads, with the repeat flag of a paused frame handed over again.
    void copySnapshot(Workload& workload, bool repeat) const override;
    // The image to present in place of the video interface's, when a framebuffer is being viewed.
    void copySnapshot(Present& present) const override;

    // The debugger window, drawn into the current ImGui window: pause, view limits, colouring, the
    // frame's lists and its pair, projection and draw-call tree. `promote` is set, with `key` filled,
    // when "Create draw call mod" was pressed. Writes highlight colours into the workload, so it runs
    // only while no renderer thread reads it.
    void draw(const VI& vi, Workload& workload, const DebuggerServices& services, DrawCallKey& key,
              bool& promote);

    // Takes the view and projection of that projection's transform; a projection that does not
    // exist leaves the camera as it was.
    void setCameraFromProjection(const Workload& workload, uint32_t pair, uint32_t projection);
    // The draw calls whose rectangle or triangles lie under the cursor (VI image pixels), nearest
    // first, each once, into pickedCalls. True when the caller is to open drawCallPopupId; false,
    // with nothing changed, when there are none.
    bool pickDrawCalls(const Workload& workload, const Float4& cursor);
    // Draws the pick popup in the current inspector frame: hovering an entry highlights its draw
    // call, choosing one focuses it. Entries that no longer name a draw call are left out; a closed
    // popup forgets the picks. Returns focusRequested.
    bool drawCallPopup(Workload& workload);
    // Tints one draw call; indices that do not exist in the workload are ignored.
    static void highlightDrawCall(Workload& workload, const DrawCallIndices& indices);
    // Focuses what the workload's warning at this position names: the last draw call whose load
    // operations or tiles hold the warning's index, or the draw call a blender warning was raised
    // for. A warning that names nothing, or a position past the list, changes nothing.
    void focusWarning(const Workload& workload, uint32_t warningIndex);
    // Colours every draw call but the hovered one for the chosen view, follows the viewed pair's
    // image address, and counts the frame.
    FrameStatistics colourDrawCalls(Workload& workload);

    static std::string framebufferPairName(uint32_t pair);
    static std::string projectionName(const Workload& workload, uint32_t pair, uint32_t projection);
    // "Framebuffers #2 - Perspective #0 - Call #14".
    static std::string drawCallLabel(const Workload& workload, const DrawCallIndices& indices);
    // The draw call at these indices, or null when the workload has no such call (it changed since
    // the indices were taken).
    static DrawCall* findDrawCall(Workload& workload, const DrawCallIndices& indices);
    static const DrawCall* findDrawCall(const Workload& workload, const DrawCallIndices& indices);

private:
    struct DrawContext {
        Workload& workload;
        const DebuggerServices& services;
        DrawCallKey& key;
        bool& promote;
    };

    void drawFrameLists(const VI& vi, const DrawContext& context);
    void drawPair(const DrawContext& context, uint32_t pair);
    void drawProjection(const DrawContext& context, uint32_t pair, uint32_t projection, bool highlighted);
    // The content of one draw call's node (debugger_draw_call.cpp).
    void drawCallInspector(const DrawContext& context, uint32_t pair, uint32_t projection, uint32_t call);
    void drawTiles(const DrawContext& context, const DrawCall& call);
};

} // namespace Lumara
