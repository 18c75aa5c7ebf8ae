// "Create draw call mod": the key filled from a draw call and its tiles.
#include "lumara/inspector/draw_call_mod_key.h"

#include "debugger_workload.h"

#include <gtest/gtest.h>

namespace draw_call_mod_key_test {

TEST(DrawCallModKeyTest, TileHashesByPositionAndTheModeWords) {
    zanth::test::DebuggerWorkload frame;
    Lumara::Workload& w = frame.workload;
    w.drawCallTiles.resize(4);
    w.drawCallTiles[1].texture = 0;
    w.drawCallTiles[2].texture = 0x1122334455667788ull;
    w.drawCallTiles[3].texture = 42; // a tile-copy id counts like a hash
    w.drawCallTiles[3].fromTileCopy = 1;
    Lumara::DrawCall call;
    call.tileIndex = 1;
    call.tileCount = 3;
    call.combineL = 0x00FC1234;
    call.combineH = 0xFFFE5678;
    call.otherModeL = 0x0C184240;
    call.otherModeH = 0x00102C00;
    call.geometryMode = 0x00230405;

    const Lumara::DrawCallKey key = Lumara::drawCallModKey(w, call);
    EXPECT_EQ(key.tmemHashes, (std::array<uint64_t, 8>{0, 0x1122334455667788ull, 42, 0, 0, 0, 0, 0}));
    EXPECT_EQ(key.combineL, call.combineL);
    EXPECT_EQ(key.combineH, call.combineH);
    EXPECT_EQ(key.otherModeL, call.otherModeL);
    EXPECT_EQ(key.otherModeH, call.otherModeH);
    EXPECT_EQ(key.geometryMode, call.geometryMode);

    // Every position non-zero; a count past the tile list or past eight reads nothing more.
    w.drawCallTiles.assign(12, Lumara::DrawCallTile{});
    for (uint32_t i = 0; i < 12; i++) w.drawCallTiles[i].texture = 100 + i;
    call.tileIndex = 2;
    call.tileCount = 20;
    EXPECT_EQ(Lumara::drawCallModKey(w, call).tmemHashes,
              (std::array<uint64_t, 8>{102, 103, 104, 105, 106, 107, 108, 109}));
    call.tileIndex = 9;
    call.tileCount = 5;
    EXPECT_EQ(Lumara::drawCallModKey(w, call).tmemHashes,
              (std::array<uint64_t, 8>{109, 110, 111, 0, 0, 0, 0, 0}));
}

} // namespace draw_call_mod_key_test
