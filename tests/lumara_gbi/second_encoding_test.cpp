// The second encoding's command tables: F3DEX2 with F3DZEX2 and L3DEX2, and S2DEX2.
#include "gbi_fixture.h"

#include "lumara/dl/rsp.h"

namespace lumara_test {
namespace second_encoding_test {

// Checks the tables whose matrix, vertex and mode commands use the second encoding. F3DEX2 and
// F3DZEX2 run one shared list of rows and each adds its own branch command, L3DEX2 is compared
// slot by slot with F3DEX2, and S2DEX2 has its own rows. Commands whose effect is a field in the
// state, or depends on the processor's current table, are run in separate tests that set up or
// read that state.
class SecondEncoding : public GBITableTest {};

// Carries segment 6 in its top byte. Rows expect it back whole, so handlers must hand it to the
// RSP untranslated; fromSegmented would have cut it to 0x100.
const uint32_t address = 0x06000100;

// Opcode 0x04 is left out because the two tables that share these rows branch differently on it.
// Matrix parameters store the push bit inverted, so the handler flips it with pushFlag, which
// run() sets to 1 for these tables: 0 becomes 1, 1 becomes 0 and 6 becomes 7. Lights are 24 bytes
// apart, so a MOVEWORD count of 48 means 2 lights. MOVEMEM offsets count in units of 8 bytes and
// the two look-at entries come first: 0x1B * 8 = 216, 216 / 24 = 9, and 9 - 2 gives light 7.
std::vector<Row> f3dex2Rows() {
    // Vertex slots are stored doubled, so 0x06, 0x0C and 0x12 draw 3, 6, 9. VTX 0x01004014 has
    // count 4 and end 0x14 / 2 = 10, which puts the first vertex in slot 6. The other-mode
    // commands store length - 1 and a shift counted from the top: 0x1B with 1 gives length 2 and
    // shift 32 - 27 - 2 = 3. With 0x1E and length 4 the sum is -2, which must clamp to 0. POPMTX
    // counts 64-byte matrices, so 128 pops 2.
    return {
        {"NOOP", {0x00000000, 0}, {}},
        {"VTX counts back from the end slot",
         {0x01004014, address},
         {call("RSP::loadVertices", address, 4, 6)}},
        {"VTX starting below slot 0 wraps",
         {0x01020008, address},
         {call("RSP::loadVertices", address, 32, uint32_t(4 - 32))}},
        {"MODIFYVTX", {0x0214000E, 0x11223344}, {call("RSP::modifyVertex", 7, 20, 0x11223344)}},
        {"CULLDL", {0x03000000, 0x00000050}, {}},
        {"TRI1", {0x05060C12, 0}, {call("RSP::drawTriangle", 3, 6, 9, false)}},
        {"TRI2",
         {0x06060C12, 0x00020406},
         {call("RSP::drawTriangle", 3, 6, 9, false), call("RSP::drawTriangle", 1, 2, 3, false)}},
        {"QUAD",
         {0x07000204, 0x00040608},
         {call("RSP::drawTriangle", 0, 1, 2, false), call("RSP::drawTriangle", 2, 3, 4, false)}},
        {"LINE3D", {0x08000204, 0}, {}},
        {"SPECIAL_1 of a build without H", {0xD5000001, 0}, {}},
        {"DMA_IO", {0xD6000000, address}, {}},
        {"TEXTURE keeps its switch in bits 1 to 7",
         {0xD7001502, 0x80007FFF},
         {call("RSP::setTexture", 5, 2, 1, 0x8000, 0x7FFF)}},
        {"POPMTX pops w1 bytes of levels", {0xD8380002, 128}, {call("RSP::popMatrix", 2)}},
        {"GEOMETRYMODE", {0xD9FFF9FF, 0x00000400}, {call("RSP::modifyGeometryMode", 0xFFF9FF, 0x400)}},
        {"MTX without the stored push bit pushes",
         {0xDA380000, address},
         {call("RSP::setMatrix", address, 1)}},
        {"MTX with it does not", {0xDA380001, address}, {call("RSP::setMatrix", address, 0)}},
        {"MTX load of the projection", {0xDA380006, address}, {call("RSP::setMatrix", address, 7)}},
        {"MOVEWORD matrix word", {0xDB000018, 0x00020003}, {call("RSP::insertMatrix", 24, 0x00020003)}},
        {"MOVEWORD light count", {0xDB020000, 48}, {call("RSP::setLightCount", 2)}},
        {"MOVEWORD clip ratio", {0xDB04001C, 0x0000FFFE}, {call("RSP::setClipRatio", 3, -2)}},
        {"MOVEWORD segment", {0xDB060018, 0x00200000}, {call("RSP::setSegment", 6, 0x00200000)}},
        {"MOVEWORD fog", {0xDB080000, 0x0100FF00}, {call("RSP::setFog", 256, -256)}},
        {"MOVEWORD light colour", {0xDB0A0030, 0xFF8000FF}, {call("RSP::setLightColor", 2, 0xFF8000FF)}},
        {"MOVEWORD perspective normalisation", {0xDB0E0000, 0xFFFF}, {}},
        {"MOVEMEM viewport", {0xDC080008, address}, {call("RSP::setViewportFromCommand", address)}},
        {"MOVEMEM look-at X", {0xDC08000A, address}, {call("RSP::setLookAt", 0, address)}},
        {"MOVEMEM look-at Y", {0xDC08030A, address}, {call("RSP::setLookAt", 1, address)}},
        {"MOVEMEM light 0", {0xDC08060A, address}, {call("RSP::setLight", 0, address)}},
        {"MOVEMEM light 7", {0xDC081B0A, address}, {call("RSP::setLight", 7, address)}},
        {"MOVEMEM forced matrix", {0xDC08000E, address}, {call("RSP::forceMatrix", address)}, 0},
        {"MOVEMEM unknown index", {0xDC080002, address}, {}},
        {"LOAD_UCODE", {0xDD000000, 0x00123450}, {call("loadUCode", 0x00123450, half1, false)}},
        {"SPNOOP", {0xE0000000, 0}, {call("gbiNoOpExtended", 0xE0000000, 0)}},
        {"SETOTHERMODE_L", {0xE2001B01, 0x00000001}, {call("RSP::setOtherModeLow", 2, 3, 1)}},
        {"SETOTHERMODE_L at the bottom", {0xE2001C03, 0x0000000F}, {call("RSP::setOtherModeLow", 4, 0, 15)}},
        {"SETOTHERMODE_L shift clamped to 0",
         {0xE2001E03, 0x0000000F},
         {call("RSP::setOtherModeLow", 4, 0, 15)}},
        {"SETOTHERMODE_H", {0xE3000A01, 0x00100000}, {call("RSP::setOtherModeHigh", 2, 20, 0x100000)}},
        {"RDPSETOTHERMODE goes through the geometry side",
         {0xEF123456, 0x89ABCDEF},
         {call("RSP::setOtherMode", 0x123456, 0x89ABCDEF)}},
        {"SETTIMG", {0xFD10013F, 0x06001000}, {call("RSP::setTextureImage", 0, 2, 320, 0x06001000)}},
        {"SETCIMG", {0xFF10013F, 0x06003000}, {call("RSP::setColorImage", 0, 2, 320, 0x06003000)}},
        {"TEXRECT",
         {0xE45003C0, 0x02010020, 0xE1000000, 0x00200040, 0xF1000000, 0x04000400},
         {call("RDP::texRect", 16, 32, 1280, 960, 2, 32, 64, 1024, 1024, false)},
         2},
    };
}

TEST_F(SecondEncoding, F3DEX2) {
    const Lumara::GBI table = familyTable(Lumara::gbiSetupF3DEX2);
    std::vector<Row> rows = f3dex2Rows();
    // The slot is the low 12 bits halved, 0xFFE / 2 = 2047, and the target address comes from the
    // RDPHALF_1 word and not from the command.
    rows.push_back({"BRANCH_Z", {0x04000FFE, 0x00012345}, {call("RSP::branchZ", half1, 2047, 0x12345)}});
    expectRows(table, rows);
}

TEST_F(SecondEncoding, F3DZEX2BranchesOnW) {
    const Lumara::GBI table = familyTable(Lumara::gbiSetupF3DZEX2);
    std::vector<Row> rows = f3dex2Rows();
    // The same command word as BRANCH_Z, but the slot keeps just seven bits: 2047 & 0x7F = 127.
    rows.push_back({"BRANCH_W", {0x04000FFE, 0x00012345}, {call("RSP::branchW", half1, 127, 0x12345)}});
    expectRows(table, rows);
}

TEST_F(SecondEncoding, L3DEX2HasF3DEX2sTable) {
    const Lumara::GBI table = familyTable(Lumara::gbiSetupL3DEX2);
    // Comparing the whole handler array covers the empty slots too, so the rows need not run
    // again.
    EXPECT_EQ(table.handlers, familyTable(Lumara::gbiSetupF3DEX2).handlers);
}

TEST_F(SecondEncoding, SpecialCommandComputesTheCombinedMatrixOnlyForHBuilds) {
    Lumara::GBI table = familyTable(Lumara::gbiSetupF3DEX2);
    // A handler receives only the state and the cursor, so hBuild has to be reachable through the
    // processor. The table given to expectRows merely selects the handler.
    processor.currentGBI = &table;
    table.hBuild = 1;
    expectRows(table, {
                          {"SPECIAL_1 with 1", {0xD5000001, 0}, {"RSP::computeModelViewProj"}},
                          {"SPECIAL_1 with another value", {0xD5000002, 0}, {}},
                      });
    // currentGBI still points at this table, so the change takes effect without setting it again.
    table.hBuild = 0;
    expectRows(table, {{"SPECIAL_1 of a build without H", {0xD5000001, 0}, {}}});
}

TEST_F(SecondEncoding, MoveWordMarksTheCombinedMatrix) {
    const Lumara::GBI table = familyTable(Lumara::gbiSetupF3DEX2);
    // Uses run() directly because the result is a flag and not a recorded call. A value of 0 must
    // mark the combined matrix as changed and 1 must clear the mark; running 0 first makes the
    // second check see a real change.
    run(table, {0xDB0C0000, 0});
    EXPECT_TRUE(state.rsp->modelViewProjChanged);
    run(table, {0xDB0C0000, 1});
    EXPECT_FALSE(state.rsp->modelViewProjChanged);
}

TEST_F(SecondEncoding, S2DEX2) {
    const Lumara::GBI table = familyTable(Lumara::gbiSetupS2DEX2);
    // Opcode 0xE4 has two meanings here, chosen by the next command: with 0xE1 after it, it is a
    // rectangle and takes two more commands; with 0xB4 it draws nothing and the cursor stays. Low
    // opcodes are reused, so 0x05 loads an object texture where F3DEX2 draws a triangle. The VTX
    // and MTX rows expect silence, which run() also gives for an empty slot.
    expectRows(
        table,
        {
            {"NOOP", {0x00000000, 0}, {}},
            {"OBJ_LOADTXTR", {0x05000017, address}, {call("gbiObjectLoadTexture", 0x05000017, address)}},
            {"OBJ_LDTX_RECT_R loads only",
             {0x08000017, address},
             {call("gbiObjectLoadTexture", 0x08000017, address)}},
            {"BG_1CYC", {0x09000000, address}, {call("gbiBackground1Cycle", address)}},
            {"BG_COPY", {0x0A000000, address}, {call("gbiBackgroundCopy", address)}},
            {"OBJ_RENDERMODE", {0x0B000000, 0x00000008}, {call("RSP::setObjRenderMode", 8)}},
            {"MOVEWORD fog index is ignored", {0xDB080000, 0x0100FF00}, {}},
            {"MOVEWORD segment", {0xDB060018, 0x00200000}, {call("RSP::setSegment", 6, 0x00200000)}},
            {"LOAD_UCODE", {0xDD000000, 0x00123450}, {call("loadUCode", 0x00123450, half1, false)}},
            {"SPNOOP", {0xE0000000, 0}, {call("gbiNoOpExtended", 0xE0000000, 0)}},
            {"SETOTHERMODE_H", {0xE3000A01, 0x00100000}, {call("RSP::setOtherModeHigh", 2, 20, 0x100000)}},
            {"TEXRECT when RDPHALF_1 follows",
             {0xE45003C0, 0x02010020, 0xE1000000, 0x00200040, 0xF1000000, 0x04000400},
             {call("RDP::texRect", 16, 32, 1280, 960, 2, 32, 64, 1024, 1024, false)},
             2},
            {"RDPHALF_0 otherwise", {0xE45003C0, 0x02010020, 0xB4000000, 0x00200040}, {}, 0},
            {"RDPSETOTHERMODE", {0xEF123456, 0x89ABCDEF}, {call("RSP::setOtherMode", 0x123456, 0x89ABCDEF)}},
            {"no VTX", {0x01004014, address}, {}},
            {"no MTX", {0xDA380000, address}, {}},
        });
}

TEST_F(SecondEncoding, RDPHalfWordsAtE1AndF1) {
    for (auto setup : {Lumara::gbiSetupF3DEX2, Lumara::gbiSetupS2DEX2}) {
        const Lumara::GBI table = familyTable(setup);
        // Both commands run before either field is checked, so a handler that wrote the other
        // one's half would be noticed.
        run(table, {0xE1000000, 0x11111111});
        run(table, {0xF1000000, 0x22222222});
        EXPECT_EQ(state.rdpHalf1, 0x11111111u);
        EXPECT_EQ(state.rdpHalf2, 0x22222222u);
    }
}

} // namespace second_encoding_test
} // namespace lumara_test
