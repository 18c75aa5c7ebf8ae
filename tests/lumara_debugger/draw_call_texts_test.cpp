// The decoded lines of the draw-call inspector and the debugger's enumeration names.
#include "lumara/frame/draw_call.h"
#include "lumara/frame/framebuffer_operation.h"
#include "lumara/frame/transform_group.h"
#include "lumara/frame/vi.h"
#include "lumara/inspector/draw_call_texts.h"

#include "debugger_workload.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace draw_call_texts_test {

using Lumara::TextLine;

// Bit 14 of the low mode word. It sits below the selectors that blender() packs from bit 16 up, so
// it can be OR-ed onto them.
constexpr uint32_t forceBlend = 1u << 14;
// Bit 20 of the high mode word, so it goes in as the second argument of otherModeLowLines, never
// OR-ed into blender()'s result.
constexpr uint32_t twoCycle = 1u << 20;

// Packs the blender's selectors into the low mode word for an equation of the form (P * A + M *
// B). The second cycle defaults to all zeros for one-cycle tests.
uint32_t blender(uint32_t p0, uint32_t a0, uint32_t m0, uint32_t b0, uint32_t p1 = 0, uint32_t a1 = 0,
                 uint32_t m1 = 0, uint32_t b1 = 0) {
    // Every selector is two bits wide and the two cycles interleave: P is at 30 and 28, A at 26
    // and 24, M at 22 and 20, B at 18 and 16. Values must stay within 0 to 3, since a 4 would
    // spill into the neighbouring field. Bits 0 to 15 stay clear for the flags.
    return p0 << 30 | a0 << 26 | m0 << 22 | b0 << 18 | p1 << 28 | a1 << 24 | m1 << 20 | b1 << 16;
}

bool hasLineStarting(const std::vector<TextLine>& lines, const std::string& start) {
    // rfind with position 0 can match only at the very start, so this is a prefix test that
    // doesn't scan the rest of the line.
    return std::any_of(lines.begin(), lines.end(),
                       [&](const TextLine& l) { return l.text.rfind(start, 0) == 0; });
}

// Returns a pointer into the caller's vector, so that vector must outlive it; a temporary passed
// here would leave the result dangling.
const TextLine* findLine(const std::vector<TextLine>& lines, const std::string& text, size_t skip = 0) {
    for (const TextLine& l : lines) {
        // The short circuit lets skip count down on matching lines alone: skip 1 passes over the
        // first match and returns the second.
        if (l.text == text && skip-- == 0) return &l;
    }
    return nullptr;
}

// Covers both kinds of unnamed value: a gap inside the range (image format 1, between the named 0
// and 4) and numbers past the end. The number is kept in the text, except for framebuffer
// operations, which give a bare "Unknown".
TEST(DrawCallTextsTest, EnumerationNames) {
    EXPECT_EQ(Lumara::imageFormatName(0), "G_IM_FMT_RGBA");
    EXPECT_EQ(Lumara::imageFormatName(1), "Unknown (1)");
    EXPECT_EQ(Lumara::imageFormatName(4), "G_IM_FMT_I");
    EXPECT_EQ(Lumara::imageFormatName(9), "Unknown (9)");
    EXPECT_EQ(Lumara::pixelSizeName(3), "G_IM_SIZ_32b");
    EXPECT_EQ(Lumara::pixelSizeName(4), "Unknown (4)");
    EXPECT_EQ(Lumara::clampMirrorName(3), "G_TX_MIRROR | G_TX_CLAMP");
    EXPECT_EQ(Lumara::clampMirrorName(5), "Unknown (5)");
    // Compared with EXPECT_STREQ because these names are C strings, where EXPECT_EQ could end up
    // comparing pointers instead of characters.
    EXPECT_STREQ(Lumara::framebufferOperationName(2), "CreateTileCopy");
    EXPECT_STREQ(Lumara::framebufferOperationName(7), "Unknown");
}

