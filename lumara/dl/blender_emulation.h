// What the renderer can make of a draw call's blender settings: how many blender cycles run and are
// computed, whether the shaders reproduce them simply, and otherwise which approximation stands in.
// The end of a frame reads it to choose the shaders' blender path and to warn about a blender with
// neither; the debugger shows it for each draw call.
#pragma once

#include <cstdint>

namespace Lumara {

struct BlenderEmulation {
    // One cycle's inputs, P × A + M × B, and what they mean for the emulation.
    struct Cycle {
        uint32_t p = 0;                    // first colour
        uint32_t a = 0;                    // its factor
        uint32_t m = 0;                    // second colour
        uint32_t b = 0;                    // its factor
        bool passthrough = false;          // the cycle hands one colour on unchanged
        bool numeratorCanOverflow = false; // the factors need not sum to one
        bool usesFramebufferColor = false;
    };

    uint32_t cyclesUsed = 0;     // 1 in one-cycle mode, 2 in two-cycle mode, 0 in copy and fill
    uint32_t cyclesComputed = 0; // the cycles the blender really computes (the last only with force blend)
    Cycle cycles[2];             // inputs always; flags only for the computed cycles
    bool simpleEmulation = false;
    uint32_t approximation = 0; // without simple emulation: 1 or 2 names the approximation, 0 none

    BlenderEmulation(uint32_t otherModeL, uint32_t otherModeH);

    // Neither simple emulation nor an approximation: the frame warns about such a draw call.
    bool unsupported() const { return !simpleEmulation && approximation == 0; }
};

// Names of the blender's inputs by their two-bit value: "CC_OR_BLENDER" ... for P and M,
// "CC_ALPHA" ... for A, "ONE_MINUS_A" ... for B.
const char* blenderColorInputName(uint32_t value);
const char* blenderAInputName(uint32_t value);
const char* blenderBInputName(uint32_t value);

} // namespace Lumara
