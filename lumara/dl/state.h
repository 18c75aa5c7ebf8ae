// The renderer's emulation state for one console: it owns the geometry (RSP) and rasteriser (RDP)
// states, holds the pending draw call the display-list handlers fill, and turns their state changes
// into draw calls, framebuffer pairs and texture loads of the workload being filled. It also raises
// the console's SP and DP interrupts, keeps the display-list return stack and the extended settings
// that hold for one frame. Used only on the thread that runs graphics tasks.
#pragma once

#include "lumara/app/profiling_timer.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state_services.h"
#include "lumara/frame/draw_attributes.h"
#include "lumara/frame/draw_call.h"
#include "lumara/frame/framebuffer_manager.h"
#include "lumara/frame/framebuffer_operation.h"
#include "lumara/frame/vi.h"
#include "lumara/frame/vi_history.h"
#include "lumara/presets/preset_libraries.h"
#include "lumara/textures/texture_manager.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace Lumara {

struct DisplayList;
class FramebufferRAMRendering;
struct DrawCallTile;
struct FramebufferPair;
struct Present;
class Workload;

class State {
public:
    // Every byte the renderer may read of guest memory lies below this physical address.
    static uint32_t defaultRDRAMSize();

    // rdram: guest memory's base (physical address 0); miInterrupt: the host's MI interrupt word;
    // checkInterrupts: called after an interrupt bit was raised. rdramSize bounds every read.
    State(uint8_t* rdram, uint32_t* miInterrupt, std::function<void()> checkInterrupts,
          uint32_t rdramSize = defaultRDRAMSize());
    ~State();

    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Copies the services; with a usable framebuffer worker and a shader library, makes what draws
    // frames for RDRAM.
    void setup(const StateServices& services);
    // The shared targets' sample count changed: what draws frames for RDRAM is made again with the
    // single-sampled library and cache (null: the shared ones), and the level the shader flags carry
    // follows the count.
    void updateMultisampling(uint32_t sampleCount, ShaderLibrary* ramShaderLibrary, ShaderCache* ramShaderCache);
    // 0, 1, 2 or 3 for 1, 2, 4 or 8 samples; another count leaves the level as it is.
    void updateMultisamplingLevel(uint32_t sampleCount);
    void reset();
    // The pending draw call back to its reset values with every attribute marked changed.
    void resetDrawCall();

    void markAttributeChanged(uint32_t attribute) { changedAttributes.set(attribute); }
    // flush when any attribute changed; returns whether one had.
    bool flushIfChanged();
    // Closes the pending draw call into the current pair's last projection (nothing without
    // triangles).
    void flush();
    // Copies every changed attribute into the pending draw call and empties the change set.
    void applyChangedAttributes();

    // Closes the workload's current framebuffer pair with the reason (FramebufferPair::FlushReason);
    // nothing when no pair is open.
    void submitFramebufferPair(uint32_t endReason);
    void moveFramebufferOperations(FramebufferPair& pair);
    bool hasPendingFramebufferOperations() const;
    // Once after each full sync, at the start of the next display list: snapshots the framebuffers'
    // bytes for the frame's pairs and uploads those the CPU wrote since, to be patched into their
    // targets or dropped when the next pair closes (framebuffer_writes.cpp).
    void checkFramebufferWrites();

    // Calls deeper than this are not remembered, so a list that calls itself cannot grow the stack
    // without bound; their ENDDL then returns to an outer caller.
    static constexpr size_t ReturnStackDepth = 64;
    void pushReturnAddress(DisplayList* cursor);
    // Null when the stack is empty, which ends the display list.
    DisplayList* popReturnAddress();

    uint8_t* fromRDRAM(uint32_t offset) const { return rdram + offset; }
    // The bytes the renderer may read, bounded to RDRAM.
    RDRAMView rdramView() const { return {rdram, rdramSize}; }

    void dpInterrupt();
    void spInterrupt();

