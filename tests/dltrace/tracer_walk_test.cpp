// The tracer's walk: every trace line of a small list, the data hash, the limits of the walk, the
// matrix stack, the texture list and the colour image.
#include "tracer_fixture.h"

#include "diag/dl_trace_walk.h"

#include <gmock/gmock.h>

namespace dltrace_test {
namespace tracer_walk_test {

using testing::ElementsAre;

using zanth::dltrace::Mat4;
using zanth::dltrace::TaskTrace;

// Only the first three diagonal elements change; m[3][3] stays 1, so w is not scaled.
Mat4 scale(float factor) {
    Mat4 m;
    zanth::dltrace::mat4_identity(m);
    m.m[0][0] = m.m[1][1] = m.m[2][2] = factor;
    return m;
}

TEST_F(TracerTest, TraceLinesOfASmallListAreWrittenOut) {
    rdram_.vertex(0x100000, 1, 2, 3);
    rdram_.vertex(0x100010, -4, 5, -6, 32, 64, 10, 20, 30);
    rdram_.matrix(0x100100, scale(1.0f));
    ListWriter(rdram_, 0x2000).end();
    // Segment 1 starts at 0x100000, so 0x01000200 means 0x100200. The command lines below keep the
    // segmented address, while the data lines show the resolved one. The block of 256 texels of 2
    // bytes gives the length 512.
    ListWriter(rdram_, 0x1000)
        .segment(1, 0x100000)
        .cimg(2, 320, 0x200000)
        .mtx(7, 0x01000100)
        .vtx(2, 0, 0x01000000)
        .tri1(0, 1, 0)
        .timg(0, 2, 16, 0x01000200)
        .settile(7, 0, 2, 0, 0)
        .loadblock(7, 256, 0)
        .texrect(0, 0, 0, 160, 160, 0x00200040, 0x04000400)
        .call(0x2000)
        .end();
    zanth::LaunchOptions options;
    // The 12 commands include the end of the called list. The texture rectangle counts once
    // although it fills three command slots, which is why the address after 001040 is 001058. Tile
    // 0 is never set up, so the rectangle yields no texture and no texture line follows.
    options.dl_trace = 5;
    configure(options);
    // The data hashes are those of these lines of Python over the vertices' and the texture's bytes:
    //   h = 0x811C9DC5
    //   for i in range(0, len(data), 4): h = ((h ^ int.from_bytes(data[i:i+4], 'big')) * 16777619) & 0xFFFFFFFF
    // with data = bytes.fromhex('0001000200030000' '00000000FFFFFFFF' 'FFFC0005FFFA0000' '002000400A141EFF')
    // and data = bytes(512).
    EXPECT_THAT(trace(5, 0x1000, 0x80001234),
                ElementsAre("[trace] 001000: DB060004 00100000",
                            "[trace] 001008: FF10013F 00200000",
                            "[trace] 001010: DA380007 01000100",
                            "[trace]   proj 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1",
                            "[trace] 001018: 01002004 01000000",
                            "[trace]   data 100000+32 D81D9A4A",
                            "[trace] 001020: 05000200 00000000",
                            "[trace] 001028: FD10000F 01000200",
                            "[trace] 001030: F5100000 07000000",
                            "[trace] 001038: F3000000 070FF000",
                            "[trace]   data 100200+512 A7B537C5",
                            "[trace] 001040: E40A00A0 00000000",
                            "[trace]   texrect halves 00200040 04000400",
                            "[trace] 001058: DE000000 00002000",
                            "[trace] 002000: DF000000 00000000",
                            "[trace] 001060: DF000000 00000000",
                            "[dl] task 5 ucode 0x80001234 dl 0x001000: cmds=12 dls=1 mtx=1 vtx=2 tris=1 texrects=1 "
                            "fillrects=0 loads=1 timgs=1 cimg=0x200000 w=320"));
}

TEST_F(TracerTest, ProjectionMultiplyAndFractionsAreTraced) {
    // 0.5 and -1.25 are exact in the 16.16 fixed point of a guest matrix, so the printed decimals
    // have no rounding in them.
    Mat4 m = scale(0.5f);
    m.m[3][0] = -1.25f;
    rdram_.matrix(0x6000, m);
    // Flag 4 selects the projection, and without flag 2 the matrix is multiplied in; the small
    // list above uses 7, which loads it.
    ListWriter(rdram_, 0x1000).mtx(5, 0x6000).end();
    zanth::LaunchOptions options;
    // Task 0 can be traced too, so 0 does not mean off for this option.
    options.dl_trace = 0;
    configure(options);
    EXPECT_EQ(trace(0, 0x1000)[1], "[trace]   proj mul 0.5 0 0 0 0 0.5 0 0 0 0 0.5 0 -1.25 0 0 1");
}

TEST_F(TracerTest, HashStopsAtTheEndOfRdram) {
    // This is the last word of 8 MB of RDRAM, whose end is 0x800000.
    rdram_.word(0x7FFFFC, 0x12345678);
    // One round of the hash: XOR the word into the starting value, then multiply, wrapping at 32
    // bits.
    const std::uint32_t last = (0x811C9DC5u ^ 0x12345678u) * 16777619u;
    // The start is rounded down to its word, and a length of 2 still takes in the whole word.
    EXPECT_EQ(zanth::dltrace::hash_guest_words(rdram_.base(), 0x7FFFFE, 2), last);
    // The length runs far past the end, but one word is hashed and the rest is dropped.
    EXPECT_EQ(zanth::dltrace::hash_guest_words(rdram_.base(), 0x7FFFFC, 0x1000), last);
    // Starting at the end leaves no words, so the starting value comes back unchanged.
    EXPECT_EQ(zanth::dltrace::hash_guest_words(rdram_.base(), 0x800000, 16), 0x811C9DC5u);
}

TEST_F(TracerTest, SelfCallingListEndsBadAndEndlessListIsTruncated) {
    // A call nests one level deeper each time and the walk gives up after 20. A branch leaves
    // nothing to return to, so the list below never gets deeper and only the limit of 200000
    // commands ends it.
    ListWriter(rdram_, 0x4000).call(0x4000);
    ListWriter(rdram_, 0x5000).branch(0x5000);
    zanth::LaunchOptions options;
    // Any count above 2 would do; both tasks must print their summary.
    options.dl_log = 100;
    configure(options);
    EXPECT_THAT(trace(1, 0x4000), ElementsAre("[dl] task 1 ucode 0x00000000 dl 0x004000: cmds=20 dls=20 mtx=0 vtx=0 "
                                              "tris=0 texrects=0 fillrects=0 loads=0 timgs=0 cimg=0x000000 w=0 (BAD)"));
    EXPECT_THAT(trace(2, 0x5000),
                ElementsAre("[dl] task 2 ucode 0x00000000 dl 0x005000: cmds=200000 dls=200000 mtx=0 vtx=0 tris=0 "
                            "texrects=0 fillrects=0 loads=0 timgs=0 cimg=0x000000 w=0 (TRUNCATED)"));
}

TEST_F(TracerTest, MatrixFlagsPushLoadAndMultiplyTheModelview) {
    const Mat4 loaded = scale(2.0f);
    rdram_.matrix(0x6000, loaded);
    struct Case {
        std::uint32_t flags;
        // Bit 0 set means no push and bit 1 set means load, so flags 0 pushes and multiplies,
        // while 3 does neither.
        std::size_t stack;
        float diagonal;  // of the modelview afterwards: loaded x (scale 3), or loaded
    };
    for (const Case& c : {Case{0, 1, 6.0f}, Case{1, 0, 6.0f}, Case{2, 1, 2.0f}, Case{3, 0, 2.0f}}) {
        ListWriter(rdram_, 0x1000).mtx(c.flags, 0x6000).end();
        TaskTrace walked;
        walked.rdram = rdram_.base();
        walked.address = 0x1000;
        // Starting from 3 and not from the identity separates the two operations: multiplying
        // gives 3 * 2 = 6, loading gives 2.
        walked.modelview = scale(3.0f);
        zanth::dltrace::walk_display_list(walked);
        EXPECT_EQ(walked.modelview_stack.size(), c.stack) << "flags " << c.flags;
        EXPECT_FLOAT_EQ(walked.modelview.m[0][0], c.diagonal) << "flags " << c.flags;
        // The pushed entry must be the matrix from before the command, not the result.
        if (c.stack == 1) {
            EXPECT_FLOAT_EQ(walked.modelview_stack[0].m[1][1], 3.0f);
        }
        // None of the cases has flag 4, so the projection keeps its identity.
        EXPECT_FLOAT_EQ(walked.projection.m[0][0], 1.0f);
    }
}

TEST_F(TracerTest, TextureListShowsTwelveAndMore) {
    ListWriter list(rdram_, 0x1000);
    // Tile settings persist from command to command, so one setup serves all the rectangles.
    list.settile(7, 0, 2, 0, 0).settile(0, 0, 2, 4, 0).tilesize(0, 16, 16);
    // Thirteen is one more than the line shows. Each texture is 16 * 16 * 2 = 0x200 bytes, so the
    // addresses follow on without overlap, and tile 0 resolves to whichever block was loaded last.
    for (std::uint32_t i = 0; i < 13; ++i) {
        list.timg(0, 2, 16, 0x10000 + i * 0x200).loadblock(7, 256, 0).texrect(0, 0, 0, 64, 64, 0, 0x04000400);
    }
    list.end();
    zanth::LaunchOptions options;
    options.dl_log = 1;
    configure(options);
    std::string expected = "[dl]   textures:";
    for (std::uint32_t i = 0; i < 12; ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, " RGBA16@%06X:16x16", 0x10000 + i * 0x200);
        expected += entry;
    }
    // The dots stand for the thirteenth entry, which the counts in the summary still include.
    expected += " ...";
    const std::vector<std::string> lines = trace(0, 0x1000);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], testing::HasSubstr("texrects=13 fillrects=0 loads=13 timgs=13"));
    EXPECT_EQ(lines[1], expected);
}

