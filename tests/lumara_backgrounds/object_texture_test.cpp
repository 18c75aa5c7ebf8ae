// Object texture loads on hand-made records: the palette, block and tile loads with the tile each
// sets up, the status word that makes a second load of the same texture do nothing, and the
// records refused.
#include "background_fixture.h"

#include "lumara/dl/rsp.h"

namespace lumara_test {
namespace object_texture_test {

using Lumara::gbiObjectLoadTexture;

// OBJ_LOADTXTR of the 24-byte record.
constexpr uint32_t OBJ_LOADTXTR = 0x05000017;

// The fields stand in the order of the guest record, 24 bytes in all, but load writes them one by
// one because guest byte order may differ from the host's.
struct ObjectLoad {
    uint32_t type, image;
    uint16_t tmem, tsize, tline, sid;
    uint32_t flag, mask;
};

class ObjectTextureTest : public BackgroundTest {
protected:
    // Rewrites the whole record before running the command, so nothing of an earlier record
    // remains. The RSP state does carry over between calls, which the repeat-load test depends on.
    std::vector<std::string> load(const ObjectLoad& r) {
        u32(recordAt + 0, r.type);
        u32(recordAt + 4, r.image);
        u16(recordAt + 8, r.tmem);
        u16(recordAt + 10, r.tsize);
        u16(recordAt + 12, r.tline);
        u16(recordAt + 14, r.sid);
        u32(recordAt + 16, r.flag);
        u32(recordAt + 20, r.mask);
        return run(gbiObjectLoadTexture, OBJ_LOADTXTR, recordAt);
    }
    // Returns a reference, so a test can set the status words and the marker that the handler will
    // see next.
    Lumara::RSP& rsp() { return *state.rsp; }
};

// The image width is tsize + 1 for each kind: 0x3FF gives 1024, 0x1F gives 32 and 15 gives 16.
// Right edges are tsize * 4, so 4092, 124 and 60. The tile's tline of 0x2F goes through as the
// bottom edge 47, which is 12 * 4 - 1. Segmented image addresses are resolved first, so 0x06000400
// arrives as 0x400.
TEST_F(ObjectTextureTest, EachKindLoadsIntoTheTileItsTypeDescribes) {
    struct Case {
        const char* what;
        ObjectLoad record;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"block of 1,024 texels, 64 words a line",
         {0x00001033, 0x06000400, 0x100, 0x3FF, 0x40, 4, 0x1234, 0xFFFFFFFF},
         {call("RDP::setTextureImage", 0, 2, 1024, 0x400), call("RDP::setTile", 7, 0, 2, 0, 256, 0, 0, 0, 0, 0, 0, 0),
          call("RDP::loadBlock", 7, 0, 0, 4092, 64)}},
        {"tile 32 texels wide, 12 lines",
         {0x00FC1034, 0x00000800, 0x80, 0x1F, 0x2F, 8, 1, 1},
         {call("RDP::setTextureImage", 0, 2, 32, 0x800), call("RDP::setTile", 7, 0, 2, 8, 128, 0, 0, 0, 0, 0, 0, 0),
          call("RDP::loadTile", 7, 0, 0, 124, 47)}},
        {"palette of 16 entries",
         {0x00000030, 0x00001000, 0x100, 15, 0, 12, 0x80, 0xFF},
         {call("RDP::setTextureImage", 0, 2, 16, 0x1000), call("RDP::setTile", 7, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0),
          call("RDP::loadTLUT", 7, 0, 0, 60, 0)}},
        {"unknown kind: the tile, no load",
         {0x00000031, 0x00001000, 0x100, 15, 0, 0, 2, 2},
         {call("RDP::setTextureImage", 0, 2, 16, 0x1000),
          call("RDP::setTile", 7, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.record), c.calls) << c.what;
        // Even the unknown kind leaves the marker 0x81. It is put back to 0x80 after each case so
        // that the next one has to set it again.
        EXPECT_EQ(rsp().objLastLoad, 0x81) << c.what;
        rsp().objLastLoad = 0x80;
    }
    // The sid is a byte offset into four 32-bit words, so 4, 8, 12 and 0 select words 1, 2, 3 and
    // 0. Each case has a word of its own, so none can suppress another's load.
    EXPECT_EQ(rsp().objLoadStatus, (std::array<uint32_t, 4>{2, 0x1234, 1, 0x80}));
}

TEST_F(ObjectTextureTest, SameTextureInItsSlotLoadsOnce) {
    const ObjectLoad first{0x00001033, 0x400, 0, 0x3FF, 0x40, 4, 0x0012, 0x00FF};
    // Under the mask 0x00FF this word reads 0, not 0x12, so the first load goes ahead. The new
    // word keeps 0xAB00 from outside the mask and takes 0x12 from the flag.
    rsp().objLoadStatus[1] = 0xAB00;
    EXPECT_EQ(load(first).size(), 3u);
    EXPECT_EQ(rsp().objLoadStatus[1], 0xAB12u) << "bits outside the mask stay";
    rsp().objLastLoad = 0x80;
    // Now 0xAB12 under the mask equals the flag 0x12, so not even the texture image or tile is
    // set.
    EXPECT_EQ(load(first), std::vector<std::string>{});
    EXPECT_EQ(rsp().objLastLoad, 0x80) << "no load, no marker";

    // Another flag under the mask loads again.
    ObjectLoad other = first;
    // 0x13 differs from the stored 0x12 under the mask, so the load runs though the image and slot
    // are the same.
    other.flag = 0x0013;
    EXPECT_EQ(load(other).size(), 3u);
    EXPECT_EQ(rsp().objLoadStatus[1], 0xAB13u);
}

TEST_F(ObjectTextureTest, RecordsOfASlotThatDoesNotExistAreRefused) {
    // The last valid offset is 12. The values are the first above it, the next multiple of four
    // and the largest the field can hold.
    for (uint16_t sid : {uint16_t{13}, uint16_t{16}, uint16_t{0xFFFF}}) {
        // With flag and mask 1 over a zero status word the load would otherwise be due, so an
        // empty list can only come from the sid.
        EXPECT_EQ(load({0x00001033, 0x400, 0, 0x3FF, 0x40, sid, 1, 1}), std::vector<std::string>{}) << sid;
    }
    EXPECT_EQ(rsp().objLoadStatus, (std::array<uint32_t, 4>{}));
    // A record past the end of RDRAM is not read.
    EXPECT_EQ(run(gbiObjectLoadTexture, OBJ_LOADTXTR, rdramSize - 16), std::vector<std::string>{});
}

} // namespace object_texture_test
} // namespace lumara_test
