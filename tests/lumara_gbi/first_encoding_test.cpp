// The first encoding's command tables: F3D with its GE007, PD and Wave Race builds, F3DEX and S2DEX.
#include "gbi_fixture.h"

#include "lumara/dl/rsp.h"

namespace lumara_test {
namespace first_encoding_test {

class FirstEncoding : public GBITableTest {};

// The top byte selects segment 6 and the rest is the offset 0x100. The rows expect handlers to
// pass the address on unresolved.
const uint32_t address = 0x06000100;

// Commands F3D and F3DEX decode alike.
std::vector<Row> sharedF3DRows() {
    // A row holds a name, the command words, the expected calls and, where given, how many
    // following commands are consumed. An empty call list means nothing may be called. Some fields
    // are scaled: light 7 is (0x94 - 0x86) / 2, segment 6 is 0x18 / 4, and the light count is 0x60
    // / 32 - 1 = 2. The points offset 0x8C is 140 = 3 × 40 + 20, so vertex 3, byte 20. Image
    // widths are stored less one, so 0x13F gives 320. Fog and clip values are signed 16-bit
    // halves: 0xFF00 is -256.
    return {
        {"SPNOOP", {0x00000000, 0}, {call("gbiNoOpExtended", 0, 0)}},
        {"MTX", {0x01050040, address}, {call("RSP::setMatrix", address, 5)}},
        {"MOVEMEM viewport", {0x03800010, address}, {call("RSP::setViewportFromCommand", address)}},
        {"MOVEMEM look-at Y", {0x03820010, address}, {call("RSP::setLookAt", 1, address)}},
        {"MOVEMEM look-at X", {0x03840010, address}, {call("RSP::setLookAt", 0, address)}},
        {"MOVEMEM light 0", {0x03860010, address}, {call("RSP::setLight", 0, address)}},
        {"MOVEMEM light 7", {0x03940010, address}, {call("RSP::setLight", 7, address)}},
        {"MOVEMEM forced matrix skips the three commands after it",
         {0x039E0010, address, 0x039A0010, address + 16, 0x039C0010, address + 32, 0x03980010, address + 48},
         {call("RSP::forceMatrix", address)},
         3},
        {"MOVEMEM unknown index", {0x03960010, address}, {}},
        {"SPRITE2D_BASE", {0x09000000, address}, {}},
        {"CLEARGEOMETRYMODE", {0xB6000000, 0x00002000}, {call("RSP::clearGeometryMode", 0x2000)}},
        {"SETGEOMETRYMODE", {0xB7000000, 0x00000204}, {call("RSP::setGeometryMode", 0x204)}},
        {"SETOTHERMODE_L", {0xB9000302, 0x00000001}, {call("RSP::setOtherModeLow", 2, 3, 1)}},
        {"SETOTHERMODE_H", {0xBA001402, 0x00100000}, {call("RSP::setOtherModeHigh", 2, 20, 0x100000)}},
        {"TEXTURE", {0xBB001501, 0x80007FFF}, {call("RSP::setTexture", 5, 2, 1, 0x8000, 0x7FFF)}},
        {"MOVEWORD light count", {0xBC000002, 0x80000060}, {call("RSP::setLightCount", 2)}},
        {"MOVEWORD clip ratio", {0xBC000C04, 0x0000FFFE}, {call("RSP::setClipRatio", 1, -2)}},
        {"MOVEWORD segment", {0xBC001806, 0x00200000}, {call("RSP::setSegment", 6, 0x00200000)}},
        {"MOVEWORD fog", {0xBC000008, 0x0100FF00}, {call("RSP::setFog", 256, -256)}},
        {"MOVEWORD light colour", {0xBC00600A, 0xFF8000FF}, {call("RSP::setLightColor", 3, 0xFF8000FF)}},
        {"MOVEWORD points", {0xBC008C0C, 0x00400040}, {call("RSP::modifyVertex", 3, 20, 0x00400040)}},
        {"MOVEWORD unknown index", {0xBC00000E, 1}, {}},
        {"POPMTX of the modelview", {0xBD000000, 0}, {call("RSP::popMatrix", 1)}},
        {"POPMTX of the projection", {0xBD000000, 1}, {}},
        {"CULLDL", {0xBE000000, 0x00000050}, {}},
        {"NOOP", {0xC0000000, 0}, {}},
        {"SETTIMG goes through the geometry side",
         {0xFD10013F, 0x06001000},
         {call("RSP::setTextureImage", 0, 2, 320, 0x06001000)}},
        {"SETZIMG", {0xFE000000, 0x06002000}, {call("RSP::setDepthImage", 0x06002000)}},
        {"SETCIMG", {0xFF10013F, 0x06003000}, {call("RSP::setColorImage", 0, 2, 320, 0x06003000)}},
        {"the RDP set stays below", {0xF7000000, 0x00010001}, {call("RDP::setFillColor", 0x00010001)}},
    };
}

std::vector<Row> f3dRows() {
    std::vector<Row> rows = sharedF3DRows();
    // VTX packs count less one and first slot into one byte: 0x32 gives 4 vertices from slot 2.
    // Triangle slots are stored times ten, so 0x5A and 0x5F (90 and 95) both give 9. The
    // quadrangle's 10, 20, 30, 40 become slots 1 to 4, split into two triangles that share slots 1
    // and 3.
    rows.insert(
        rows.end(),
        {
            {"VTX", {0x04320040, address}, {call("RSP::loadVertices", address, 4, 2)}},
            {"TRI1 divides by ten", {0xBF000000, 0x001E3C5A}, {call("RSP::drawTriangle", 3, 6, 9, false)}},
            {"TRI1 rounds down", {0xBF000000, 0x001E3C5F}, {call("RSP::drawTriangle", 3, 6, 9, false)}},
            {"quadrangle",
             {0xB5000000, 0x0A141E28},
             {call("RSP::drawTriangle", 1, 2, 3, false), call("RSP::drawTriangle", 1, 3, 4, false)}},
            {"no LOAD_UCODE", {0xAF000000, 0x00100000}, {}},
            {"no BRANCH_Z", {0xB0000014, 0x00100000}, {}},
        });
    return rows;
}

TEST_F(FirstEncoding, F3D) {
    const Lumara::GBI table = familyTable(Lumara::gbiSetupF3D);
    expectRows(table, f3dRows());
    // Other builds do use these opcodes: 0xB1 for more triangles, 0xB2 for MODIFYVTX in F3DEX and
    // 0x07 for PD's colour table. Setting up plain F3D must leave them empty.
    EXPECT_EQ(table.handlers[0xB1], nullptr);
    EXPECT_EQ(table.handlers[0xB2], nullptr);
    EXPECT_EQ(table.handlers[0x07], nullptr);
}

TEST_F(FirstEncoding, GE007DrawsFourTrianglesAndMovesWordsAtBD) {
    const Lumara::GBI table = familyTable(Lumara::gbiSetupF3DGE007);
    // Each triangle takes two slots from a byte of the second word and its third from a nibble of
    // the first, lowest first: 0x21 with 5 gives 1, 2, 5. Drawing ends when the rest of the second
    // word is zero, not at the first zero byte, so 0x00002100 still yields 0, 0, 1 before 1, 2, 2.
    expectRows(
        table,
        {
            {"TRI4 with one pair", {0xB1000005, 0x00000021}, {call("RSP::drawTriangle", 1, 2, 5, false)}},
            {"TRI4 with four pairs",
             {0xB100DCBA, 0x87654321},
             {call("RSP::drawTriangle", 1, 2, 10, false), call("RSP::drawTriangle", 3, 4, 11, false),
              call("RSP::drawTriangle", 5, 6, 12, false), call("RSP::drawTriangle", 7, 8, 13, false)}},
            {"TRI4 with a zero byte inside",
             {0xB1000021, 0x00002100},
             {call("RSP::drawTriangle", 0, 0, 1, false), call("RSP::drawTriangle", 1, 2, 2, false)}},
            {"TRI4 without pairs", {0xB1000021, 0}, {}},
            {"0xBD is MOVEWORD", {0xBD001806, 0x00200000}, {call("RSP::setSegment", 6, 0x00200000)}},
            {"TRI1 as F3D", {0xBF000000, 0x001E3C5A}, {call("RSP::drawTriangle", 3, 6, 9, false)}},
        });
}

// The VTX words are the same as in the F3D rows, but must reach a different loader. Unlike GE007,
// this build keeps POPMTX at 0xBD.
TEST_F(FirstEncoding, PDLoadsVerticesWithIndexedColours) {
    const Lumara::GBI table = familyTable(Lumara::gbiSetupF3DPD);
    expectRows(table,
               {
                   {"VTX", {0x04320040, address}, {call("RSP::loadIndexedColorVertices", address, 4, 2)}},
                   {"TRI4", {0xB1000005, 0x00000021}, {call("RSP::drawTriangle", 1, 2, 5, false)}},
                   {"POPMTX as F3D", {0xBD000000, 0}, {call("RSP::popMatrix", 1)}},
               });
    // The low three bits are dropped, so 0xA00C becomes 0xA008. The result is read from the state,
    // as this command is checked by what it stores.
    run(table, {0x07000000, 0x0000A00C});
    EXPECT_EQ(state.rsp->vertexColorAddress, 0xA008u) << "the colour table's address, 8-byte aligned";
}

TEST_F(FirstEncoding, WaveRaceCountsSlotsInFives) {
    const Lumara::GBI table = familyTable(Lumara::gbiSetupF3DWaveRace);
    // Slots are stored times five and rounded down: 0x31 is 49 and gives 9. In VTX, 0x0F gives
    // slot 3, and the count sits from bit 9 up, so 0x0800 means 4 vertices.
    expectRows(table,
               {
                   {"VTX", {0x040F0800, address}, {call("RSP::loadVertices", address, 4, 3)}},
                   {"TRI1", {0xBF000000, 0x000F1E31}, {call("RSP::drawTriangle", 3, 6, 9, false)}},
                   {"TRI2",
                    {0xB1050A0F, 0x00141923},
                    {call("RSP::drawTriangle", 1, 2, 3, false), call("RSP::drawTriangle", 4, 5, 7, false)}},
                   {"quadrangle",
                    {0xB5000000, 0x050A0F14},
                    {call("RSP::drawTriangle", 1, 2, 3, false), call("RSP::drawTriangle", 1, 3, 4, false)}},
               });
    EXPECT_EQ(table.handlers[0xB4], nullptr) << "Wave Race has no RDPHALF at 0xB4";
}

TEST_F(FirstEncoding, F3DEX) {
    const Lumara::GBI table = familyTable(Lumara::gbiSetupF3DEX);
    std::vector<Row> rows = sharedF3DRows();
    // Slots are stored doubled: 0x0A in VTX is slot 5, 0x14 in BRANCH_Z is vertex 10 and 0x0E in
    // MODIFYVTX is vertex 7. The VTX count starts at bit 10, so 0x207F gives 8. BRANCH_Z and
    // LOAD_UCODE also need half1, which is not in their own words and must be stored beforehand.
    rows.insert(
        rows.end(),
        {
            {"VTX", {0x040A207F, address}, {call("RSP::loadVertices", address, 8, 5)}},
            {"TRI1 has doubled slots", {0xBF000000, 0x00060C12}, {call("RSP::drawTriangle", 3, 6, 9, false)}},
            {"TRI2",
             {0xB1060C12, 0x00020406},
             {call("RSP::drawTriangle", 3, 6, 9, false), call("RSP::drawTriangle", 1, 2, 3, false)}},
            {"quadrangle",
             {0xB5000000, 0x02040608},
             {call("RSP::drawTriangle", 1, 2, 3, false), call("RSP::drawTriangle", 1, 3, 4, false)}},
            {"BRANCH_Z reads its address from RDPHALF_1",
             {0xB0000014, 0x00012345},
             {call("RSP::branchZ", half1, 10, 0x12345)}},
            {"MODIFYVTX", {0xB214000E, 0x11223344}, {call("RSP::modifyVertex", 7, 20, 0x11223344)}},
            {"LOAD_UCODE", {0xAF000000, 0x00123450}, {call("loadUCode", 0x00123450, half1, false)}},
        });
    expectRows(table, rows);
}

TEST_F(FirstEncoding, S2DEX) {
    const Lumara::GBI table = familyTable(Lumara::gbiSetupS2DEX);
    // Opcodes change meaning here: 0x01 draws a background and 0xB1 sets a render mode. 0xE4
    // depends on the next command. If that is 0xB4, both half-word commands are consumed and a
    // rectangle is drawn, with tile 2, x 16 and y 32 taken from 0x02010020. Otherwise nothing is
    // drawn or skipped, so the following command still runs.
    expectRows(
        table,
        {
            {"SPNOOP", {0x00000000, 0}, {call("gbiNoOpExtended", 0, 0)}},
            {"BG_1CYC", {0x01000000, address}, {call("gbiBackground1Cycle", address)}},
            {"BG_COPY", {0x02000000, address}, {call("gbiBackgroundCopy", address)}},
            {"OBJ_RENDERMODE", {0xB1000000, 0x00000008}, {call("RSP::setObjRenderMode", 8)}},
            {"OBJ_LOADTXTR", {0xC1000017, address}, {call("gbiObjectLoadTexture", 0xC1000017, address)}},
            {"OBJ_LDTX_SPRITE loads only",
             {0xC2000017, address},
             {call("gbiObjectLoadTexture", 0xC2000017, address)}},
            {"OBJ_LDTX_RECT_R loads only",
             {0xC4000017, address},
             {call("gbiObjectLoadTexture", 0xC4000017, address)}},
            {"MOVEWORD fog index is ignored", {0xBC000008, 0x0100FF00}, {}},
            {"MOVEWORD segment", {0xBC001806, 0x00200000}, {call("RSP::setSegment", 6, 0x00200000)}},
            {"TEXRECT when RDPHALF_1 follows",
             {0xE45003C0, 0x02010020, 0xB4000000, 0x00200040, 0xB3000000, 0x04000400},
             {call("RDP::texRect", 16, 32, 1280, 960, 2, 32, 64, 1024, 1024, false)},
             2},
            {"RDPHALF_0 otherwise, and the next command runs",
             {0xE45003C0, 0x02010020, 0xB3000000, 0x00200040},
             {},
             0},
            {"SETOTHERMODE_H", {0xBA001402, 0x00100000}, {call("RSP::setOtherModeHigh", 2, 20, 0x100000)}},
            {"LOAD_UCODE", {0xAF000000, 0x00123450}, {call("loadUCode", 0x00123450, half1, false)}},
            {"no MTX", {0xDA380000, address}, {}},
        });
}

TEST_F(FirstEncoding, DisplayListCallsReturnAndBranchesDoNot) {
    const Lumara::GBI table = familyTable(Lumara::gbiSetupF3D);
    // Handlers return the command before the one to run next, because the walk then steps forward
    // by one. For the same reason the stack holds the call command itself, and returning to it
    // resumes just after it.
    EXPECT_EQ(run(table, {0x06000000, 0x06002000}), at(0x2000) - 1) << "a call continues at its target";
    ASSERT_EQ(state.returnStack.size(), 1u);
    EXPECT_EQ(state.returnStack.back(), at(listAt));
    EXPECT_EQ(run(table, {0xB8000000, 0}), at(listAt)) << "the end returns after the call";
    EXPECT_TRUE(state.returnStack.empty());

    // The 01 in the second byte turns the call into a branch: the jump is the same, but nothing is
    // pushed.
    EXPECT_EQ(run(table, {0x06010000, 0x00003000}), at(0x3000) - 1);
    EXPECT_TRUE(state.returnStack.empty()) << "a branch remembers nothing";
    EXPECT_EQ(run(table, {0xB8000000, 0}), nullptr) << "an end with nothing to return to ends the walk";
}

TEST_F(FirstEncoding, RDPHalfWordsLandWhereEachBuildPutsThem) {
    struct Case {
        void (*setup)(Lumara::GBI&);
        uint32_t half1Opcode, half2Opcode;
    };
    // Wave Race has both opcodes one lower, so 0xB3 stores the first half there and the second
    // half in the other three builds.
    for (const Case& c :
         {Case{Lumara::gbiSetupF3D, 0xB4, 0xB3}, Case{Lumara::gbiSetupF3DEX, 0xB4, 0xB3},
          Case{Lumara::gbiSetupS2DEX, 0xB4, 0xB3}, Case{Lumara::gbiSetupF3DWaveRace, 0xB3, 0xB2}}) {
        const Lumara::GBI table = familyTable(c.setup);
        run(table, {c.half1Opcode << 24, 0x11111111});
        // The two values differ, and both are checked after both commands, so swapped halves or a
        // second write that disturbs the first would fail.
        run(table, {c.half2Opcode << 24, 0x22222222});
        EXPECT_EQ(state.rdpHalf1, 0x11111111u) << std::hex << c.half1Opcode;
        EXPECT_EQ(state.rdpHalf2, 0x22222222u) << std::hex << c.half2Opcode;
    }
}

} // namespace first_encoding_test
} // namespace lumara_test