TEST_F(TracerTest, NarrowColourImageGetsNoCompositeButKeepsItsWidth) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "dltrace-narrow";
    // The folder has to exist here: a missing one would also end up without files and prove
    // nothing about the width.
    std::filesystem::create_directories(folder);
    // 32 is below the narrowest width that gets a composite.
    ListWriter(rdram_, 0x1000).cimg(2, 32, 0x200000).end();
    zanth::LaunchOptions options;
    options.dump_dir = folder;
    options.dump_frames = "3";
    configure(options);
    EXPECT_THAT(trace(3, 0x1000),
                ElementsAre("[dl] task 3 ucode 0x00000000 dl 0x001000: cmds=2 dls=0 mtx=0 vtx=0 tris=0 texrects=0 "
                            "fillrects=0 loads=0 timgs=0 cimg=0x200000 w=32",
                            "[dl]   dumped 0 textures (0 tris drawn) to " + folder.string()));
    // Not even the colour image in RDRAM is written for such a narrow image.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

TEST_F(TracerTest, VertexSlotsOutsideTheTableAreIgnored) {
    rdram_.vertex(0x7000, 1, 1, 1);
    // 4 vertices ending at slot 2: the first two slots would be -2 and -1.
    ListWriter(rdram_, 0x1000).cimg(2, 320, 0x200000).cmd(0x01004004u, 0x7000).cmd(0x0100A0FEu, 0x7000).end();
    // The low byte of a vertex command is twice the slot after its last vertex. The second command
    // has 0xFE there and a count of 10, so it asks for slots 117 to 126.
    TaskTrace walked;
    walked.rdram = rdram_.base();
    walked.address = 0x1000;
    walked.dumped = true;
    zanth::dltrace::walk_display_list(walked);
    // Slot 0 takes the third vertex of the first command: leaving out the slots before it does not
    // shift the others.
    EXPECT_TRUE(walked.vertices[0].visible);
    // The count is what the commands ask for, 4 + 10, including the vertices that were ignored.
    EXPECT_EQ(walked.counts.vertices, 14u);
}

} // namespace tracer_walk_test
} // namespace dltrace_test
