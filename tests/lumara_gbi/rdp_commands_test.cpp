// The rasteriser commands in the display-list form and in the raw form of RDP command lists.
#include "gbi_fixture.h"

namespace lumara_test {
namespace rdp_commands_test {

// Runs the two handler tables that gbiInstallRDPHandlers can build, the display-list form and the
// raw form, and checks the RDP call each command decodes to. Both tests hand their rows to
// expectRows, which compares the recorded calls and then the cursor position. After the rows they
// sweep the handler array for slots that must stay empty, since a row can only show that a filled
// slot works.
class RDPCommands : public GBITableTest {};

TEST_F(RDPCommands, DisplayListFormDecodesEachCommand) {
    // With no family setup the table holds the RDP handlers alone, so SETOTHERMODE, SETTIMG,
    // SETZIMG and SETCIMG are expected at RDP:: here. The F3DEX2 rows expect RSP:: for the other
    // mode, texture image and colour image commands, because that setup replaces those slots.
    const Lumara::GBI table = familyTable(nullptr);
    // The second word of SETTILE, packed from the top: tile 3, palette 5, cmt 2, maskt 5, shiftt
    // 6, cms 1, masks 4, shifts 9. The word keeps the T fields together above the S fields, while
    // RDP::setTile takes them in pairs, so the row expects 2, 1, 5, 4, 6, 9 after the palette.
    const uint32_t tileFields =
        (3u << 24) | (5u << 20) | (2u << 18) | (5u << 14) | (6u << 10) | (1u << 8) | (4u << 4) | 9u;
    // Rectangle corners are 12-bit fields: 0xE45003C0 gives the lower right 0x500 = 1280 and 0x3C0
    // = 960. The texture words are signed halves, so 0xFFF0 is expected as -16. In SETCONVERT k2 =
    // 346 is cut into 346 >> 5 = 10 in w0 and 346 & 31 = 26 in w1, and 10 * 32 + 26 restores it.
    expectRows(
        table,
        {
            {"TEXRECT takes s, t and the deltas from the next two commands, whatever their opcodes",
             {0xE45003C0, 0x02010020, 0x00000000, 0xFFF00040, 0xFF000000, 0x04000400},
             {call("RDP::texRect", 16, 32, 1280, 960, 2, -16, 64, 1024, 1024, false)},
             2},
            {"TEXRECTFLIP",
             {0xE55003C0, 0x02010020, 0xB4000000, 0x00200040, 0xB3000000, 0x04000400},
             {call("RDP::texRect", 16, 32, 1280, 960, 2, 32, 64, 1024, 1024, true)},
             2},
            {"LOADSYNC", {0xE6000000, 0}, {}},
            {"PIPESYNC", {0xE7000000, 0}, {}},
            {"TILESYNC", {0xE8000000, 0}, {}},
            {"FULLSYNC ends the frame, then raises DP",
             {0xE9000000, 0},
             {"State::fullSync", "State::dpInterrupt"}},
            {"SETKEYGB",
             {0xEAABC123, 0x11223344},
             {call("RDP::setKeyGB", 0x11, 0x22, 0xABC, 0x33, 0x44, 0x123)}},
            {"SETKEYR", {0xEB000000, 0xFFED5566}, {call("RDP::setKeyR", 0x55, 0x66, 0xFED)}},
            {"SETCONVERT splits k2 over both words",
             {0xEC000000 | (383u << 13) | (197u << 4) | (346u >> 5),
              ((346u & 31) << 27) | (240u << 18) | (511u << 9) | 1u},
             {call("RDP::setConvert", 383, 197, 346, 240, 511, 1)}},
            {"SETSCISSOR", {0xED020010, 0x025003C0}, {call("RDP::setScissor", 2, 32, 16, 1280, 960)}},
            {"SETPRIMDEPTH", {0xEE000000, 0x12345678}, {call("RDP::setPrimDepth", 0x1234, 0x5678)}},
            {"SETOTHERMODE", {0xEF123456, 0x89ABCDEF}, {call("RDP::setOtherMode", 0x123456, 0x89ABCDEF)}},
            {"LOADTLUT keeps three tile bits",
             {0xF0004008, 0x0F3FC00C},
             {call("RDP::loadTLUT", 7, 4, 8, 0x3FC, 12)}},
            {"SETTILESIZE", {0xF2004008, 0x033FC00C}, {call("RDP::setTileSize", 3, 4, 8, 0x3FC, 12)}},
            {"LOADBLOCK", {0xF3000000, 0x073FF100}, {call("RDP::loadBlock", 7, 0, 0, 0x3FF, 0x100)}},
            {"LOADTILE", {0xF4004008, 0x073FC00C}, {call("RDP::loadTile", 7, 4, 8, 0x3FC, 12)}},
            {"SETTILE",
             {0xF5000000 | (2u << 21) | (1u << 19) | (8u << 9) | 0x100u, tileFields},
             {call("RDP::setTile", 3, 2, 1, 8, 0x100, 5, 2, 1, 5, 4, 6, 9)}},
            {"FILLRECT has the lower right in w0",
             {0xF64FC3BC, 0x00004008},
             {call("RDP::fillRect", 4, 8, 1276, 956)}},
            {"SETFILLCOLOR", {0xF7000000, 0xFFFE0001}, {call("RDP::setFillColor", 0xFFFE0001)}},
            {"SETFOGCOLOR", {0xF8000000, 0x11223344}, {call("RDP::setFogColor", 0x11223344)}},
            {"SETBLENDCOLOR", {0xF9000000, 0x55667788}, {call("RDP::setBlendColor", 0x55667788)}},
            {"SETPRIMCOLOR keeps five bits of the minimum level",
             {0xFA00FF80, 0x99AABBCC},
             {call("RDP::setPrimColor", 0x80, 31, 0x99AABBCC)}},
            {"SETENVCOLOR", {0xFB000000, 0xDDEEFF00}, {call("RDP::setEnvColor", 0xDDEEFF00)}},
            {"SETCOMBINE is w0 low, w1 high",
             {0xFC121824, 0xFF33FFFF},
             {call("RDP::setCombine", 0xFC121824, 0xFF33FFFF)}},
            {"SETTIMG", {0xFD10013F, 0x06001000}, {call("RDP::setTextureImage", 0, 2, 320, 0x06001000)}},
            {"SETZIMG", {0xFE000000, 0x00200000}, {call("RDP::setDepthImage", 0x00200000)}},
            {"SETCIMG", {0xFF10013F, 0x00100000}, {call("RDP::setColorImage", 0, 2, 320, 0x00100000)}},
        });
    EXPECT_EQ(table.handlers[0xF1], nullptr) << "0xF1 belongs to the second encoding's RDPHALF_2";
    // Slot 0 is filled even without a family, so the sweep below starts at 1. It stops before
    // 0xE4, the TEXRECT opcode.
    EXPECT_NE(table.handlers[0x00], nullptr);
    for (uint32_t opcode = 0x01; opcode < 0xE4; opcode++)
        EXPECT_EQ(table.handlers[opcode], nullptr) << opcode;
}

TEST_F(RDPCommands, RawFormSitsSixtyFourBelowAndCarriesItsOwnCoordinates) {
    // Built by hand because familyTable installs the display-list form.
    Lumara::GBI table;
    Lumara::gbiInstallRDPHandlers(table, false);
    // The 0x3F mask drops the top two bits of the opcode byte, so 0xE4 reaches slot 0x24 and 0x25
    // reaches slot 0x25. Raw TEXRECT finds s, t and the deltas in the two words right after its
    // first two, with no command words between them, and the cursor must not move.
    expectRows(
        table,
        {
            {"raw TEXRECT reads its second half and leaves the walk to the processor",
             {0xE45003C0, 0x02010020, 0xFFF00040, 0x04000400},
             {call("RDP::texRect", 16, 32, 1280, 960, 2, -16, 64, 1024, 1024, false)},
             0},
            {"raw TEXRECTFLIP",
             {0x255003C0, 0x02010020, 0x00200040, 0x04000400},
             {call("RDP::texRect", 16, 32, 1280, 960, 2, 32, 64, 1024, 1024, true)},
             0},
            {"raw FULLSYNC", {0xE9000000, 0}, {"State::fullSync", "State::dpInterrupt"}},
            {"raw SETOTHERMODE", {0x2F123456, 0x89ABCDEF}, {call("RDP::setOtherMode", 0x123456, 0x89ABCDEF)}},
            {"raw SETTIMG stays with the rasteriser",
             {0x3D10013F, 0x00001000},
             {call("RDP::setTextureImage", 0, 2, 320, 0x1000)}},
            {"raw edge triangle", {0x0E000000, 0}, {call("gbiRawTriangle", 0x0E000000)}},
            {"raw shaded textured depth triangle", {0xCF000000, 0}, {call("gbiRawTriangle", 0xCF000000)}},
        },
        0x3F);
    // 0x31 is 0xF1 under the mask, the same gap as in the display-list form.
    EXPECT_EQ(table.handlers[0x31], nullptr);
    // A six-bit opcode cannot select these slots, so a handler here would mean the 64 offset was
    // not applied.
    for (uint32_t opcode = 0x40; opcode < 0x100; opcode++)
        EXPECT_EQ(table.handlers[opcode], nullptr) << opcode;
    for (uint32_t opcode = 0x01; opcode < 0x08; opcode++)
        EXPECT_EQ(table.handlers[opcode], nullptr) << opcode;
}

} // namespace rdp_commands_test
} // namespace lumara_test
