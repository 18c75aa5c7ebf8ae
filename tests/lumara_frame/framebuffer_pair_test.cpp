// Framebuffer pairs, their projections and draw calls: storage reuse, what adding a draw call counts,
// and the fast-path test.
#include "lumara/frame/framebuffer_pair.h"

#include <gtest/gtest.h>

#include <string>

namespace framebuffer_pair_test {

using Lumara::DrawCall;
using Lumara::FixedRect;
using Lumara::FramebufferPair;
using Lumara::Projection;

// Builds FramebufferPair objects by hand, gives them draw calls that differ mainly in their two
// mode words, and checks what the pair derives from them. A projection has to be added before a
// draw call, because a draw call joins the projection added last. The cycle constants are the four
// values of a two-bit field at bit 20 of the high word. A reset goes back to the starting state
// but keeps the stored projections for reuse.
constexpr uint32_t cycleOne = 0u << 20;
constexpr uint32_t cycleTwo = 1u << 20;
constexpr uint32_t cycleCopy = 2u << 20;
constexpr uint32_t cycleFill = 3u << 20;
// Belongs to the low mode word, unlike the cycle constants, so it goes into the second argument of
// call().
constexpr uint32_t forceBlend = 1u << 14;

// Everything but the mode words keeps its default, so the scissor of such a call is empty unless a
// test sets it.
DrawCall call(uint32_t otherModeH, uint32_t otherModeL = 0) {
    DrawCall drawCall;
    drawCall.otherModeH = otherModeH;
    drawCall.otherModeL = otherModeL;
    return drawCall;
}

TEST(DrawRecords, NewDrawCallIsZeroWithEmptyRectangles) {
    const DrawCall drawCall;
    EXPECT_EQ(drawCall.rect, FixedRect());
    EXPECT_EQ(drawCall.scissor, FixedRect());
    EXPECT_EQ(drawCall.minWorldTransformIndex, 0);
    EXPECT_EQ(drawCall.triangleCount, 0u);
    EXPECT_EQ(drawCall.material.lightGroupMaskBits, 0u);
    EXPECT_FALSE(drawCall.changedAttributes.any());
    EXPECT_EQ(drawCall.shaderDescription, Lumara::ShaderDescription());
    EXPECT_FALSE(drawCall.presetFlag);
}

TEST(FramebufferPair, ProjectionsReuseStorageAfterReset) {
    FramebufferPair pair;
    // With no projection there is nothing to match, even for an index and type of zero, which a
    // cleared record would hold.
    EXPECT_FALSE(pair.lastProjectionMatches(0, 0));
    EXPECT_EQ(pair.addProjection(7, Projection::Perspective), 0u);
    EXPECT_TRUE(pair.lastProjectionMatches(7, Projection::Perspective));
    EXPECT_FALSE(pair.lastProjectionMatches(7, Projection::Orthographic));
    EXPECT_FALSE(pair.lastProjectionMatches(8, Projection::Perspective));
    pair.addDrawCall(call(cycleOne));
    pair.addDrawCall(call(cycleOne));
    EXPECT_EQ(pair.addProjection(0, Projection::Rectangle), 1u);
    EXPECT_EQ(pair.projectionCount, 2u);
    EXPECT_EQ(pair.projections[0].drawCallCount, 2u);

    pair.reset();
    // The old rectangle projection is still stored at index 1, so the match must go by
    // projectionCount and not by the size of the storage.
    EXPECT_FALSE(pair.lastProjectionMatches(0, Projection::Rectangle));
    // Entry 0 is reused. It held index 7, the perspective type and two draw calls, all of which
    // must be gone.
    EXPECT_EQ(pair.addProjection(0, Projection::Triangle), 0u);
    EXPECT_EQ(pair.projections.size(), 2u) << "the stored projections are kept";
    EXPECT_EQ(pair.projections[0].drawCallCount, 0u) << "old draw calls are not visible";
    EXPECT_EQ(pair.projections[0].transformIndex, 0u);
    EXPECT_EQ(pair.projections[0].type, uint32_t(Projection::Triangle));
}

TEST(FramebufferPair, AddingDrawCallsCountsDepthDitherAndFillRects) {
    FramebufferPair pair;
    EXPECT_TRUE(pair.allFillRects);
    pair.addProjection(0, Projection::Rectangle);
    // Bits 6 and 7 of the high word choose the dither counter: 2 shifted by 6 raises
    // ditherCounts[2].
    pair.addDrawCall(call(cycleFill | (2u << 6)));
    EXPECT_TRUE(pair.allFillRects) << "a fill rectangle keeps it";
    EXPECT_FALSE(pair.depthRead);
    EXPECT_EQ(pair.ditherCounts[2], 1u);

    pair.addProjection(3, Projection::Perspective);
    // Bit 4 of the low word marks a depth read and bit 5, used further down, a depth write. The
    // two flags are set independently.
    pair.addDrawCall(call(cycleFill | (1u << 6), 1u << 4));
    EXPECT_FALSE(pair.allFillRects) << "a fill in another projection kind ends it";
    EXPECT_TRUE(pair.depthRead);
    EXPECT_FALSE(pair.depthWrite);
    pair.addProjection(0, Projection::Rectangle);
    // This call alone would keep allFillRects, so the check after it shows that a later fill
    // rectangle does not bring the flag back.
    pair.addDrawCall(call(cycleFill | (3u << 6), 1u << 5));
    EXPECT_FALSE(pair.allFillRects) << "for good";
    EXPECT_TRUE(pair.depthWrite);
    EXPECT_EQ(pair.drawCallCount, 3u);
    EXPECT_EQ(pair.ditherCounts[0], 0u);
    EXPECT_EQ(pair.ditherCounts[1], 1u);
    EXPECT_EQ(pair.ditherCounts[3], 1u);

    pair.reset();
    // The flag returns to true, since a pair without draw calls holds nothing that breaks it.
    EXPECT_TRUE(pair.allFillRects);
    EXPECT_FALSE(pair.depthRead || pair.depthWrite);
    EXPECT_EQ(pair.ditherCounts[1], 0u);
    EXPECT_EQ(pair.drawCallCount, 0u);
}

TEST(FramebufferPair, ProjectionScissorIsTheUnionOfNonEmptyScissors) {
    FramebufferPair pair;
    pair.addProjection(0, Projection::Rectangle);
    DrawCall first = call(cycleOne);
    first.scissor = FixedRect(0, 0, 320, 240);
    DrawCall second = call(cycleOne);
    second.scissor = FixedRect(8, 8, 400, 100);
    // Keeps the default empty scissor: it must be counted as a draw call but leave the union as it
    // is.
    DrawCall unscissored = call(cycleOne);
    pair.addDrawCall(first);
    pair.addDrawCall(second);
    pair.addDrawCall(unscissored);
    const Projection& projection = pair.projections[0];
    // The union takes the smallest left and top, 0 and 0, and the largest right and bottom, 400
    // from the second call and 240 from the first.
    EXPECT_EQ(projection.scissor, FixedRect(0, 0, 400, 240));
    EXPECT_EQ(projection.drawCallCount, 3u);
    // The union lives on the projection only; each call keeps its own scissor.
    EXPECT_EQ(projection.drawCalls[1].scissor, second.scissor);
}

TEST(FramebufferPair, IsEmptyCountsOperationsToo) {
    FramebufferPair pair;
    EXPECT_TRUE(pair.isEmpty());
    // One operation is enough to make the pair non-empty, with no projection or draw call in it.
    pair.endOperations.push_back({});
    EXPECT_FALSE(pair.isEmpty());
    pair.reset();
    EXPECT_TRUE(pair.isEmpty());
    pair.startOperations.push_back({});
    EXPECT_FALSE(pair.isEmpty());
}

TEST(FramebufferPair, FastPathRefusesOnlyFramebufferReadingBlendersOfALoneRectangle) {
    struct Case {
        const char* what;
        uint32_t projectionType;
        uint32_t otherModeH;
        uint32_t otherModeL;
        bool allowed;
    };
    // The refused second-cycle value is the first-cycle one shifted right by two bits: 0x0C840000
    // becomes 0x03210000. With force blend, two-cycle mode is judged by its second cycle; without
    // it, by its first, while one-cycle mode then blends nothing. The value 0x0C800000 lacks one
    // bit of the refused pattern, which shows that all selectors must match.
    const Case cases[] = {
        {"one cycle, force blend, refused first cycle", Projection::Rectangle, cycleOne,
         forceBlend | 0x0C840000, false},
        {"refused selectors among other bits", Projection::Rectangle, cycleOne,
         forceBlend | 0x0C840000 | 0x3000, false},
        {"one cycle without force blend blends none", Projection::Rectangle, cycleOne, 0x0C840000, true},
        {"one cycle, other first-cycle selectors", Projection::Rectangle, cycleOne, forceBlend | 0x0C800000,
         true},
        {"two cycles, refused second cycle", Projection::Rectangle, cycleTwo, forceBlend | 0x03210000, false},
        {"two cycles without force blend use one", Projection::Rectangle, cycleTwo, 0x03210000, true},
        {"two cycles without force blend, refused first", Projection::Rectangle, cycleTwo, 0x0C840000, false},
        {"copy mode blends none", Projection::Rectangle, cycleCopy, forceBlend | 0x0C840000, true},
        {"fill mode blends none", Projection::Rectangle, cycleFill, forceBlend | 0x0C840000, true},
        {"triangles are not examined", Projection::Triangle, cycleOne, forceBlend | 0x0C840000, true},
        {"perspective is not examined", Projection::Perspective, cycleOne, forceBlend | 0x0C840000, true},
    };
    // Each case needs a fresh pair, because a refusal requires the pair to hold exactly one draw
    // call.
    for (const Case& c : cases) {
        FramebufferPair pair;
        pair.addProjection(0, c.projectionType);
        pair.addDrawCall(call(c.otherModeH, c.otherModeL));
        EXPECT_EQ(pair.allowsFastPath(), c.allowed) << c.what;
    }

    FramebufferPair two;
    two.addProjection(0, Projection::Rectangle);
    two.addDrawCall(call(cycleOne, forceBlend | 0x0C840000));
    two.addDrawCall(call(cycleOne, forceBlend | 0x0C840000));
    EXPECT_TRUE(two.allowsFastPath()) << "a pair of two draw calls allows it whatever their blender";
    EXPECT_TRUE(FramebufferPair().allowsFastPath());
}

TEST(FramebufferPair, DebuggerTexts) {
    const char* reasons[] = {
        "No valid reason provided.",
        "The next framebuffer pair samples from this color image.",
        "The next framebuffer pair samples from this depth image.",
        "The color image was changed.",
        "The depth image was changed.",
        "All display lists were processed.",
        "No valid reason provided.",
    };
    // Values 1 to 5 have texts of their own; 0 and 6, on either side of them, get the default.
    for (uint32_t reason = 0; reason < 7; ++reason) {
        EXPECT_EQ(std::string(Lumara::flushReasonText(reason)), reasons[reason]) << reason;
    }
    const char* names[] = {"Unknown", "Perspective", "Orthographic", "Rectangle", "Triangle", "Unknown"};
    for (uint32_t type = 0; type < 6; ++type) {
        EXPECT_EQ(std::string(Lumara::projectionTypeName(type)), names[type]) << type;
    }
    // The largest value must also reach the default text instead of indexing past the known ones.
    EXPECT_EQ(std::string(Lumara::flushReasonText(0xFFFFFFFF)), "No valid reason provided.");
}

TEST(Projection, LightsGrowZeroFilledAndResetKeepsStorage) {
    Projection projection;
    EXPECT_FALSE(projection.usesRSP());
    projection.type = Projection::Orthographic;
    EXPECT_TRUE(projection.usesRSP());
    Lumara::LightRecord light{};
    light.groupBits = 1;
    light.diffuseColor[0] = 0.5f;
    projection.addLight(light);
    projection.addLight(light);
    // Puts something in the light list so that the reset has an entry to remove.
    projection.lightList.entries.push_back({});
    EXPECT_EQ(projection.lightCount, 2u);
    EXPECT_EQ(projection.lights[1].diffuseColor[0], 0.5f);

    projection.reset();
    EXPECT_EQ(projection.lightCount, 0u);
    EXPECT_TRUE(projection.lightList.entries.empty());
    EXPECT_EQ(projection.type, 0u);
    EXPECT_TRUE(projection.scissor.isEmpty());
    // Both stored lights remain after the reset, so lightCount and not lights.size() tells how
    // many are in use.
    EXPECT_EQ(projection.lights.size(), 2u);
}

} // namespace framebuffer_pair_test
