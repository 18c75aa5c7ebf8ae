// Walks the display lists of graphics tasks: hands each 64-bit command to the handler the current
// microcode's command table holds for its opcode, re-identifies the microcode at task starts and
// LOAD_UCODE commands, and runs raw RDP command ranges whose last command may straddle into the next
// range. One per renderer application, used only on the thread that runs graphics tasks.
#pragma once

#include "lumara/dl/gbi.h"
#include "lumara/dl/gbi_manager.h"

#include <cstdint>

namespace Lumara {

class State;

class DisplayListProcessor {
public:
    // Called before every command of a display list with (user value, state, the command's RDRAM
    // offset, w0, w1).
    using CommandHook = void (*)(uint64_t user, State* state, uint32_t address, uint32_t w0, uint32_t w1);

    // A walk runs at most this many commands: a list that never ends cannot hold the graphics thread.
    static constexpr uint64_t MaxCommandsPerList = uint64_t(1) << 22;
    // A walk adds at most this many vertices, and as many triangles, texture loads and draw calls, to
    // the frames it fills, counted across its full syncs: a list that loops over geometry cannot fill
    // memory or hold the game for a minute. A frame of the console's draws a few tens of thousands.
    static constexpr uint64_t MaxGeometryPerList = uint64_t(1) << 18;
    // A walk runs at most this many full syncs. A game's task ends one frame, at times a few (a frame
    // drawn in parts, a picture drawn for a later frame); sixteen leaves room for any of them. Each
    // one hashes every tracked framebuffer, replays the frame's texture loads and hands a workload to
    // the ring, waiting while the ring is full: a list that loops over one would hold the graphics
    // thread for seconds with little geometry.
    static constexpr uint64_t MaxFullSyncsPerList = 16;

    // database: the microcode signatures to identify by (the built-in ones unless a test names others).
    explicit DisplayListProcessor(const GBIDatabase& database = GBIDatabase::builtIn());

    DisplayListProcessor(const DisplayListProcessor&) = delete;
    DisplayListProcessor& operator=(const DisplayListProcessor&) = delete;

    void setup(State* state);

    // Makes the microcode at these RDRAM addresses current. taskStart: called at a task's start
    // (otherwise by a LOAD_UCODE command, which flushes the pending draw call first).
    void loadUCode(uint32_t textAddress, uint32_t dataAddress, bool taskStart);
    // Walks the display list at RDRAM offset address, whose host pointer is list.
    void processDisplayLists(uint32_t address, DisplayList* list);
    // Runs the raw RDP commands from first up to, not including, last.
    void processRDPLists(uint32_t address, uint8_t* first, uint8_t* last);

    State* state = nullptr;
    GBIManager gbiManager;
    GBI* currentGBI = nullptr;
    uint8_t extendedOpcode = 0;
    GBIFunction extendedFunction = nullptr;
    CommandHook commandHook = nullptr;
    uint64_t commandHookUser = 0;
    uint32_t lastTextAddress = 0;
    uint32_t lastDataAddress = 0;

private:
    // Runs the raw command the cursor points at (when its slot holds a handler), on a copy of the
    // cursor: raw handlers do not move the walk.
    void runRawCommand(DisplayList* command);
};

} // namespace Lumara