    // The end of a frame: the FULLSYNC command's work before it raises the DP interrupt. Closes the
    // frame's draw calls and pair, completes them, replays their texture loads and hands the
    // workload to the ring; then the next slot is made ready and the frame's extended settings end.
    void fullSync();
    // Replays the TMEM loads of one pair's draw calls and settles what their tiles sample; both
    // cursors run across the pairs of a frame.
    void replayLoadOperations(Workload& current, FramebufferPair& pair, uint32_t& loadCursor,
                              uint32_t& tileCursor);
    // Points a tile that samples a tile copy needing reinterpretation at the frame's reinterpretation
    // of it, appending the operation that makes it to the pair's start operations when it is new.
    void reinterpretTileCopy(Workload& current, FramebufferPair& pair, const DrawCall& call,
                             DrawCallTile& callTile, const TextureSource& source);
    // What the texture manager reads: TMEM, guest memory, the recorded loads and the dump folder.
    TextureSource textureSource() const;
    // Gives the workload the next id and ties it to the present filled last.
    void stampWorkload(Workload& current, uint8_t repeat);
    // One reading of the video registers: a present is published when the registers, the shown
    // image or a CPU-written shown framebuffer changed, or always when early (a finished frame
    // presented at once).
    void updateScreen(const VI& vi, bool early);
    // While the debugger is paused: the last frame drawn and shown again with its current settings.
    // True when it is still paused afterwards, and the registers are not to be read.
    bool repeatPausedFrame();
    void stampPresent(Present& present, uint32_t repeat);
    // Uploads the shown framebuffer when the CPU wrote into it since its last check (its RDRAM bytes
    // no longer match its hash): its rows go to the present as the WriteChanges that draw them into
    // its target. True when the present carries them.
    bool uploadShownFramebuffer(uint32_t address, const VI::Size& size, uint8_t pixelSize, Present& present);

    // The display-list processor's extended opcode: the low byte of the argument, 0 to switch
    // extended commands off.
    void enableExtendedGBI(uint32_t opcode);
    void disableExtendedGBI();

    void beginDisplayListTimer() { displayListTimer.start(); }
    void endDisplayListTimer() { displayListTimer.end(); }

    // Extended settings that hold until the end of the frame.
    void setRefreshRate(uint16_t rate) { refreshRate = rate; }
    void setRenderToRAM(uint8_t value) { renderToRAMOverride = value; }
    void setResolutionScale(float scale) { resolutionScale = scale; }
    void setExtendedRDRAMAddressing(bool on) { extendedRDRAMAddressing = on; }
    // s and t in quarter units.
    void setTexcoordWrap(int16_t s, int16_t t);
    // Back to their values at construction (after every full sync).
    void resetExtendedState();

    // Bracket the draw calls of one background image, keyed by its replacement hash (0: none).
    void beginDrawCallGroup(uint64_t key);
    void endDrawCallGroup();

    // Vertices, triangles, texture loads and draw calls, in that order.
    using GeometryCounts = std::array<uint64_t, 4>;
    // What every frame so far has added, the one being filled included: what bounds the work of one
    // display list across its full syncs.
    GeometryCounts geometryAdded();

    // The workload being filled: the slot at the workload ring's write cursor.
    Workload& workload();
    // Its current framebuffer pair.
    FramebufferPair& currentFramebufferPair();