TEST(DrawCallTextsTest, RectangleStepsPrintTheirSignExtensionUnsigned) {
    Lumara::DrawCall call;
    // Rectangle coordinates are in quarter pixels: 1278 / 4 = 319.50 and 962 / 4 = 240.50.
    call.rect = Lumara::FixedRect(4, 8, 1278, 962);
    // Steps count 1024 to the unit, so this is -1.0. The raw number prints as the unsigned 32-bit
    // pattern, 4294967296 - 1024 = 4294966272, while the bracketed value keeps its sign.
    call.dsdx = -1024;
    call.dtdy = 512;
    const std::vector<TextLine> lines = Lumara::rectangleLines(call);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Rect: 4 8 1278 962 (1.00 2.00 319.50 240.50)");
    EXPECT_EQ(lines[1].text, "Dsdx: 4294966272 (-1.000000)");
    EXPECT_EQ(lines[2].text, "Dtdy: 512 (0.500000)");
}

TEST(DrawCallTextsTest, OneCycleWithoutForceBlendIsSimple) {
    // The zero high word selects one cycle, and force blend is left out, so the single cycle is
    // used but not computed. 2 in the field at bit 10 is the mode printed as ZMODE_XLU.
    const std::vector<TextLine> lines = Lumara::otherModeLowLines(blender(0, 0, 1, 1) | 0x30 | 2u << 10, 0);
    EXPECT_NE(findLine(lines, "Blender cycles used: 1"), nullptr);
    EXPECT_NE(findLine(lines, "Blender cycles computed: 0"), nullptr);
    EXPECT_NE(findLine(lines, "Blender simple emulation: 1"), nullptr);
    EXPECT_NE(findLine(lines, "Z compare: 1"), nullptr);
    EXPECT_NE(findLine(lines, "Z mode: ZMODE_XLU"), nullptr);
    // The approximation and passthrough lines belong to the detailed output and must be absent
    // under simple emulation.
    EXPECT_FALSE(hasLineStarting(lines, "Blender approximation"));
    EXPECT_FALSE(hasLineStarting(lines, "Passthrough"));
    // No cycle is computed, so neither equation carries the divisor.
    for (const TextLine& l : lines) EXPECT_TRUE(l.sameLine.empty()) << l.text;
}

// Two cycles without force blend: the second one isn't computed, which makes cycle 0 the last
// computed cycle and the one whose equation is divided by the sum of its two factors.
TEST(DrawCallTextsTest, TheLastComputedCycleCarriesTheDivisor) {
    // Cycle 0 takes P 1, A 0, M 1, B 0, and cycle 1 takes P 2, A 1, M 3, B 2. The cycles differ in
    // every selector, so reading a field from the wrong cycle changes the expected equations
    // below.
    const std::vector<TextLine> lines = Lumara::otherModeLowLines(blender(1, 0, 1, 0, 2, 1, 3, 2), twoCycle);
    const TextLine* first =
        findLine(lines, "Color = (FRAMEBUFFER_COLOR * CC_ALPHA + FRAMEBUFFER_COLOR * ONE_MINUS_A)");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sameLine, " / (CC_ALPHA + ONE_MINUS_A)");
    EXPECT_EQ(first->depth, 1u);
    const TextLine* second = findLine(lines, "Color = (BLEND_COLOR * FOG_ALPHA + FOG_COLOR * ONE)");
    ASSERT_NE(second, nullptr);
    // The second equation is still listed, but without a divisor.
    EXPECT_TRUE(second->sameLine.empty());
    EXPECT_NE(findLine(lines, "Blender simple emulation: 1"), nullptr);
}

