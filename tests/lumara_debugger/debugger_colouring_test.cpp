// The colouring pass and the frame counts: native-sampler colours, transform-group colours from the
// seeded generator (computed here from its formula), the hovered call left alone, and the viewed
// pair's image address.
#include "lumara/frame/color_packing.h"
#include "lumara/frame/transform_group.h"
#include "lumara/inspector/debugger.h"

#include "debugger_workload.h"

#include <gtest/gtest.h>

namespace debugger_colouring_test {

using Lumara::Debugger;
using Lumara::float4ToRGBA32;
using Lumara::Projection;
using zanth::test::DebuggerWorkload;

// r1 then r2 of the linear congruential generator seeded with `seed`.
std::pair<float, float> lcg(uint32_t seed) {
    // The arithmetic relies on unsigned wraparound: 2^32 is the generator's modulus, so a wider
    // type would give different colours.
    uint32_t state = seed * 1664525u + 1013904223u;
    // The low 24 bits divided by 2^24 give a value from 0 up to but not including 1. A float holds
    // 24 significant bits, so the conversion loses nothing.
    const float r1 = static_cast<float>(state & 0xFFFFFFu) / 16777216.0f;
    state = state * 1664525u + 1013904223u;
    const float r2 = static_cast<float>(state & 0xFFFFFFu) / 16777216.0f;
    return {r1, r2};
}

uint32_t taggedGroupColor(uint32_t id) {
    const auto [r1, r2] = lcg(id);
    // Red lies in 0.25 to 1 and green stays below 0.25, so tagged groups come out reddish whatever
    // the id. The second draw feeds red and the first feeds green; swapping them would change each
    // colour.
    return float4ToRGBA32({0.25f + 0.75f * r2, 0.25f * r1, 0.0f, 0.5f});
}

uint32_t automaticGroupColor(uint32_t worldIndex) {
    const auto [r1, r2] = lcg(worldIndex);
    // The automatic colours mirror this in blue, with the draws the other way round: the first
    // feeds the strong channel and the second feeds green. The blue part never falls below 0.25,
    // so the two kinds of group cannot be confused.
    return float4ToRGBA32({0.0f, 0.25f * r2, 0.25f + 0.75f * r1, 0.5f});
}

// Every call has three triangles, which makes the triangle total below a plain multiple of the
// number of calls.
Lumara::DrawCall callWithTiles(uint32_t first, uint32_t count, uint16_t world = 0) {
    Lumara::DrawCall call;
    call.tileIndex = first;
    call.tileCount = count;
    call.minWorldTransformIndex = world;
    call.triangleCount = 3;
    return call;
}

// Perspective calls over world transforms 0 to 3: transforms 0 and 1 in tagged group 77, 2 in the
// never-interpolated group, 3 automatic; a rectangle projection after them.
void fillGroupedFrame(DebuggerWorkload& frame) {
    Lumara::Workload& w = frame.workload;
    Lumara::TransformGroup tagged;
    tagged.id = 77;
    Lumara::TransformGroup never;
    never.id = Lumara::TransformGroup::neverInterpolated;
    Lumara::TransformGroup automatic;
    automatic.id = Lumara::TransformGroup::automaticId;
    w.transformGroups = {tagged, never, automatic};
    // Entry i is the position in transformGroups of world transform i's group, not the group's id:
    // transforms 0 and 1 map to entry 0, 2 to entry 1 and 3 to entry 2.
    w.worldTransformGroups = {0, 0, 1, 2};
    frame.addPair();
    frame.addProjection(Projection::Perspective);
    for (uint16_t world = 0; world < 4; world++) frame.addCall(callWithTiles(0, 0, world));
    frame.addProjection(Projection::Rectangle);
    // This call uses world transform 0, which belongs to the tagged group, so if it stays
    // uncoloured the projection type is the reason.
    frame.addCall(callWithTiles(0, 0, 0));
}

TEST(DebuggerColouringTest, TransformGroupsGetStableSeededColours) {
    DebuggerWorkload frame;
    fillGroupedFrame(frame);
    Debugger debugger;
    debugger.viewTransformGroups = true;
    // The second pass must give the same colours, so they depend on the seed alone and not on how
    // often the pass has run or what it left behind.
    for (int repeat = 0; repeat < 2; repeat++) {
        debugger.colourDrawCalls(frame.workload);
        EXPECT_EQ(frame.call(0, 0, 0).highlightColor, taggedGroupColor(77));
        EXPECT_EQ(frame.call(0, 0, 1).highlightColor, taggedGroupColor(77));
        EXPECT_EQ(frame.call(0, 0, 2).highlightColor, float4ToRGBA32({0.25f, 0.25f, 0.25f, 0.5f}));
        // Automatic groups all carry the same id, so the seed is the world transform index, 3
        // here. Seeding by id would give all of them one colour.
        EXPECT_EQ(frame.call(0, 0, 3).highlightColor, automaticGroupColor(3));
        EXPECT_EQ(frame.call(0, 1, 0).highlightColor, 0u);
    }
    // Guards the helper itself: if it returned one colour for every id, the checks above would
    // prove little.
    EXPECT_NE(taggedGroupColor(77), taggedGroupColor(78));

    debugger.viewTransformGroups = false;
    // With the view switched off the pass writes 0 over the colours of the previous run, so
    // nothing stale stays on screen.
    debugger.colourDrawCalls(frame.workload);
    EXPECT_EQ(frame.call(0, 0, 0).highlightColor, 0u);
}

TEST(DebuggerColouringTest, NativeSamplersWinAndTheHoveredCallKeepsItsHighlight) {
    DebuggerWorkload frame;
    Lumara::Workload& w = frame.workload;
    // Tile 0 keeps its default sampler index and counts as not native. Tiles 1 to 3 get nonzero
    // indices and count as native.
    w.rdpTiles.resize(4, Lumara::RDPTile{});
    w.rdpTiles[1].samplerIndex = 3;
    w.rdpTiles[2].samplerIndex = 1;
    w.rdpTiles[3].samplerIndex = 2;
    frame.addPair();
    frame.addProjection(Projection::Perspective);
    frame.addCall(callWithTiles(0, 2)); // one of two native
    frame.addCall(callWithTiles(2, 2)); // both native
    frame.addCall(callWithTiles(0, 1)); // none native
    frame.addCall(callWithTiles(0, 0)); // no tiles
    frame.addCall(callWithTiles(3, 4)); // runs past the tile list: the missing ones are not native

    Debugger debugger;
    debugger.viewNativeSamplers = true;
    // Both views are on at once, so the colours below also show that the sampler view takes
    // precedence over the transform groups.
    debugger.viewTransformGroups = true;
    debugger.hoveredCall = {0, 0, 4};
    debugger.callHovered = true;
    // The highlight has to be set before the colouring pass, because the pass skips the hovered
    // call and does not paint it.
    Debugger::highlightDrawCall(w, debugger.hoveredCall);
    debugger.colourDrawCalls(w);
    // Blue marks a mix of native and other tiles, green all native, red none native, and grey a
    // call without tiles.
    EXPECT_EQ(frame.call(0, 0, 0).highlightColor, float4ToRGBA32({0.25f, 0.25f, 0.75f, 0.5f}));
    EXPECT_EQ(frame.call(0, 0, 1).highlightColor, float4ToRGBA32({0.25f, 0.75f, 0.25f, 0.5f}));
    EXPECT_EQ(frame.call(0, 0, 2).highlightColor, float4ToRGBA32({0.75f, 0.25f, 0.25f, 0.5f}));
    EXPECT_EQ(frame.call(0, 0, 3).highlightColor, float4ToRGBA32({0.25f, 0.25f, 0.25f, 0.5f}));
    EXPECT_EQ(frame.call(0, 0, 4).highlightColor, Debugger::highlightColor);

    // With nothing hovered the zero indices are just the frame's first call, coloured like the rest.
    debugger.hoveredCall = {};
    debugger.callHovered = false;
    // The first call is tinted on purpose: the pass must paint over it, because callHovered, and
    // not the zero indices, decides which call is left alone.
    Debugger::highlightDrawCall(w, {0, 0, 0});
    debugger.colourDrawCalls(w);
    EXPECT_EQ(frame.call(0, 0, 0).highlightColor, float4ToRGBA32({0.25f, 0.25f, 0.75f, 0.5f}));
}

TEST(DebuggerColouringTest, CountsAndTheViewedImageAddress) {
    DebuggerWorkload frame;
    frame.addPair(0x1000, 0x2000);
    frame.addProjection(Projection::Perspective);
    frame.addCall(callWithTiles(0, 0));
    frame.addCall(callWithTiles(0, 0));
    frame.addPair(0x3000, 0x4000);
    frame.pair(1).syncRequired = true;
    frame.addProjection(Projection::Rectangle);
    frame.addCall(callWithTiles(0, 0));
    frame.addPair(0x5000, 0x6000);
    frame.addProjection(Projection::Rectangle);
    frame.addCall(callWithTiles(0, 0));

    Debugger debugger;
    Lumara::FrameStatistics counts = debugger.colourDrawCalls(frame.workload);
    EXPECT_EQ(counts.drawCalls, 4u);
    EXPECT_EQ(counts.triangles, 12u);
    EXPECT_EQ(counts.framebufferPairs, 3u);
    EXPECT_EQ(counts.rdramSynchronizations, 2u); // the pair that asks and the last one
    // The viewed pair's index is still -1, so the pass finds no pair to take an address from and
    // leaves the address at 0.
    EXPECT_EQ(debugger.viewFramebufferAddress, 0u);

    debugger.viewFramebufferIndex = 1;
    debugger.colourDrawCalls(frame.workload);
    // Pair 1 was added with 0x3000 as its colour image and 0x4000 as its depth image, and
    // viewDepthBuffer chooses between them.
    EXPECT_EQ(debugger.viewFramebufferAddress, 0x3000u);
    debugger.viewDepthBuffer = true;
    debugger.colourDrawCalls(frame.workload);
    EXPECT_EQ(debugger.viewFramebufferAddress, 0x4000u);
    debugger.viewFramebufferIndex = 7; // no such pair: the address stays
    debugger.colourDrawCalls(frame.workload);
    EXPECT_EQ(debugger.viewFramebufferAddress, 0x4000u);

    DebuggerWorkload empty;
    counts = debugger.colourDrawCalls(empty.workload);
    // The counts are unsigned, so a sum of 0 means that each is 0. An empty frame has no last pair
    // and so adds no synchronization either.
    EXPECT_EQ(counts.drawCalls + counts.triangles + counts.framebufferPairs + counts.rdramSynchronizations,
              0u);
}

} // namespace debugger_colouring_test
