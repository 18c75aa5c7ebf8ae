// The display-list walk over the fixture's microcodes: ends, calls and branches, identification at
// task starts and LOAD_UCODE commands with their hooks, the command hook, extended commands, the
// bounds a runaway list meets, and raw RDP ranges with a command cut between them.
#include "tests/lumara_dl/processor_fixture.h"

#include <cstring>
#include <vector>

namespace display_list_processor_test {

using namespace lumara_test;
using Lumara::DisplayList;

TEST_F(DisplayListProcessorTest, FirstCommandEndDLEndsTheList) {
    write(0x100, {{ENDDL, 0}, {NOOP, 0}});
    const uint64_t counter = state.displayListCounter;
    runTask(0x100);
    EXPECT_EQ(visitedAddresses(), std::vector<uint32_t>{0x100});
    EXPECT_EQ(state.displayListCounter, counter + 1);
    EXPECT_EQ(state.displayListAddress, 0x100u);
}

TEST_F(DisplayListProcessorTest, CallReturnsAfterItselfBranchDoesNot) {
    write(0x100, {{DL_CALL, 0x200}, {NOOP, 0}, {ENDDL, 0}});
    write(0x200, {{NOOP, 0}, {ENDDL, 0}});
    runTask(0x100);
    EXPECT_EQ(visitedAddresses(), (std::vector<uint32_t>{0x100, 0x200, 0x208, 0x108, 0x110}));

    visits.clear();
    write(0x100, {{DL_BRANCH, 0x200}, {NOOP, 0}, {ENDDL, 0}});
    runTask(0x100);
    EXPECT_EQ(visitedAddresses(), (std::vector<uint32_t>{0x100, 0x200, 0x208}));
    EXPECT_TRUE(state.returnStack.empty());
}

TEST_F(DisplayListProcessorTest, SameMicrocodeRunsOnlyTheTaskStartHook) {
    testing::internal::CaptureStderr();
    processor.loadUCode(F3DEX2Text, F3DEX2Data, true);
    ASSERT_NE(processor.currentGBI, nullptr);
    EXPECT_STREQ(processor.gbiManager.identified->name, "F3DEX2.fifo 2.08");
    EXPECT_EQ(state.rsp->pushFlag, 0x1u); // the family's constants reached the geometry state

    processor.gbiManager.identified = nullptr;
    state.rsp->clipRatios = {};
    // Bits above the 24-bit physical address and below 8-byte alignment are not part of it.
    processor.loadUCode(F3DEX2Text | 0xFF000007u, F3DEX2Data, true);
    EXPECT_EQ(processor.gbiManager.identified, nullptr) << "identified again";
    EXPECT_EQ(state.rsp->clipRatios, (std::array<int16_t, 4>{2, 2, -2, -2})) << "task-start hook";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(DisplayListProcessorTest, UnknownMicrocodeIsReportedOnceAndItsListsSkipped) {
    write(0x100, {{ENDDL, 0}});
    testing::internal::CaptureStderr();
    processor.loadUCode(0x100, F3DEX2Data, true);
    EXPECT_EQ(processor.currentGBI, nullptr);
    processor.processDisplayLists(0x100, at(0x100));
    processor.loadUCode(0x100, F3DEX2Data, true);
    processor.processDisplayLists(0x100, at(0x100));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors,
              "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n");
    EXPECT_TRUE(visits.empty());
    EXPECT_EQ(state.displayListCounter, 2u);
}

TEST_F(DisplayListProcessorTest, KnownMicrocodeWithoutInterpretationIsRefused) {
    place(0x4000, "type0_text");
    place(0x6000, "type0_data");
    write(0x100, {{ENDDL, 0}});
    processor.loadUCode(0x4000, 0x6000, true);
    EXPECT_STREQ(processor.gbiManager.identified->name, "F3DTEX/A 1.23");
    EXPECT_EQ(processor.currentGBI, nullptr);
    processor.processDisplayLists(0x100, at(0x100));
    EXPECT_TRUE(visits.empty());
}

TEST_F(DisplayListProcessorTest, LoadUCodeFlushesSwitchesEncodingsAndBack) {
    openPair();
    processor.loadUCode(F3DEX2Text, F3DEX2Data, true);
    drawTriangles(1);
    state.rsp->clipRatios = {};
    // The same microcode first: a flush and the LOAD_UCODE hook, no identification.
    write(0x100, {{RDPHALF_1, F3DEX2Data}, {LOAD_UCODE, F3DEX2Text}, {RDPHALF_1, F3DEXData}, {LOAD_UCODE, F3DEXText},
                  {F3DEX_RDPHALF_1_WORD, F3DEX2Data}, {F3DEX_LOAD_UCODE_WORD, F3DEX2Text}, {ENDDL, 0}});
    processor.gbiManager.identified = nullptr;
    // Stop after the first LOAD_UCODE to look at the state between.
    write(0x200, {{RDPHALF_1, F3DEX2Data}, {LOAD_UCODE, F3DEX2Text}, {ENDDL, 0}});
    processor.processDisplayLists(0x200, at(0x200));
    EXPECT_EQ(state.drawCall.triangleCount, 0u) << "not flushed";
    EXPECT_EQ(workload().drawCallCount, 1u);
    EXPECT_EQ(processor.gbiManager.identified, nullptr);
    EXPECT_EQ(state.rsp->clipRatios, (std::array<int16_t, 4>{2, 2, -2, -2})) << "LOAD_UCODE hook";

    visits.clear();
    processor.processDisplayLists(0x100, at(0x100));
    EXPECT_EQ(visitedAddresses(), (std::vector<uint32_t>{0x100, 0x108, 0x110, 0x118, 0x120, 0x128, 0x130}));
    ASSERT_NE(processor.currentGBI, nullptr);
    EXPECT_EQ(processor.currentGBI->type, Lumara::GBIType::F3DEX2);
    EXPECT_STREQ(processor.gbiManager.identified->name, "F3DEX2.fifo 2.08");
    EXPECT_EQ(state.rsp->pushFlag, 0x1u);
}

TEST_F(DisplayListProcessorTest, OlderEncodingEndsWithItsOwnEndDL) {
    write(0x100, {{RDPHALF_1, F3DEXData}, {LOAD_UCODE, F3DEXText}, {ENDDL, 0}, {F3DEX_ENDDL_WORD, 0}, {ENDDL, 0}});
    runTask(0x100);
    // 0xDF means nothing to the older encoding; its ENDDL is 0xB8.
    EXPECT_EQ(visitedAddresses(), (std::vector<uint32_t>{0x100, 0x108, 0x110, 0x118}));
    EXPECT_STREQ(processor.gbiManager.identified->name, "F3DEX 1.21");
    EXPECT_EQ(state.rsp->pushFlag, 0x4u);
}

// Rewrites the call at 0x100 into an ENDDL word pair naming 0x300.
void rewriteCall(uint64_t user, Lumara::State* state, uint32_t address, uint32_t w0, uint32_t w1) {
    recordVisit(user, state, address, w0, w1);
    if (address == 0x100) {
        const DisplayList rewritten{ENDDL, 0x300};
        std::memcpy(state->fromRDRAM(address), &rewritten, sizeof(rewritten));
    }
}

TEST_F(DisplayListProcessorTest, HookRewritingTheCommandKeepsItsHandlerButNotItsWords) {
    write(0x100, {{DL_CALL, 0x200}, {ENDDL, 0}});
    write(0x200, {{ENDDL, 0}});
    write(0x300, {{ENDDL, 0}});
    processor.commandHook = rewriteCall;
    runTask(0x100);
    ASSERT_FALSE(visits.empty());
    EXPECT_EQ(visits[0].w0, DL_CALL);
    // Still the DL handler (the opcode was read before the hook), reading the new target; bit 16 of
    // the new w0 is clear, so it is a call.
    EXPECT_EQ(visitedAddresses(), (std::vector<uint32_t>{0x100, 0x300, 0x108}));
}

TEST_F(DisplayListProcessorTest, RunawayListsStopAtTheCapAndAtTheEndOfRDRAM) {
    write(0x100, {{DL_CALL, 0x100}});
    runTask(0x100);
    EXPECT_EQ(visitCount, Lumara::DisplayListProcessor::MaxCommandsPerList);
    EXPECT_EQ(state.returnStack.size(), Lumara::State::ReturnStackDepth);

    // The next task starts with an empty return stack: its ENDDL ends it.
    visits.clear();
    visitCount = 0;
    write(0x200, {{ENDDL, 0}, {NOOP, 0}});
    runTask(0x200);
    EXPECT_EQ(visitedAddresses(), std::vector<uint32_t>{0x200});

    visits.clear();
    write(rdramSize - 16, {{NOOP, 0}, {NOOP, 0}});
    runTask(rdramSize - 16);
    EXPECT_EQ(visitedAddresses(), (std::vector<uint32_t>{rdramSize - 16, rdramSize - 8}));

    // A branch out of RDRAM ends the list there.
    visits.clear();
    write(0x100, {{DL_BRANCH, 0x00FFFF00}});
    runTask(0x100);
    EXPECT_EQ(visitedAddresses(), std::vector<uint32_t>{0x100});
}

uint32_t extendedCalls = 0;

void endExtended(Lumara::State*, DisplayList** cursor) {
    extendedCalls++;
    *cursor = nullptr;
}

TEST_F(DisplayListProcessorTest, ExtendedOpcodeWinsOverTheTable) {
    processor.extendedFunction = endExtended;
    extendedCalls = 0;
    state.enableExtendedGBI(0x100 | ENDDL >> 24);
    EXPECT_EQ(processor.extendedOpcode, 0xDF);
    write(0x100, {{NOOP, 0}, {ENDDL, 0}, {NOOP, 0}, {ENDDL, 0}});
    runTask(0x100);
    EXPECT_EQ(extendedCalls, 1u);
    EXPECT_EQ(visitedAddresses(), (std::vector<uint32_t>{0x100, 0x108}));

    state.disableExtendedGBI();
    visits.clear();
    runTask(0x100);
    EXPECT_EQ(extendedCalls, 1u);
    EXPECT_EQ(visitedAddresses(), (std::vector<uint32_t>{0x100, 0x108}));
}

std::vector<std::vector<uint32_t>> rawCommands;

void recordRaw(Lumara::State*, DisplayList** cursor) {
    const uint32_t length = Lumara::RDP::commandLength(((*cursor)->w0 >> 24) & 0x3F) * 2;
    std::vector<uint32_t> words(length);
    std::memcpy(words.data(), *cursor, length * sizeof(uint32_t));
    rawCommands.push_back(words);
    *cursor = nullptr; // raw handlers work on a copy: this must not stop the walk
}

TEST_F(DisplayListProcessorTest, RawCommandCutOverThreeRangesRunsOnceWhole) {
    Lumara::GBI* raw = processor.gbiManager.getRDPGBI();
    raw->handlers[0x0F] = recordRaw;
    raw->handlers[0x27] = recordRaw;
    rawCommands.clear();
    // A shaded, textured, depth-buffered triangle (22 words), then a PIPESYNC.
    std::vector<uint32_t> triangle(44);
    for (uint32_t i = 0; i < triangle.size(); i++) triangle[i] = 0x01010101u * i;
    triangle[0] = 0x0F000000;
    std::vector<uint32_t> words = triangle;
    words.insert(words.end(), {0x27000000, 0});
    uint8_t* bytes = reinterpret_cast<uint8_t*>(words.data());

    processor.processRDPLists(0x400, bytes, bytes + 40);
    processor.processRDPLists(0x400, bytes + 40, bytes + 120);
    EXPECT_TRUE(rawCommands.empty());
    EXPECT_EQ(state.rdp->pendingCommand.storedBytes, 120u);
    processor.processRDPLists(0x400, bytes + 120, bytes + 176);
    ASSERT_EQ(rawCommands.size(), 1u);
    EXPECT_EQ(rawCommands[0], triangle);
    EXPECT_EQ(state.rdp->pendingCommand.remainingBytes, 0u);

    // A range ending exactly at a command boundary leaves nothing pending; the nulled cursor copy
    // did not stop the walk.
    rawCommands.clear();
    processor.processRDPLists(0x400, bytes, bytes + words.size() * 4);
    EXPECT_EQ(rawCommands.size(), 2u);
    EXPECT_EQ(state.rdp->pendingCommand.storedBytes, 0u);
    EXPECT_EQ(state.rdp->pendingCommand.remainingBytes, 0u);
    EXPECT_EQ(state.rdp->rawCommandTable, raw);
}

} // namespace display_list_processor_test