TEST(DrawCallTextsTest, WithoutSimpleEmulationEachCycleShowsItsFlags) {
    // The cycles differ in B alone: 1 picks the framebuffer alpha, 0 picks one minus A. With force
    // blend set, both cycles are computed and simple emulation is off.
    const std::vector<TextLine> lines =
        Lumara::otherModeLowLines(blender(0, 0, 1, 1, 0, 0, 1, 0) | forceBlend, twoCycle);
    EXPECT_NE(findLine(lines, "Force blender: 1"), nullptr);
    EXPECT_NE(findLine(lines, "Blender simple emulation: 0"), nullptr);
    EXPECT_NE(findLine(lines, "Blender approximation: 0"), nullptr);
    // CC_ALPHA and FRAMEBUFFER_ALPHA are independent, so their sum can pass one; in cycle 1 the
    // factors A and 1 - A add up to exactly one.
    EXPECT_NE(findLine(lines, "Numerator can overflow: 1"), nullptr);    // cycle 0
    EXPECT_NE(findLine(lines, "Numerator can overflow: 0"), nullptr);    // cycle 1
    // Skipping one match demands a second identical line, which proves that the flag is printed
    // for both cycles.
    EXPECT_NE(findLine(lines, "Uses framebuffer color: 1", 1), nullptr); // both cycles
    // Cycle 1 is the last computed one: its equation carries the divisor, cycle 0's does not.
    const TextLine* first =
        findLine(lines, "Color = (CC_OR_BLENDER * CC_ALPHA + FRAMEBUFFER_COLOR * FRAMEBUFFER_ALPHA)");
    const TextLine* second =
        findLine(lines, "Color = (CC_OR_BLENDER * CC_ALPHA + FRAMEBUFFER_COLOR * ONE_MINUS_A)");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->sameLine, "");
    EXPECT_EQ(second->sameLine, " / (CC_ALPHA + ONE_MINUS_A)");
}

TEST(DrawCallTextsTest, OtherModeHighAndGeometryMode) {
    // Sets a field for every expected line but the LOD one: its G_TL_TILE is what a clear field
    // prints. Detail value 3 has both bits set and so prints two names joined by a bar.
    const uint32_t h = 1u << 20 | 2u << 12 | 3u << 17 | 2u << 14 | 1u << 4 | 3u << 6 | 1u << 8 | 1u << 19;
    const std::vector<TextLine> high = Lumara::otherModeHighLines(h);
    const std::vector<TextLine> expected = {
        {0, "Cycle type:", "G_CYC_2CYCLE"},
        {0, "Texture filtering:", "G_TF_BILERP"},
        {0, "Texture detail:", "G_TD_SHARPEN | G_TD_DETAIL"},
        {0, "Texture LUT:", "G_TT_RGBA16"},
        {0, "Alpha Dither:", "G_AD_NOTPATTERN"},
        {0, "RGB Dither:", "G_CD_DISABLE"},
        {0, "Combiner key: G_CK_KEY", ""},
        {0, "Texture LOD: G_TL_TILE", ""},
        {0, "Texture perspective: G_TP_PERSP", ""},
    };
    // Compares whole lines, so the order, the depth and the split between text and sameLine are
    // all fixed here.
    EXPECT_EQ(high, expected);

    Lumara::DrawCall call;
    call.geometryMode = 1u << 17 | 1u << 16 | 0x3000 | 0x4 | 0x200;
    // The draw call carries its own masks for culling and smooth shading, so the decoder's result
    // depends on them as well as on geometryMode.
    call.cullMask = 0x3000;
    call.shadingSmoothMask = 0x200;
    const std::vector<TextLine> geometry = Lumara::geometryModeLines(call);
    std::vector<std::string> texts;
    for (const TextLine& l : geometry) texts.push_back(l.text);
    // Cull flags show the masked bits as a decimal number, 0x3000 = 12288, while smooth shading is
    // reduced to 0 or 1 although its bit is 0x200.
    EXPECT_EQ(texts, (std::vector<std::string>{"Lighting: 1", "Point lighting: 0", "Texture gen: 0",
                                               "Texture gen linear: 0", "Fog: 1", "Cull flags: 12288",
                                               "Shading: 1", "Shading smooth: 1"}));
}

} // namespace draw_call_texts_test