    uint8_t* rdram = nullptr;
    uint32_t* miInterrupt = nullptr;
    std::function<void()> checkInterrupts;
    std::unique_ptr<RSP> rsp;
    std::unique_ptr<RDP> rdp;
    FramebufferManager framebufferManager;
    // Draws the frames that must reach RDRAM; null without a GPU.
    std::unique_ptr<FramebufferRAMRendering> ramRendering;
    TextureManager textureManager;
    std::filesystem::path textureDumpFolder; // empty while textures are not dumped
    std::vector<uint64_t> evictedHashes;     // kept between full syncs for its storage
    uint64_t frameCounter = 0;
    GeometryCounts handedGeometry{}; // what the frames handed to the ring added
    DrawCall drawCall;
    DrawAttributes changedAttributes;
    uint32_t groupPairIndex = 0;
    uint32_t groupProjectionIndex = 0;
    uint32_t groupDrawCallIndex = 0;
    uint32_t groupDrawCallCount = 0;
    uint64_t groupKey = 0; // 0: no group open
    bool lightsActive = false;
    std::vector<FramebufferOperation> pendingFramebufferOperations;
    std::vector<uint32_t> pendingDiscards;
    std::vector<DisplayList*> returnStack;
    uint32_t rdpHalf1 = 0; // the last RDPHALF_1 and RDPHALF_2 words
    uint32_t rdpHalf2 = 0;
    float lightPickScale = 1.5f;
    float lightPickRange = 25000.0f;
    bool lightPickEnabled = false;
    bool materialOverrideEnabled = false;
    float materialOverrideValue = 1.0f;
    // The renderer's preset libraries, changed only by the preset editors on this thread.
    PresetLibraries presets;
    uint64_t presetLightsDropped = 0; // preset lights a full workload light list had no room for
    uint32_t displayListAddress = 0;
    uint64_t displayListCounter = 0;
    bool framebufferWriteCheck = true;
    std::vector<Framebuffer*> changedFramebuffers; // kept between checks for its storage
    uint32_t lastWorkloadCursor = 0;
    uint64_t lastScreenHash = 0;
    uint32_t framesSinceVIChange = 0;
    VI lastVI;
    VIHistory viHistory;
    ProfilingTimer displayListTimer{120};
    ProfilingTimer screenUpdateTimer{120};
    ProfilingTimer viTimer{120};
    bool userConfigSaveRequested = false;
    uint64_t workloadCounter = 0;
    uint64_t presentCounter = 0;
    uint32_t multisamplingLevel = 0;
    StateServices ext;
    // The interpolation matcher's wrap periods of texture coordinates, then eight zero bytes.
    struct TexcoordWrap {
        float s = defaultWrapPeriod;
        float t = defaultWrapPeriod;
        uint8_t reserved[8] = {};
    };
    static constexpr float defaultWrapPeriod = 8092.0f;
    TexcoordWrap texcoordWrap;
    uint16_t refreshRate = 0xFFFF;        // 0xFFFF: derived from the video history
    uint8_t renderToRAMOverride = 0xFF;   // 0xFF: the emulator configuration decides
    bool markerRegionOpen = false;
    float resolutionScale = 1.0f;
    bool extendedRDRAMAddressing = false; // addresses with bit 31 set bypass segments
    uint32_t rdramSize = 0;

private:
    // Registers the framebuffers a closing pair drew into.
    void registerFramebuffers(Workload& current, uint32_t pairIndex);
    // The draw call's tiles and TMEM load range, when combine, other mode or texture state changed.
    void setupTextures();
    // What draws frames for RDRAM, with the single-sampled library when there is one.
    void makeRAMRendering();
    // Settles which call tiles can sample their tile copy or TMEM directly, with the developer
    // messages about tiles.
    void checkCallTiles(Workload& current);
    // Index starts, shader descriptions and render parameters of every draw call of the frame.
    void completeDrawCalls(Workload& current);
    // The scene lights of the enabled lights presets, then the material of every draw call from its
    // defaults and the matching presets, with their lights; with light picking on, each perspective
    // projection's strongest light.
    void applyMaterials(Workload& current);
    // The frame's draw data onto the GPU, awaited.
    void uploadDrawData(RenderWorker* worker);
    // Replays every pair's texture loads; with `renderToRAM`, draws the pairs in batches between the
    // replays and writes their framebuffers back into RDRAM.
    void replayFrame(Workload& current, bool renderToRAM, bool gpu, uint32_t loadCursor, uint32_t tileCursor);
    // Presents the frame at once when a pair drew the image the video interface shows.
    void presentEarly(Workload& current);
    bool presentEarlyMode() const;
};

} // namespace Lumara
