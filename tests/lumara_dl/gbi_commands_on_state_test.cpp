// Commands run through their tables on the real renderer state: what the second encoding's stored
// push bit and other-mode field positions mean once the geometry state acts on them, and other-mode
// fields that reach past the word.
#include "state_fixture.h"

#include "lumara/dl/gbi.h"

#include <cstring>

namespace lumara_test {
namespace gbi_commands_on_state_test {

class GBICommandsOnState : public StateTest {
protected:
    GBICommandsOnState() {
        Lumara::gbiInstallRDPHandlers(table, true);
        Lumara::gbiSetupF3DEX2(table);
        state.rsp->setGBI(&table);
    }

    // Runs one command placed at RDRAM offset 0x100.
    void run(uint32_t w0, uint32_t w1) {
        const uint32_t words[2] = {w0, w1};
        std::memcpy(rdram.data() + 0x100, words, sizeof(words));
        Lumara::DisplayList* cursor = reinterpret_cast<Lumara::DisplayList*>(rdram.data() + 0x100);
        table.handlers[w0 >> 24](&state, &cursor);
    }

    Lumara::GBI table;
};

TEST_F(GBICommandsOnState, MatrixPushesOnlyWithoutTheStoredNoPushBit) {
    run(0xDA380000, 0x00002000);
    EXPECT_EQ(state.rsp->modelViewStackSize, 2);
    run(0xDA380001, 0x00002000);
    EXPECT_EQ(state.rsp->modelViewStackSize, 2);
    run(0xDA380002, 0x00002000);
    EXPECT_EQ(state.rsp->modelViewStackSize, 3) << "a load that pushes";
}

TEST_F(GBICommandsOnState, OtherModeFieldsCountFromTheTop) {
    run(0xE2001C03, 0x0000000F);
    EXPECT_EQ(state.rsp->otherModeStack[0].low, 0xFu) << "four bits at shift 0";
    run(0xE2001C03, 0x00000005);
    EXPECT_EQ(state.rsp->otherModeStack[0].low, 0x5u) << "the four bits are replaced";
    run(0xE2001E03, 0x0000000A);
    EXPECT_EQ(state.rsp->otherModeStack[0].low, 0xAu) << "a shift below bit 0 is clamped to it";
    run(0xE3000A01, 0x00100000);
    EXPECT_EQ(state.rsp->otherModeStack[0].high & 0x00300000u, 0x00100000u) << "two bits at shift 20";
    EXPECT_EQ(state.rdp->otherMode.low, 0xAu) << "the rasteriser follows";
}

TEST_F(GBICommandsOnState, OtherModeFieldsPastTheWordAreCutAtItsEnd) {
    Lumara::GBI f3d;
    Lumara::gbiInstallRDPHandlers(f3d, true);
    Lumara::gbiSetupF3D(f3d);
    state.rsp->setGBI(&f3d);
    table = f3d;
    state.rsp->otherModeStack[0].low = 0xFFFFFFFF;
    run(0xB90010FF, 0x00010000);
    EXPECT_EQ(state.rsp->otherModeStack[0].low, 0x0001FFFFu) << "255 bits from bit 16 clear the upper half";
    state.rsp->otherModeStack[0].low = 0x0000FFFF;
    run(0xB900FF08, 0x00010000);
    EXPECT_EQ(state.rsp->otherModeStack[0].low, 0x0001FFFFu) << "a shift past bit 31 clears nothing";
}

} // namespace gbi_commands_on_state_test
} // namespace lumara_test