namespace draw_call_texts_test {

TEST(DrawCallTextsTest, VideoInterfaceRegisterLines) {
    Lumara::VI vi;
    // Type is the lowest field (3), the anti-aliasing mode starts at bit 8 (1) and the pixel
    // advance at bit 12 (3); the other bits are single switches.
    vi.status = 3u | 1u << 3 | 1u << 6 | 1u << 8 | 3u << 12 | 1u << 16;
    vi.origin = 0x100280;
    // The low byte 0x39 is the H sync width, 57; the field from bit 20, 0x3E, is the color start,
    // 62.
    vi.burst = 0x03E52239;
    vi.vBurst = 0x000E0204;
    vi.hSync = 0x00150C69;
    vi.leap = 0x0C6F0C6E;
    // The start is in the upper half and the end in the lower: 0x6C = 108 and 0x2EC = 748.
    vi.hStart = 0x006C02EC;
    vi.vStart = 0x002501FF;
    vi.xScale = 0x00800200; // a field of 512: twice the pixels; offset 128 / 1024
    const std::vector<TextLine> lines = Lumara::viRegisterLines(vi);
    // A match needs equal depth, text and sameLine, but not position, so this test leaves the
    // order of the lines open.
    const auto has = [&](const TextLine& wanted) {
        return std::find(lines.begin(), lines.end(), wanted) != lines.end();
    };
    EXPECT_TRUE(has({0, "Status:", ""}));
    EXPECT_TRUE(has({1, "Type:", "TYPE_32_BIT"}));
    EXPECT_TRUE(has({1, "Gamma Correction Enable: 1", ""}));
    EXPECT_TRUE(has({1, "Serrate: 1", ""}));
    EXPECT_TRUE(has({1, "Anti-Aliasing Mode:", "RESAMP_FETCH_IF_NEEDED"}));
    EXPECT_TRUE(has({1, "Pixel Advance: 3", ""}));
    EXPECT_TRUE(has({1, "Dither Filter: 1", ""}));
    EXPECT_TRUE(has({0, "Origin: 1049216 / 0x100280", ""}));
    EXPECT_TRUE(has({1, "H Sync Width: 57", ""}));
    EXPECT_TRUE(has({1, "Color Start: 62", ""}));
    EXPECT_TRUE(has({1, "Leap: 21", ""}));
    EXPECT_TRUE(has({1, "Leap A: 3183", ""}));
    EXPECT_TRUE(has({1, "H Start: 108", ""}));
    EXPECT_TRUE(has({1, "H End: 748", ""}));
    EXPECT_TRUE(has({1, "V End: 511", ""}));
    EXPECT_TRUE(has({1, "X Scale: 2.000000", ""}));
    EXPECT_TRUE(has({1, "X Offset: 0.125000", ""}));
    // The V Burst group repeats the Burst group's four fields from its own register.
    EXPECT_TRUE(has({1, "V Sync Width: 14", ""}));
}

} // namespace draw_call_texts_test

namespace draw_call_texts_test {

TEST(DrawCallTextsTest, TransformGroupAndViewportRect) {
    // Each field gets a different number, so two swapped fields would show up in the text.
    // extraMode is printed as LOOKAT and drawCallMatching as ORDER.
    Lumara::TransformGroup group;
    group.id = 0xABCD;
    group.decompose = 9; // not shown
    group.translationMode = 1;
    group.rotationMode = 2;
    group.scaleMode = 3;
    group.skewMode = 4;
    group.perspectiveMode = 5;
    group.vertexMode = 6;
    group.texcoordMode = 7;
    group.tileMode = 8;
    group.extraMode = 10;
    group.drawCallMatching = 11;
    group.aspectMode = 12;
    group.editable = 13;
    EXPECT_EQ(Lumara::transformGroupText(group), "0x0000ABCD (POS 1 ROT 2 SCA 3 SKEW 4 PERSP 5 VERT 6 TC 7 "
                                                 "TILE 8 LOOKAT 10 ORDER 11 ASPECT 12 EDIT 13)");

    zanth::test::DebuggerWorkload frame;
    Lumara::Workload& w = frame.workload;
    // Each viewport is a scale followed by a translation. The odd 120.125 makes the y edges land
    // on half units after the conversion to quarter pixels.
    w.viewports = {Lumara::Viewport::identity(),
                   Lumara::Viewport{{160.0f, -120.125f, 1.0f}, {160.0f, 120.0f, 0.0f}}};
    // Transform 1: x ratios 1 and -1 around the centre, y ratios -1 and 1 with a negative scale.
    w.viewportClipRatios = {1, 1, -1, -1, 1, -1, -1, 1};
    const Lumara::FixedRect rect = Lumara::viewportRect(w, 1);
    EXPECT_EQ(rect.ulx, 0);
    // (160 + 160) × 4: the rectangle is in quarter pixels.
    EXPECT_EQ(rect.lrx, 1280);
    EXPECT_EQ(rect.uly, -1); // (120 - 120.125) × 4 = -0.5, rounded away from zero
    // (120 + 120.125) × 4 = 960.5, again rounded away from zero.
    EXPECT_EQ(rect.lry, 961);
    // There are two viewports, so index 2 is past the list and gives an empty rectangle instead of
    // a read out of bounds.
    EXPECT_TRUE(Lumara::viewportRect(w, 2).isEmpty());
    // Each transform has four ratios, so six values leave transform 1 with two. Its viewport still
    // exists, which shows that the ratio list is checked separately.
    w.viewportClipRatios.resize(6); // transform 1's ratios cut short
    EXPECT_TRUE(Lumara::viewportRect(w, 1).isEmpty());
}

} // namespace draw_call_texts_test

