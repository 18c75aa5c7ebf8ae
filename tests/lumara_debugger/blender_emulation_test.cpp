// The blender analysis over hand-built other-mode words: cycles used and computed, the per-cycle
// flags, simple emulation and the two approximations.
#include "lumara/dl/blender_emulation.h"

#include <gtest/gtest.h>

namespace blender_emulation_test {

using Lumara::BlenderEmulation;

// Force blend sits in the low other-mode word and the cycle type in bits 20 and 21 of the high
// word, so the two are passed to BlenderEmulation separately and never combined.
constexpr uint32_t forceBlend = 1u << 14;
constexpr uint32_t oneCycle = 0u << 20;
constexpr uint32_t twoCycle = 1u << 20;
constexpr uint32_t copyMode = 2u << 20;
constexpr uint32_t fillMode = 3u << 20;

// Packs eight two-bit selectors into the top half of the low word. The cycles interleave: p0 is at
// bit 30 and p1 at 28, a0 at 26 and a1 at 24, and so on down to b1 at 16. Nothing is masked, so a
// selector above 3 would spill into its neighbour. Left-out second-cycle selectors are 0.
uint32_t blender(uint32_t p0, uint32_t a0, uint32_t m0, uint32_t b0, uint32_t p1 = 0, uint32_t a1 = 0,
                 uint32_t m1 = 0, uint32_t b1 = 0) {
    return p0 << 30 | a0 << 26 | m0 << 22 | b0 << 18 | p1 << 28 | a1 << 24 | m1 << 20 | b1 << 16;
}

// Without force blend the last cycle in use is not computed, giving 0 of 1 or 1 of 2. Copy and
// fill modes use no blender cycle, even with the bit set.
TEST(BlenderEmulationTest, CyclesUsedAndComputed) {
    const struct {
        uint32_t l, h, used, computed;
    } cases[] = {
        {blender(0, 0, 1, 1), oneCycle, 1, 0},
        {blender(0, 0, 1, 1) | forceBlend, oneCycle, 1, 1},
        {blender(0, 0, 1, 1), twoCycle, 2, 1},
        {blender(0, 0, 1, 1) | forceBlend, twoCycle, 2, 2},
        {blender(0, 0, 1, 1) | forceBlend, copyMode, 0, 0},
        {blender(1, 0, 1, 1) | forceBlend, fillMode, 0, 0},
    };
    for (const auto& c : cases) {
        const BlenderEmulation e(c.l, c.h);
        EXPECT_EQ(e.cyclesUsed, c.used);
        EXPECT_EQ(e.cyclesComputed, c.computed);
    }
    // Nothing computed: simple, whatever the inputs say.
    const BlenderEmulation none(blender(0, 0, 1, 1), oneCycle);
    EXPECT_TRUE(none.simpleEmulation);
    EXPECT_FALSE(none.unsupported());
    // The selectors are still decoded, but the overflow flag stays clear. The same inputs do set
    // it once the cycle is computed, as the two-cycle test shows.
    EXPECT_FALSE(none.cycles[0].numeratorCanOverflow);
    EXPECT_EQ(none.cycles[0].m, 1u);
    EXPECT_EQ(none.cycles[0].b, 1u);
}

TEST(BlenderEmulationTest, AFramebufferPassthroughFirstCycleIsSimple) {
    // P and M both select the framebuffer and the weights are A and 1 - A, so the result is the
    // framebuffer colour whatever A is. Without force blend this is the one cycle computed.
    const BlenderEmulation e(blender(1, 0, 1, 0), twoCycle);
    EXPECT_EQ(e.cyclesComputed, 1u);
    EXPECT_TRUE(e.cycles[0].passthrough);
    EXPECT_TRUE(e.cycles[0].usesFramebufferColor);
    EXPECT_FALSE(e.cycles[0].numeratorCanOverflow);
    EXPECT_TRUE(e.simpleEmulation);
}

TEST(BlenderEmulationTest, OneComputedCycleIsSimpleWhenNormalisedOrNotReadingTheFramebuffer) {
    const struct {
        uint32_t l;
        bool simple;
    } cases[] = {
        {blender(0, 0, 1, 0), true},  // the usual alpha blend: normalised
        {blender(0, 0, 1, 1), false}, // pixel over memory with memory alpha
        {blender(0, 0, 2, 1), true},  // overflowing but without the framebuffer
        {blender(1, 3, 1, 2), true},  // A zero: passthrough
    };
    for (const auto& c : cases) {
        // Force blend makes the single cycle count; without it nothing would be computed and every
        // case would come out simple.
        const BlenderEmulation e(c.l | forceBlend, oneCycle);
        EXPECT_EQ(e.simpleEmulation, c.simple) << std::hex << c.l;
        EXPECT_EQ(e.unsupported(), !c.simple);
    }
}

// Selector 0 for P in the second cycle is the first cycle's result. The simple cases leave the
// framebuffer to a normalised second cycle, or have a first cycle that only passes a colour
// through. Approximation 1 stands for two lerps over the framebuffer, and 2 for the same pair when
// the first is weighted by shade alpha. With the framebuffer in P of the first cycle instead of M,
// neither applies.
TEST(BlenderEmulationTest, TwoComputedCyclesAndTheirApproximations) {
    const struct {
        const char* what;
        uint32_t l;
        bool simple;
        uint32_t approximation;
    } cases[] = {
        {"first overflows into the framebuffer", blender(0, 0, 1, 1, 0, 0, 1, 0), false, 0},
        {"two framebuffer lerps", blender(0, 0, 1, 0, 0, 0, 1, 0), false, 1},
        {"shade-alpha lerp then framebuffer lerp", blender(0, 2, 1, 0, 0, 0, 1, 0), false, 2},
        {"first lerps from the framebuffer colour", blender(1, 0, 2, 0, 0, 0, 1, 0), false, 0},
        {"first passes the framebuffer through", blender(1, 0, 1, 0, 0, 0, 1, 0), true, 0},
        {"second overflows into the framebuffer", blender(0, 0, 2, 0, 0, 0, 1, 1), false, 0},
        {"both pass through", blender(0, 3, 0, 0, 0, 3, 0, 0), true, 0},
        {"blend colour then framebuffer lerp", blender(2, 0, 3, 0, 0, 0, 1, 0), true, 0},
    };
    for (const auto& c : cases) {
        const BlenderEmulation e(c.l | forceBlend, twoCycle);
        EXPECT_EQ(e.cyclesComputed, 2u) << c.what;
        EXPECT_EQ(e.simpleEmulation, c.simple) << c.what;
        EXPECT_EQ(e.approximation, c.approximation) << c.what;
    }
    // The first case again, now by its flags: the overflow is in the first cycle alone, and with
    // no approximation to fall back on the whole mode is unsupported.
    const BlenderEmulation overflow(blender(0, 0, 1, 1, 0, 0, 1, 0) | forceBlend, twoCycle);
    EXPECT_TRUE(overflow.cycles[0].numeratorCanOverflow);
    EXPECT_TRUE(overflow.cycles[0].usesFramebufferColor);
    EXPECT_FALSE(overflow.cycles[1].numeratorCanOverflow);
    EXPECT_TRUE(overflow.unsupported());
}

// The arguments are raw selector values. A and B need separate tables because the same number
// means different things: 1 is fog alpha for A but framebuffer alpha for B.
TEST(BlenderEmulationTest, InputNames) {
    EXPECT_STREQ(Lumara::blenderColorInputName(0), "CC_OR_BLENDER");
    EXPECT_STREQ(Lumara::blenderColorInputName(3), "FOG_COLOR");
    EXPECT_STREQ(Lumara::blenderAInputName(1), "FOG_ALPHA");
    EXPECT_STREQ(Lumara::blenderAInputName(3), "ZERO");
    EXPECT_STREQ(Lumara::blenderBInputName(0), "ONE_MINUS_A");
    EXPECT_STREQ(Lumara::blenderBInputName(1), "FRAMEBUFFER_ALPHA");
}

} // namespace blender_emulation_test
