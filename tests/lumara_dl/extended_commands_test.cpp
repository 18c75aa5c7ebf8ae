// The extended command set through the display-list walk: the marked no-op's sub-commands, the
// dispatch by index with the commands each index consumes, the fields every setting command decodes,
// the push and pop depth limits, and the frame's end switching the set off.
#include "tests/lumara_dl/processor_fixture.h"

#include "lumara/dl/extended_commands.h"

#include <cstring>
#include <functional>
#include <vector>

namespace extended_commands_test {

using namespace lumara_test;
using Lumara::DisplayList;

// The opcode sits in the top byte and ExtendedMagic fills the 24 bits below it, so a no-op turns
// into an extended command just when those low bits match.
constexpr uint32_t SPNOOP = 0xE0000000, MARKED = SPNOOP | Lumara::ExtendedMagic, FULLSYNC = 0xE9000000;
constexpr uint32_t MOVEWORD_SEGMENT6 = 0xDB060018, SETCIMG_320 = 0xFF10013F;
// The extended opcode the tests choose, and its commands by index.
constexpr uint32_t X = 0x64;
// Word 0 of a command in the extended set: the chosen opcode in the top byte, the table index in
// the low bits, so ext(3) is 0x64000003.
constexpr uint32_t ext(uint32_t index) {
    return X << 24 | index;
}
// Sub-command 1, held in the top nibble of w1, takes the new opcode from the low byte: 0x10000064
// here. It has to come before the first ext() command of a list, because until then 0x64 has its
// ordinary meaning.
constexpr DisplayList enable{MARKED, 0x10000000 | X};

// Adds access to single RDRAM words in host byte order. The processor, the state, RDRAM and the
// visit log come from the base fixture and carry over from one runTask to the next within a test.
class ExtendedCommandsTest : public DisplayListProcessorTest {
protected:
    // Copies the bytes out, so the address needs no alignment, but there is no bounds check:
    // address + 4 must lie inside rdram.
    uint32_t word(uint32_t address) const {
        uint32_t value = 0;
        std::memcpy(&value, rdram.data() + address, sizeof value);
        return value;
    }
    // Zeroes the word first, so that a 1 found there afterwards can only come from the walk.
    void clearWord(uint32_t address) { std::memset(rdram.data() + address, 0, sizeof(uint32_t)); }
};

// Segment 6 is based at 0x2000, so w1 0x06000105 resolves to 0x2105. The expected write at 0x2100
// shows the low three bits being dropped; dropping two would give 0x2104.
TEST_F(ExtendedCommandsTest, SupportCheckWritesOneAtTheMaskedSegmentAddress) {
    clearWord(0x2100);
    write(0x100, {{MOVEWORD_SEGMENT6, 0x2000}, {MARKED, 0x06000105}, {ENDDL, 0}});
    runTask(0x100);
    EXPECT_EQ(word(0x2100), 1u);

    // A word past the end of RDRAM is not written, and the walk goes on.
    write(0x100, {{MARKED, 0x00FFFFF8}, {ENDDL, 0}});
    // runTask appends to the log, so without this the addresses of the first run would precede the
    // expected ones.
    visits.clear();
    runTask(0x100);
    EXPECT_EQ(visitedAddresses(), (std::vector<uint32_t>{0x100, 0x108}));
}

// Tries each of the 24 magic bits in turn with two sub-commands that leave a trace: the support
// check would write 1 at 0x2100, and the enable would set extendedOpcode. Neither may happen, so
// the match has to cover the whole 24 bits.
TEST_F(ExtendedCommandsTest, MagicOffByOneBitIsAPlainNoOp) {
    for (uint32_t bit = 0; bit < 24; bit++) {
        const uint32_t w0 = SPNOOP | (Lumara::ExtendedMagic ^ (1u << bit));
        // Cleared per bit, so a write caused by one bit is not reported again for the bits after
        // it.
        clearWord(0x2100);
        write(0x100, {{w0, 0x00002100}, {w0, 0x10000000 | X}, {ENDDL, 0}});
        runTask(0x100);
        EXPECT_EQ(word(0x2100), 0u) << "bit " << bit;
        // Zero means that no extended opcode is chosen.
        EXPECT_EQ(processor.extendedOpcode, 0u) << "bit " << bit;
    }
}

// The visit log holds the commands the walk dispatched, not the operands a handler read ahead.
// Index 3 at 0x108 takes 0x110 with it, so the next visit is 0x118; index 2 at 0x130 takes 0x138
// and 0x140, so the next is 0x148. A handler that read a wrong number of operands would shift the
// later addresses.
TEST_F(ExtendedCommandsTest, EnabledOpcodeRunsTheTableAndConsumesItsWords) {
    write(0x100, {enable,
                  {ext(3), 0},
                  {0x00000000, 0x00400040}, // index 3 reads one more command
                  {ext(52), 0},              // past the table: nothing, one command
                  {ext(0), 0},
                  {ext(1), 0},
                  {ext(2), 0},
                  {0, 0},
                  {0, 0}, // index 2 reads two more
                  {ext(8), 0},
                  {0, 0},
                  {0, 0}, // and index 8
                  {ENDDL, 0}});
    runTask(0x100);
    EXPECT_EQ(processor.extendedOpcode, X);
    EXPECT_EQ(visitedAddresses(), (std::vector<uint32_t>{0x100, 0x108, 0x118, 0x120, 0x128, 0x130, 0x148, 0x160}));
}

TEST_F(ExtendedCommandsTest, AlignedTextureRectangleFlipsByTheBitInsideItsLeftOrigin) {
    // Left origin 0x010 sets bit 7 of w1: the rectangle's texture axes swap.
    for (const bool flip : {false, true}) {
        openPair();
        // The workload keeps growing over both passes of the loop, so the new coordinates are
        // found relative to its size before the run.
        const size_t before = workload().rectTexcoords.size();
        // The left origin starts at bit 3 and the right origin at bit 15. 0x010 << 3 is 0x80,
        // which is the flip bit, so a flip cannot be asked for here without moving the left edge
        // as well.
        const uint32_t origins = (flip ? 0x010u : 0x000u) << 3 | Lumara::ExtendedAlignment::noOrigin << 15;
        write(0x100, {enable,
                      {ext(2), origins},
                      {0x00000000, 0x00280028}, // (0, 0) to (10, 10) pixels
                      {0x00000000, 0x04000400}, // s, t 0; a texel a pixel
                      {ENDDL, 0}});
        runTask(0x100);
        // Twelve floats are six vertices of two coordinates, so before + 2 and before + 3 are s
        // and t of the second vertex. This must be an ASSERT, since the reads below would
        // otherwise index past the end.
        ASSERT_EQ(workload().rectTexcoords.size(), before + 12) << flip;
        // The second corner: (s1, t0) unflipped, (s0, t1) flipped. The origin also moves the left
        // edge by 16/1024 of the 320-pixel image, 5 pixels, leaving a rectangle 5 pixels wide.
        EXPECT_EQ(workload().rectTexcoords[before + 2], flip ? 0.0f : 10.0f) << flip;
        // With the axes swapped, t runs along the width, and 5 pixels at a texel a pixel end at 5.
        EXPECT_EQ(workload().rectTexcoords[before + 3], flip ? 5.0f : 0.0f) << flip;
    }
}

// Sub-command 3 calls and 4 branches, again by the top nibble of w1. After the call, the ENDDL at
// 0x208 returns to 0x108; after the branch there is nothing to return to, so the same ENDDL
// finishes the task.
TEST_F(ExtendedCommandsTest, CallReturnsAfterItselfBranchDoesNot) {
    write(0x200, {{SPNOOP, 0}, {ENDDL, 0}});
    write(0x100, {{MARKED, 0x30000200}, {ENDDL, 0}});
    runTask(0x100);
    EXPECT_EQ(visitedAddresses(), (std::vector<uint32_t>{0x100, 0x200, 0x208, 0x108}));

    visits.clear();
    write(0x100, {{MARKED, 0x40000200}, {ENDDL, 0}});
    runTask(0x100);
    EXPECT_EQ(visitedAddresses(), (std::vector<uint32_t>{0x100, 0x200, 0x208}));

    // Sub-commands 5 to 15 do nothing.
    visits.clear();
    // Tries both ends of the range, with the address of a real list as operand: if either one
    // jumped, 0x200 would appear among the visits.
    write(0x100, {{MARKED, 0x50000200}, {MARKED, 0xF0000200}, {ENDDL, 0}});
    runTask(0x100);
    EXPECT_EQ(visitedAddresses(), (std::vector<uint32_t>{0x100, 0x108, 0x110}));
}

// One list to run and the state it should leave behind.
struct SettingRow {
    const char* what;
    std::vector<DisplayList> commands; // after the enable
    // Runs after the walk and before the full sync that ends the row.
    std::function<void(const Lumara::State&)> check;
};

// Runs the rows one after another on the same state, each as a list of its own that starts with
// the enable.
TEST_F(ExtendedCommandsTest, SettingCommandsDecodeTheirFields) {
    using Lumara::ExtendedAlignment;
    // The expected result of the words in the first row. 0x00300200 packs the right origin 0x300
    // above the 12 bits of the left origin 0x200; the offsets are signed 16-bit halves, so 0xFFFC
    // is -4 and 0xFFF0 is -16.
    ExtendedAlignment rect;
    rect.leftOrigin = 0x200;
    rect.rightOrigin = 0x300;
    rect.leftOffset = -4;
    rect.topOffset = 8;
    rect.rightOffset = 16;
    rect.bottomOffset = -16;
    ExtendedAlignment scissor = rect;
    scissor.leftBound = 16;
    scissor.topBound = 32;
    // Bounds are unsigned, unlike the offsets: read as signed, 0xFFFF would become -1.
    scissor.rightBound = 0xFFFF;
    scissor.bottomBound = 3840;
    // push, decompose, position 1, rotation 2, order 1, editable, aspect 2, texcoords 1, look-at 2
    const uint32_t group = 1 | 1 << 2 | 1 << 3 | 2 << 5 | 1 << 17 | 1 << 19 | 2 << 20 | 1 << 22 | 2 << 24;

    const std::vector<SettingRow> rows = {
        {"rectangle alignment",
         {{ext(6), 0x00300200}, {0xFFFC0008, 0x0010FFF0}},
         [&](const Lumara::State& s) { EXPECT_EQ(s.rdp->rectAlignment, rect); }},
        {"scissor alignment with unsigned bounds",
         {{ext(8), 0x00300200}, {0xFFFC0008, 0x0010FFF0}, {0x00100020, 0xFFFF0F00}},
         [&](const Lumara::State& s) { EXPECT_EQ(s.rdp->scissorAlignment, scissor); }},
        {"aligned scissor moves its horizontal edges by the origins",
         {{SETCIMG_320, 0x1000}, {ext(5), 2 | 0x100 << 2 | 0x200 << 14}, {0x00000000, 0x050003C0}},
         [](const Lumara::State& s) {
             // Origins are in 1024ths of the 320-pixel colour image, and edges in quarter pixels.
             // 0x100 moves the left edge by 80 pixels, from 0 to 320; 0x200 moves the right edge
             // by 160 pixels, from 1280 to 1920. The colour image is set earlier in the row
             // because its width enters the result.
             EXPECT_EQ(s.rdp->scissor(), Lumara::FixedRect(320, 0, 1280 + 640, 960));
             EXPECT_EQ(s.rdp->scissorMode(), 2);
             EXPECT_EQ(s.rdp->scissorLeftOrigin(), 0x100);
         }},
        {"viewport alignment",
         {{ext(7), 0x400}, {0xFFF80010, 0}},
         [](const Lumara::State& s) {
             EXPECT_EQ(s.rsp->extendedViewportOrigin, 0x400);
             EXPECT_EQ(s.rsp->extendedViewportOffsetX, -8);
             EXPECT_EQ(s.rsp->extendedViewportOffsetY, 16);
         }},
        {"refresh rate", {{ext(9), 0x1003C}}, [](const Lumara::State& s) { EXPECT_EQ(s.refreshRate, 60); }},
        {"matrix group by id, then popped by another",
         {{ext(12), 1234}, {group, 0}},
         [](const Lumara::State& s) {
             // One push on a stack that held a single entry gives 2, and index 1 is then the top.
             // The ASSERT guards the read of that entry.
             ASSERT_EQ(s.rsp->modelViewGroupStackSize, 2);
             const Lumara::MatrixGroup& g = s.rsp->modelViewGroupStack[1];
             EXPECT_EQ(g.id, 1234u);
             EXPECT_EQ((std::vector<int>{g.decompose, g.translationMode, g.rotationMode, g.scaleMode,
                                         g.drawCallMatching, g.editable, g.aspectMode, g.texcoordMode,
                                         g.extraMode}),
                       (std::vector<int>{1, 1, 2, 0, 1, 1, 2, 1, 2}));
         }},
        {"matrix group pop",
         {{ext(12), 1}, {1, 0}, {ext(12), 2}, {1, 0}, {ext(13), 5}},
         [](const Lumara::State& s) { EXPECT_EQ(s.rsp->modelViewGroupStackSize, 1); }},
        {"extended flags",
         {{ext(14), 1}, {ext(15), 2}, {ext(16), 1}},
         [](const Lumara::State& s) { EXPECT_EQ(s.rdp->extendedFlags, 0b1101u); }},
        {"force branch", {{ext(17), 1}}, [](const Lumara::State& s) { EXPECT_TRUE(s.rsp->forceBranch); }},
        {"render to RAM", {{ext(18), 1}}, [](const Lumara::State& s) { EXPECT_EQ(s.renderToRAMOverride, 1); }},
        {"resolution scale",
         {{ext(43), 0x800}},
         [](const Lumara::State& s) { EXPECT_EQ(s.resolutionScale, 2.0f); }},
        {"extended addressing",
         {{ext(44), 1}},
         [](const Lumara::State& s) { EXPECT_TRUE(s.extendedRDRAMAddressing); }},
        {"NoN: a set bit turns near clipping on", {{ext(47), 1}}, [](const Lumara::State& s) {
             EXPECT_FALSE(s.rsp->noN);
         }},
        {"NoN: a clear bit turns it off", {{ext(47), 0}}, [](const Lumara::State& s) { EXPECT_TRUE(s.rsp->noN); }},
        {"vertex override of slot 1",
         {{ext(49), 1 | 1 << 1}, {0x1000, 0x2000}},
         [](const Lumara::State& s) {
             EXPECT_TRUE(s.rsp->vertexOverrides[1].enabled);
             EXPECT_EQ(s.rsp->vertexOverrides[1].address, 0x1000u);
             EXPECT_EQ(s.rsp->vertexOverrides[1].baseAddress, 0x2000u);
         }},
        {"texture coordinate wrap in quarter units",
         {{ext(50), 0x0040FFF8}},
         [](const Lumara::State& s) {
             // Signed 16-bit halves divided by four: 0x0040 is 64 and gives 16, 0xFFF8 is -8 and
             // gives -2.
             EXPECT_EQ(s.texcoordWrap.s, 16.0f);
             EXPECT_EQ(s.texcoordWrap.t, -2.0f);
         }},
        {"rectangle flag", {{ext(51), 7}}, [](const Lumara::State& s) { EXPECT_EQ(s.rdp->rectFlag, 3); }},
    };
    for (const SettingRow& row : rows) {
        std::vector<DisplayList> list{enable};
        list.insert(list.end(), row.commands.begin(), row.commands.end());
        list.push_back({ENDDL, 0});
        // Lists differ in length and bytes of a longer one may remain behind, but the walk stops
        // at the ENDDL of the new list before reaching them.
        std::memcpy(rdram.data() + 0x100, list.data(), list.size() * sizeof(DisplayList));
        visits.clear();
        runTask(0x100);
        // The last visit must be the ENDDL; for a list of three commands that is 0x110. A final
        // setting that consumed one command too many would swallow it and the walk would run on.
        EXPECT_EQ(visits.back().address, 0x100 + 8 * (list.size() - 1)) << row.what;
        SCOPED_TRACE(row.what);
        row.check(state);
        // Has to follow the check, because a full sync puts frame settings such as the refresh
        // rate back to their defaults.
        state.fullSync();
    }
}

// Pushes past the top of each stack and then pops past its bottom, expecting the size to hold at
// 16 and at 1.
TEST_F(ExtendedCommandsTest, PushAndPopKeepTheirDepthLimits) {
    struct Stack {
        // Table index of the push; the matching pop is the index after it.
        uint32_t push;
        std::function<int32_t(const Lumara::State&)> size;
    };
    const std::vector<Stack> stacks = {
        {21, [](const Lumara::State& s) { return s.rsp->viewportStackSize; }},
        {23, [](const Lumara::State& s) { return s.rdp->scissorStackSize; }},
        {25, [](const Lumara::State& s) { return s.rsp->otherModeStackSize; }},
        {27, [](const Lumara::State& s) { return s.rdp->combineStackSize; }},
        {29, [](const Lumara::State& s) { return s.rsp->projectionStackSize; }},
        {31, [](const Lumara::State& s) { return s.rdp->envColorStackSize; }},
        {33, [](const Lumara::State& s) { return s.rdp->blendColorStackSize; }},
        {35, [](const Lumara::State& s) { return s.rdp->fogColorStackSize; }},
        {37, [](const Lumara::State& s) { return s.rdp->fillColorStackSize; }},
        {39, [](const Lumara::State& s) { return s.rdp->primColorStackSize; }},
        {41, [](const Lumara::State& s) { return s.rsp->geometryModeStackSize; }},
    };
    for (const Stack& stack : stacks) {
        std::vector<DisplayList> list{enable};
        // Twenty exceeds the limit of 16 from any starting depth.
        for (int i = 0; i < 20; i++) list.push_back({ext(stack.push), 0});
        list.push_back({ENDDL, 0});
        std::memcpy(rdram.data() + 0x100, list.data(), list.size() * sizeof(DisplayList));
        runTask(0x100);
        EXPECT_EQ(stack.size(state), 16) << "push " << stack.push;

        // Turns the same list into pops in place. The enable and the ENDDL do not match the push
        // word, so they stay as they are.
        for (DisplayList& c : list) {
            if (c.w0 == ext(stack.push)) c.w0 = ext(stack.push + 1);
        }
        std::memcpy(rdram.data() + 0x100, list.data(), list.size() * sizeof(DisplayList));
        runTask(0x100);
        // Twenty pops meet at most 15 removable entries; the last one stays, as the current value.
        EXPECT_EQ(stack.size(state), 1) << "pop " << stack.push + 1;
    }
}

// Sets five frame settings to values other than their defaults, then syncs within the same list.
// The refresh rate command after the sync would leave 20 if the set were still on, so finding
// 0xFFFF covers both the reset and the switch-off.
TEST_F(ExtendedCommandsTest, FullSyncSwitchesTheSetOffAndRestoresTheFrameSettings) {
    write(0x100, {enable,
                  {ext(9), 30},
                  {ext(18), 1},
                  {ext(43), 0x200},
                  {ext(44), 1},
                  {ext(50), 0x00100010},
                  {FULLSYNC, 0},
                  {ext(9), 20}, // the opcode's own meaning again: nothing in this microcode
                  {ENDDL, 0}});
    runTask(0x100);
    EXPECT_EQ(processor.extendedOpcode, 0u);
    EXPECT_EQ(state.refreshRate, 0xFFFF);
    EXPECT_EQ(state.renderToRAMOverride, 0xFF);
    // The scale is in 1024ths, so 0x200 had made it 0.5 before the sync.
    EXPECT_EQ(state.resolutionScale, 1.0f);
    EXPECT_FALSE(state.extendedRDRAMAddressing);
    EXPECT_EQ(state.texcoordWrap.s, Lumara::State::defaultWrapPeriod);
    EXPECT_EQ(state.texcoordWrap.t, Lumara::State::defaultWrapPeriod);
}

} // namespace extended_commands_test