namespace draw_call_texts_test {

// Flattens each line to one string, joining sameLine with a space. Depth is dropped, so tests
// using this don't check indentation.
std::vector<std::string> texts(const std::vector<TextLine>& lines) {
    std::vector<std::string> result;
    for (const TextLine& l : lines) result.push_back(l.sameLine.empty() ? l.text : l.text + " " + l.sameLine);
    return result;
}

TEST(DrawCallTextsTest, FramebufferOperationLines) {
    Lumara::FramebufferOperation write;
    // kind selects which member is decoded, so each case below fills just the member that goes
    // with its kind.
    write.kind = Lumara::FramebufferOperation::WriteChanges;
    write.writeChanges.address = 0x1234;
    write.writeChanges.scratchTextureId = 77;
    EXPECT_EQ(texts(Lumara::framebufferOperationLines(write)),
              (std::vector<std::string>{"WriteChanges", "Address: 0x00001234", "Tile ID: 77"}));

    Lumara::FramebufferOperation copy;
    copy.kind = Lumara::FramebufferOperation::CreateTileCopy;
    // The operation and its tile each have an address; different values prove that the two
    // labelled lines aren't mixed up.
    copy.createTileCopy.address = 0x80;
    copy.createTileCopy.tileCopyId = 5;
    copy.createTileCopy.tile.address = 0x100000;
    copy.createTileCopy.tile.siz = 2;
    copy.createTileCopy.tile.fmt = 1;
    copy.createTileCopy.tile.left = 1;
    copy.createTileCopy.tile.top = 2;
    copy.createTileCopy.tile.right = 3;
    copy.createTileCopy.tile.bottom = 4;
    EXPECT_EQ(
        texts(Lumara::framebufferOperationLines(copy)),
        (std::vector<std::string>{"CreateTileCopy", "Address (Operation): 0x00000080", "Tile ID: 5",
                                  "Address (Tile): 0x00100000", "Left: 1", "Top: 2", "Right: 3", "Bottom: 4",
                                  "Pixel Size: G_IM_SIZ_16b", "Pixel Format: Unknown (1)"}));

    Lumara::FramebufferOperation reinterpret;
    reinterpret.kind = Lumara::FramebufferOperation::ReinterpretTile;
    reinterpret.reinterpretTile.sourceTileCopyId = 5;
    reinterpret.reinterpretTile.destinationTileCopyId = 6;
    reinterpret.reinterpretTile.destinationSiz = 1;
    reinterpret.reinterpretTile.destinationFmt = 2;
    reinterpret.reinterpretTile.ulScaleS = 1;
    // Only one element of each pair is set, so "0 3" and "0xFF 0x0" show both the element order
    // and that unset fields print as zero.
    reinterpret.reinterpretTile.texelShift[1] = 3;
    reinterpret.reinterpretTile.texelMask[0] = 0xFF;
    reinterpret.reinterpretTile.tlutHash = 0xABC;
    const std::vector<std::string> lines = texts(Lumara::framebufferOperationLines(reinterpret));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "ReinterpretTile");
    EXPECT_EQ(lines[5], "Destination Pixel Size: G_IM_SIZ_8b");
    EXPECT_EQ(lines[6], "Destination Pixel Format: G_IM_FMT_CI");
    EXPECT_EQ(lines[7], "UL Scale S: 1");
    EXPECT_EQ(lines[9], "Texel Shift: 0 3");
    EXPECT_EQ(lines[10], "Texel Mask: 0xFF 0x0");
    // The hash is padded to 16 lowercase digits, unlike the uppercase, unpadded texel masks.
    EXPECT_EQ(lines[11], "TLUT Hash: 0x0000000000000abc");

