// What each family's setup puts beside its handlers: the reset hooks and the encoding's constants.
#include "gbi_fixture.h"

#include "lumara/dl/rsp.h"

namespace lumara_test {
namespace reset_hooks_and_constants_test {

// Builds the table of each microcode family through familyTable and checks the parts that are not
// command handlers. One test compares the constants with the values of the family's encoding, and
// another runs the task-start and microcode-load hooks and compares the calls they record. The
// last one seeds object fields in the RSP and reads them back after a hook, because those writes
// leave no recorded call.
class ResetHooksAndConstants : public GBITableTest {};

using FamilySetup = void (*)(Lumara::GBI&);

// firstEncoding chooses which column of the expected constants applies to the family.
struct Family {
    const char* name;
    FamilySetup setup;
    bool firstEncoding;
};

const Family families[] = {
    {"F3D", Lumara::gbiSetupF3D, true},        {"GE007", Lumara::gbiSetupF3DGE007, true},
    {"PD", Lumara::gbiSetupF3DPD, true},       {"Wave Race", Lumara::gbiSetupF3DWaveRace, true},
    {"F3DEX", Lumara::gbiSetupF3DEX, true},    {"S2DEX", Lumara::gbiSetupS2DEX, true},
    {"F3DEX2", Lumara::gbiSetupF3DEX2, false}, {"F3DZEX2", Lumara::gbiSetupF3DZEX2, false},
    {"L3DEX2", Lumara::gbiSetupL3DEX2, false}, {"S2DEX2", Lumara::gbiSetupS2DEX2, false},
};

TEST_F(ResetHooksAndConstants, EachEncodingHasItsElevenConstants) {
    using K = Lumara::GBIConstant;
    // Key, first encoding, second encoding.
    const std::tuple<K, uint32_t, uint32_t> expected[] = {
        {K::MatrixModelView, 0, 0},    {K::MatrixProjection, 0x1, 0x4},
        {K::MatrixMultiply, 0, 0},     {K::MatrixLoad, 0x2, 0x2},
        {K::MatrixNoPush, 0, 0},       {K::MatrixPush, 0x4, 0x1},
        {K::TextureEnable, 0x2, 0},    {K::ShadingSmooth, 0x200, 0x200000},
        {K::CullFront, 0x1000, 0x200}, {K::CullBack, 0x2000, 0x400},
        {K::CullBoth, 0x3000, 0x600},
    };
    for (const Family& family : families) {
        const Lumara::GBI table = familyTable(family.setup);
        // The size check catches an extra key, which the loop over the expected keys would miss.
        EXPECT_EQ(table.constants.size(), 11u) << family.name;
        for (const auto& [key, first, second] : expected) {
            // MatrixPush, for example, must be 0x4 for F3D and 0x1 for F3DEX2. The fixture's run()
            // copies that constant into pushFlag, so a wrong value would also upset the matrix
            // rows.
            EXPECT_EQ(table.constant(key), family.firstEncoding ? first : second)
                << family.name << " key " << static_cast<uint32_t>(key);
        }
    }
    // run() still asks such a table for MatrixPush, so constant() has to cope with a key that is
    // absent.
    EXPECT_TRUE(familyTable(nullptr).constants.empty()) << "the RDP commands alone have no constants";
}

// The calls a hook makes, or "none" when the slot is empty.
std::vector<std::string> hookCalls(Lumara::GBIResetHook hook, Lumara::State& state) {
    recordedCalls().clear();
    // Keeps an empty slot apart from a hook that runs without recording anything, which returns an
    // empty list.
    if (hook == nullptr) return {"none"};
    hook(&state);
    return recordedCalls();
}

TEST_F(ResetHooksAndConstants, ResetHooksOfEachFamily) {
    const std::vector<std::string> f3dReset = {call("RSP::setLookAtVectors", 0, 1, 0, 1, 0, 0),
                                               call("RSP::setFog", 256, 0)};
    const std::vector<std::string> f3dex2Reset = {call("RSP::setClipRatios", 2)};
    const std::vector<std::string> none = {"none"};
    // For hooks that must exist but only write fields.
    const std::vector<std::string> silent = {};
    struct Case {
        FamilySetup setup;
        std::vector<std::string> taskStart, loadUCode;
    };
    // The first four families reset at task start alone, while F3DEX repeats its reset on a
    // microcode load. S2DEX has just the task-start hook and S2DEX2 has both.
    const Case cases[] = {
        {Lumara::gbiSetupF3D, f3dReset, none},
        {Lumara::gbiSetupF3DGE007, f3dReset, none},
        {Lumara::gbiSetupF3DPD, f3dReset, none},
        {Lumara::gbiSetupF3DWaveRace, f3dReset, none},
        {Lumara::gbiSetupF3DEX, f3dReset, f3dReset},
        {Lumara::gbiSetupF3DEX2, f3dex2Reset, f3dex2Reset},
        {Lumara::gbiSetupF3DZEX2, f3dex2Reset, f3dex2Reset},
        {Lumara::gbiSetupL3DEX2, f3dex2Reset, f3dex2Reset},
        {Lumara::gbiSetupS2DEX, silent, none},
        {Lumara::gbiSetupS2DEX2, silent, silent},
    };
    // A failure prints only the index into cases, so 4 means F3DEX.
    for (size_t i = 0; i < std::size(cases); i++) {
        const Lumara::GBI table = familyTable(cases[i].setup);
        EXPECT_EQ(hookCalls(table.taskStartHook, state), cases[i].taskStart) << i;
        EXPECT_EQ(hookCalls(table.loadUCodeHook, state), cases[i].loadUCode) << i;
    }
    const Lumara::GBI rdpOnly = familyTable(nullptr);
    EXPECT_EQ(rdpOnly.taskStartHook, nullptr);
    EXPECT_EQ(rdpOnly.loadUCodeHook, nullptr);
}

TEST_F(ResetHooksAndConstants, TwoDimensionalResetsClearTheObjectState) {
    Lumara::RSP& rsp = *state.rsp;
    // The fields are set to non-zero values before each hook, so the values found afterwards must
    // come from the hook.
    rsp.objRenderMode = 8;
    familyTable(Lumara::gbiSetupS2DEX).taskStartHook(&state);
    EXPECT_EQ(rsp.objRenderMode, 0u);

    rsp.objRenderMode = 8;
    rsp.objTexture.fill(0x55);
    rsp.objLoadStatus = {1, 2, 3, 4};
    rsp.objLastLoad = 0x81;
    familyTable(Lumara::gbiSetupS2DEX2).loadUCodeHook(&state);
    EXPECT_EQ(rsp.objRenderMode, 0u);
    EXPECT_EQ(rsp.objTexture, (std::array<uint8_t, 256>{}));
    EXPECT_EQ(rsp.objLoadStatus, (std::array<uint32_t, 4>{}));
    // The last load resets to 0x80 and not to 0; the seed 0x81 differs from both.
    EXPECT_EQ(rsp.objLastLoad, 0x80);
}

} // namespace reset_hooks_and_constants_test
} // namespace lumara_test
