/*
 * Decodes the blender inputs of both cycles from the other mode's low word, finds from both words
 * how many cycles are computed, and classes the draw call. The constructor does it all: flags are
 * worked out for the computed cycles and then decide between simple emulation, an approximation
 * and neither.
 */
#include "lumara/dl/blender_emulation.h"

#include <array>

namespace Lumara {

namespace {

constexpr uint32_t forceBlend = 1u << 14;

BlenderEmulation::Cycle inputs(uint32_t l, uint32_t cycle) {
    // The first cycle's fields start at bits 30, 26, 22 and 18, the second's two lower, at 28, 24,
    // 20 and 16.
    const uint32_t shift = cycle == 0 ? 0 : 2;
    BlenderEmulation::Cycle c;
    c.p = (l >> (30 - shift)) & 3;
    c.a = (l >> (26 - shift)) & 3;
    c.m = (l >> (22 - shift)) & 3;
    c.b = (l >> (18 - shift)) & 3;
    return c;
}

void analyse(BlenderEmulation::Cycle& c) {
    // A zero factor leaves one term of the sum. With B as one minus A, equal colours cancel the
    // factor: P × A + P × (1 − A) = P.
    c.passthrough = c.a == 3 || c.b == 3 || (c.b == 0 && c.p == c.m);
    c.numeratorCanOverflow = !c.passthrough && c.b != 0;
    c.usesFramebufferColor = c.p == 1 || c.m == 1;
}

bool normalised(const BlenderEmulation::Cycle& c) {
    return c.passthrough || c.b == 0;
}

} // namespace

BlenderEmulation::BlenderEmulation(uint32_t l, uint32_t h) {
    const uint32_t cycleType = (h >> 20) & 3;
    cyclesUsed = cycleType == 0 ? 1 : cycleType == 1 ? 2 : 0;
    // Without force blend the last cycle is left out, so two-cycle mode computes one and one-cycle
    // mode none. Testing for 0 first keeps the unsigned subtraction from wrapping in copy and
    // fill.
    cyclesComputed = (l & forceBlend) != 0 || cyclesUsed == 0 ? cyclesUsed : cyclesUsed - 1;
    cycles[0] = inputs(l, 0);
    cycles[1] = inputs(l, 1);
    if (cyclesComputed == 0) {
        simpleEmulation = true;
        return;
    }
    Cycle& first = cycles[0];
    analyse(first);
    if (cyclesComputed == 1) {
        simpleEmulation = normalised(first) || !first.usesFramebufferColor;
        return;
    }
    Cycle& second = cycles[1];
    analyse(second);
    simpleEmulation = (!first.usesFramebufferColor || first.passthrough) &&
                      !(second.numeratorCanOverflow && second.usesFramebufferColor);
    if (simpleEmulation || first.m != 1 || second.m != 1) return;
    // These settings also meet the wider condition below, so they must be tested first to get
    // approximation 1.
    if (first.p == 0 && first.a == 0 && first.b == 0 && second.p == 0 && second.a == 0 && second.b == 0) {
        approximation = 1;
    } else if (first.b == 0 && second.p == 0 && second.b == 0 && first.p != 1) {
        approximation = 2;
    }
}

const char* blenderColorInputName(uint32_t value) {
    static constexpr std::array<const char*, 4> names = {"CC_OR_BLENDER", "FRAMEBUFFER_COLOR", "BLEND_COLOR",
                                                         "FOG_COLOR"};
    return names[value & 3];
}

const char* blenderAInputName(uint32_t value) {
    static constexpr std::array<const char*, 4> names = {"CC_ALPHA", "FOG_ALPHA", "SHADE_ALPHA", "ZERO"};
    return names[value & 3];
}

const char* blenderBInputName(uint32_t value) {
    static constexpr std::array<const char*, 4> names = {"ONE_MINUS_A", "FRAMEBUFFER_ALPHA", "ONE", "ZERO"};
    return names[value & 3];
}

} // namespace Lumara