    Lumara::FramebufferOperation unknown;
    // A kind without a name yields its title line alone, with no fields.
    unknown.kind = 7;
    EXPECT_EQ(texts(Lumara::framebufferOperationLines(unknown)), (std::vector<std::string>{"Unknown"}));
}

} // namespace draw_call_texts_test

namespace draw_call_texts_test {

// One vertex of every per-vertex list, numbered n.
void addVertex(Lumara::Workload& w, float n) {
    // Positions take three values per vertex, texcoords two and colors four, while the remaining
    // lists take one entry. All must grow together, because a vertex number indexes every one of
    // them.
    for (float value : {n, n + 0.5f, n + 0.25f}) w.positions.push_back(value);
    for (float value : {n / 10.0f, 1.0f}) w.texcoords.push_back(value);
    for (uint8_t value : {1, 2, 3, 4}) w.colors.push_back(value);
    w.viewProjIndices.push_back(5);
    w.worldIndices.push_back(6);
    w.fogIndices.push_back(7);
    w.lightIndices.push_back(8);
    w.lightCounts.push_back(2);
    w.lookAtIndices.push_back(9);
    w.clipPositions.push_back({n, n, n, 1.0f});
    w.screenPositions.push_back({n * 2, n * 3, 0.5f, 1.0f});
}

TEST(DrawCallTextsTest, VertexAndTriangleContentsSkipWhatIsNotThere) {
    zanth::test::DebuggerWorkload frame;
    Lumara::Workload& w = frame.workload;
    for (int n = 0; n < 3; n++) addVertex(w, static_cast<float>(n));
    // Six entries, read from position 1: positions 1, 2, 3 and 5 give vertices 2, 1, 2 and 0.
    // Position 4 names vertex 40 and position 6 doesn't exist, which leaves four lines.
    w.faceIndices = {0, 2, 1, 2, 40, 0};
    Lumara::DrawCall call;
    call.faceIndexStart = 1;
    call.triangleCount = 2; // indices 1 to 6; index 6 is past the list and vertex 40 does not exist
    const std::vector<std::string> lines = Lumara::vertexContentLines(w, call);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(
        lines[0],
        "#1: INDEX 2 POS 2.00 2.50 2.25 TC 0.20 1.00 NORM/COL 1 2 3 4 VIEWPROJ 5 WORLD 6 FOG 7 LIGHT 8/2 "
        "LOOKAT 9 POS_TF 2.00 2.00 2.00 1.00 POS_SCR 4.00 6.00 0.5000");
    // The label is the position in the index list, not the line's number: the skipped #4 leaves a
    // gap, so the fourth line is #5.
    EXPECT_EQ(lines[3].substr(0, 13), "#5: INDEX 0 P");

    // Raw vertices have their own lists, with four position values, two texcoords and four color
    // components each: 12, 6 and 12 values make three vertices.
    w.rectPositions = {1, 2, 0.5f, 1, 3, 4, 0.5f, 1, 5, 6, 0.5f, 1};
    w.rectTexcoords = {0, 0, 1, 0, 0, 1};
    w.rectColors = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1};
    call.rawFaceIndexStart = 0;
    // Output stops at the third vertex, where the stored data ends.
    call.triangleCount = 2; // six raw vertices claimed, three stored
    const std::vector<std::string> raw = Lumara::triangleContentLines(w, call);
    ASSERT_EQ(raw.size(), 3u);
    EXPECT_EQ(raw[1], "#1: POS 3.000 4.000 0.500 1.000 TC 1.000 0.000 COL 0.000 1.000 0.000 1.000");
}

} // namespace draw_call_texts_test
