// The transform scan over F3DEX2 lists assembled into the kit's guest memory (whose guard page turns
// any read past the console's 8 MiB into a fault): the records it keeps, the walk's limits, bursts and
// state, the camera of a projection (against numpy's solver) and the ring of recent scans.
#include "gfx/guest_matrix.h"
#include "gfx/ids_ring.h"
#include "gfx/ids_scan.h"
#include "gfx/projection_camera.h"
#include "tests/firstrun/run_tool.h"
#include "tests/gfx/kit/display_list_kit.h"
#include "tests/gfx/kit/hook_kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

namespace ids_scan_test {

using dl_kit::Assembler;
using zanth::ids::TaskScan;
using zanth::ids::Transform;

// Each test lays out guest memory by hand from these addresses. The matrices sit 0x40 apart
// because one takes 64 bytes, and list code stays below 0x1'0000, so growing a list cannot
// overwrite a matrix until it passes that address.
constexpr std::uint32_t task_list = 0x1000;
constexpr std::uint32_t vertices = 0x8'0000;
constexpr std::uint32_t matrix_a = 0x1'0000;
constexpr std::uint32_t matrix_b = 0x1'0040;
constexpr std::uint32_t matrix_p = 0x1'0080;

// A perspective projection (row vectors) whose camera sits at the origin looking along +z.
std::array<float, 16> perspective() {
    // Entries are stored row by row, so index 4 * row + column addresses them. The 1 at index 11
    // is row 2, column 3 and makes clip w equal to z; at the origin clip x, y and w are all zero,
    // which is what marks the eye.
    return {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.25f, 1, 0, 0, -20, 0};
}

// GoogleTest builds a new fixture for each test, so guest memory does not carry over between
// tests. The scan itself is reached through free functions and is shared by the whole process.
class IdsScan : public testing::Test {
protected:
    std::uint8_t* rdram() { return memory_.rdram(); }
    Assembler at(std::uint32_t address) { return Assembler(rdram(), address); }

    // Walks the list, then fills in the signatures in a second pass, since a signature covers
    // totals that are known only once the walk is over. The result refers to the module's current
    // scan and not to a copy, so read it before calling scan() again.
    const TaskScan& scan(std::uint32_t display_list = task_list) {
        zanth::ids::scan_task(rdram(), display_list);
        zanth::ids::compute_signatures();
        return zanth::ids::current_scan();
    }

    // The process id keeps test processes that run at the same time from writing to each other's
    // files. Nothing is created here, and the caller removes the file.
    std::filesystem::path temp(const std::string& name) {
        return std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
    }

    hook_kit::GuestMemory memory_;
};

TEST(IdsDigest, TheWordStepIsFnv1aOverAWholeWord) {
    // FNV-1a-32 of the single byte "a" is the published 0xE40C292C; a word below 256 folds the same way.
    EXPECT_EQ(zanth::ids::fnv_word(zanth::ids::fnv_basis, 'a'), 0xE40C'292Cu);
    // The step is (hash ^ word) * 16'777'619, so a zero hash and a zero word stay zero.
    EXPECT_EQ(zanth::ids::fnv_word(0, 0), 0u);
    // The product is meant to wrap at 32 bits: 0xFFFF'FFFF times the prime leaves 0xFEFF'FE6D. A
    // step computed in a wider type without truncation would fail here.
    EXPECT_EQ(zanth::ids::fnv_word(0xFFFF'FFFF, 0), 0xFFFF'FFFFu * 16'777'619u);
}

// Checks the kit against an independent encoder, because the other tests in this fixture build
// their input with it. A wrong kit encoding could otherwise agree with an equally wrong scan.
TEST_F(IdsScan, TheKitsWordsAreTheCommandsAndMatricesPythonEncodesOnItsOwn) {
    struct Row {
        const char* text;
        std::function<void(Assembler&)> emit;
    };
    // Each row gives one command twice: as text for the Python script and as the kit call that
    // should produce the same words. A new kit command needs both halves, and the script has to
    // understand the text.
    const std::vector<Row> rows = {
        {"vtx 4 0x80000", [](Assembler& a) { a.vtx(4, 0x8'0000); }},
        {"vtx 16 0x80100 8", [](Assembler& a) { a.vtx(16, 0x8'0100, 8); }},
        {"tri1 0 1 2", [](Assembler& a) { a.tri1(0, 1, 2); }},
        {"tri1 3 7 31", [](Assembler& a) { a.tri1(3, 7, 31); }},
        {"tri2", [](Assembler& a) { a.tri2(); }},
        {"quad", [](Assembler& a) { a.quad(); }},
        {"mtx 0x10000 2", [](Assembler& a) { a.modelview(0x1'0000); }},
        {"mtx 0x10040 3", [](Assembler& a) { a.mtx(0x1'0040, dl_kit::mtx_load | dl_kit::mtx_push); }},
        {"mtx 0x10080 6", [](Assembler& a) { a.projection(0x1'0080); }},
        {"call 0x3000", [](Assembler& a) { a.call(0x3000); }},
        {"branch 0x06000010", [](Assembler& a) { a.branch(0x0600'0010); }},
        {"end", [](Assembler& a) { a.end(); }},
        {"segment 6 0x200000", [](Assembler& a) { a.segment(6, 0x20'0000); }},
        {"moveword 2 0x18 0xABCD", [](Assembler& a) { a.moveword(2, 0x18, 0xABCD); }},
        {"geometry 0x200 0x20005", [](Assembler& a) { a.geometry_mode(0x200, 0x2'0005); }},
        {"othermode_l 3 29 0x550078", [](Assembler& a) { a.othermode_l(3, 29, 0x55'0078); }},
        {"othermode_h 20 2 0x100000", [](Assembler& a) { a.othermode_h(20, 2, 0x10'0000); }},
        {"combine 0x127E24 0xFFFFF9FC", [](Assembler& a) { a.combine(0x12'7E24, 0xFFFF'F9FC); }},
        {"load_sync; pipe_sync; tile_sync; full_sync",
         [](Assembler& a) { a.load_sync().pipe_sync().tile_sync().full_sync(); }},
    };
    // One assembler emits all rows back to back while the text is joined in the same order, so the
    // dump and the text have to match command for command.
    Assembler list = at(task_list);
    std::string text;
    for (const Row& row : rows) {
        row.emit(list);
        text += std::string(row.text) + "; ";
    }
    const auto commands = temp("ids_commands.bin");
    // The length comes from the assembler's position after the last row, so rows that emit several
    // commands, such as the syncs, are covered without a count kept by hand.
    memory_.dump(0x8000'0000u | task_list, list.here() - task_list, commands);
    const std::string script = std::string(ZANTH_SOURCE_DIR) + "/tests/gfx/f3dex2_words.py";
    const fixtures::ToolRun words =
        fixtures::run_tool({ZANTH_DEBIAN_PYTHON, script, "commands", commands.string(), text});
    EXPECT_EQ(words.out, "ok\n") << words.err;

    // Every value is a whole multiple of 1/65536, the step of the console's 16.16 fixed point, so
    // the exact comparison below can hold. -0.25 becomes the halves 0xFFFF and 0xC000,
    // 0.0001220703125 is 8 steps, 0.0000152587890625 is a single step, and -32768 is the lowest
    // value the format has.
    const std::array<float, 16> m = {
        1.5f, -0.25f, 0,         0,        0.0001220703125f,    1, -2, 0, 0, 0.5f,
        1,    0,      -32768.0f, 32767.5f, 0.0000152587890625f, 1};
    dl_kit::write_matrix(rdram(), matrix_a, m);
    const auto matrix = temp("ids_matrix.bin");
    memory_.dump(0x8000'0000u | matrix_a, 64, matrix);
    std::vector<std::string> args = {ZANTH_DEBIAN_PYTHON, script, "matrix", matrix.string()};
    for (float v : m) {
        std::ostringstream number;
        // Seventeen significant digits are enough to carry any double, and so any float, through
        // text unchanged. The default of six would round 0.0001220703125.
        number.precision(17);
        number << v;
        args.push_back(number.str());
    }
    const fixtures::ToolRun halves = fixtures::run_tool(args);
    EXPECT_EQ(halves.out, "ok\n") << halves.err;
    std::array<float, 16> back;
    // The script checks what the kit writes; reading the same bytes back checks the product's
    // reader against it.
    zanth::hfr::read_matrix(rdram(), matrix_a, back);
    EXPECT_EQ(back, m);
    std::filesystem::remove(commands);
    std::filesystem::remove(matrix);
}

TEST_F(IdsScan, AMatrixNearTheTopOfTheConsoleRamWrapsInsteadOfReadingPastIt) {
    const std::array<float, 16> m = dl_kit::translation(3.5f, -7.25f, 1000.0f);
    // The low two bits of an address are dropped and it wraps at 8 MiB. 0x7F'FFC2 becomes
    // 0x7F'FFC0, whose 64 bytes end exactly at the top; 0x7F'FFE0 puts half the matrix at address
    // 0; 0x7F'FFFC leaves one word at the top and fifteen at the bottom; 0xFF'FFFE also lands on
    // 0x7F'FFFC.
    for (std::uint32_t start : {0x7F'FFC2u, 0x7F'FFE0u, 0x7F'FFFCu, 0xFF'FFFEu}) {
        SCOPED_TRACE(start);
        dl_kit::write_matrix(rdram(), start & 0x7F'FFFCu, m);
        std::array<float, 16> back;
        zanth::hfr::read_matrix(rdram(), start, back);
        EXPECT_EQ(back, m);
    }
    // A modelview load of such a matrix hashes and reads it the same way.
    at(task_list).segment(2, 0x7F'FF00).modelview(0x0200'00FC).vtx(3, vertices).end();
    // Segment 2 plus offset 0xFC gives 0x7F'FF00 + 0xFC = 0x7F'FFFC, where the last pass of the
    // loop left its matrix. This part therefore depends on the order of the start addresses above.
    const TaskScan& s = scan();
    ASSERT_EQ(s.transforms.size(), 1u);
    EXPECT_EQ(s.transforms[0].matrix_address, 0x7F'FFFCu);
    EXPECT_EQ(s.transforms[0].translation, (std::array<float, 3>{3.5f, -7.25f, 1000.0f}));
}

TEST_F(IdsScan, ATransformCarriesItsModelviewMatrixAndWhatItDraws) {
    // Rotation and translation hold different values in each place that matters, so a transposed
    // read shows up. The 2 on the diagonal also shows that the rotation is copied with its scale
    // and is not normalized.
    const std::array<float, 16> m = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 10.5f, -4, 300, 1};
    dl_kit::write_matrix(rdram(), matrix_a, m);
    at(task_list).modelview(matrix_a).vtx(4, vertices).tri2().vtx(3, vertices).tri1().end();
    const TaskScan& s = scan();
    ASSERT_EQ(s.transforms.size(), 1u);
    const Transform& t = s.transforms[0];
    EXPECT_EQ(t.modelview_ordinal, 0);
    EXPECT_EQ(t.command_address, task_list);
    EXPECT_EQ(t.matrix_address, matrix_a);
    EXPECT_EQ(t.display_list, task_list);
    EXPECT_EQ(t.matrix_params, dl_kit::mtx_load);
    EXPECT_EQ(t.translation, (std::array<float, 3>{10.5f, -4, 300}));
    EXPECT_EQ(t.rotation, (std::array<float, 9>{0, 1, 0, -1, 0, 0, 0, 0, 2}));
    // The matrix hash runs over the sixteen raw words in guest memory, in address order, and not
    // over the decoded floats.
    std::uint32_t hash = zanth::ids::fnv_basis;
    for (std::uint32_t k = 0; k < 16; ++k)
        hash = zanth::ids::fnv_word(hash, dl_kit::word(rdram(), matrix_a + 4 * k));
    EXPECT_EQ(t.matrix_hash, hash);
    // The two vertex loads add up, 4 + 3 = 7, because no matrix load comes between them; tri2
    // counts two triangles and tri1 one.
    EXPECT_EQ(t.vertices, 7u);
    EXPECT_EQ(t.triangles, 3u);
    EXPECT_EQ(t.bursts, 1u) << "a vertex load does not end a run of triangles";
    EXPECT_EQ(t.valid, 1);
    EXPECT_EQ(t.position, 0u);
    std::uint32_t signature = zanth::ids::fnv_basis;
    // The signature folds the vertex count, triangle count, burst count and state hash in this
    // order. Changing the order or adding a field changes every signature.
    for (std::uint32_t w : {7u, 3u, 1u, t.state_hash}) signature = zanth::ids::fnv_word(signature, w);
    EXPECT_EQ(t.signature, signature);
    EXPECT_EQ(s.modelview_commands, std::vector<std::uint32_t>{task_list});
    // There is one entry for each modelview command, holding the index of the first transform
    // drawn under it.
    EXPECT_EQ(s.first_transform, std::vector<std::int32_t>{0});
    EXPECT_EQ(s.positions, std::vector<std::int32_t>{0});
    EXPECT_EQ(s.display_list, task_list);
    // The five are the matrix load, two vertex loads and two triangle commands. The G_ENDDL that
    // finishes the outermost list is not counted.
    EXPECT_EQ(s.commands, 5u);
    EXPECT_EQ(s.truncated, 0);
}

TEST_F(IdsScan, TheStateHashDigestsCombineOtherModesAndGeometryAtTheFirstBurst) {
    at(task_list)
        .raw(0xFC12'3456, 0x789A'BCDE)
        .raw(0xE300'0A01, 0x0010'0000)
        .raw(0xE200'1C03, 0x0000'0004)
        .raw(0xD9FF'FFFF, 0x0002'0005)
        .modelview(matrix_a)
        .vtx(3, vertices)
        .tri1()
        .pipe_sync()
        .raw(0xFC00'0000, 0) // a new combine starts a second burst; the hash stays the first one's
        .tri1()
        .end();
    const TaskScan& s = scan();
    ASSERT_EQ(s.transforms.size(), 1u);
    // Combine goes in as its two words, while each mode command is squeezed into one: the first
    // word xor the second times 7 for other modes, or times 5 for geometry. For example
    // 0x0010'0000 * 7 = 0x0070'0000 turns 0xE300'0A01 into 0xE370'0A01, and 0x0002'0005 * 5 =
    // 0x000A'0019 turns 0xD9FF'FFFF into 0xD9F5'FFE6.
    std::uint32_t hash = zanth::ids::fnv_basis;
    for (std::uint32_t w : {0xFC12'3456u, 0x789A'BCDEu, 0xE300'0A01u ^ (0x0010'0000u * 7),
                            0xE200'1C03u ^ (0x0000'0004u * 7), 0xD9FF'FFFFu ^ (0x0002'0005u * 5)}) {
        hash = zanth::ids::fnv_word(hash, w);
    }
    // If the hash were taken at the end of the transform, it would include the second combine and
    // differ from this value.
    EXPECT_EQ(s.transforms[0].state_hash, hash);
    EXPECT_EQ(s.transforms[0].bursts, 2u);
}

TEST_F(IdsScan, WhereTransformsBeginAndWhatTheyCarry) {
    dl_kit::write_matrix(rdram(), matrix_a, dl_kit::translation(1, 2, 3));
    dl_kit::write_matrix(rdram(), matrix_b, dl_kit::translation(4, 5, 6));
    dl_kit::write_matrix(rdram(), matrix_p, perspective());

    // Vertices before any modelview load: ordinal -1, no command, no matrix, no first-transform entry.
    at(task_list).vtx(3, vertices).tri1().modelview(matrix_a).end();
    {
        // The inner blocks keep each reference to the shared scan from being used after the next
        // list has been scanned.
        const TaskScan& s = scan();
        ASSERT_EQ(s.transforms.size(), 1u);
        const Transform& t = s.transforms[0];
        EXPECT_EQ(t.modelview_ordinal, -1);
        EXPECT_EQ(t.command_address, 0u);
        EXPECT_EQ(t.matrix_address, 0u);
        EXPECT_EQ(t.matrix_hash, 0u);
        EXPECT_EQ(t.translation, (std::array<float, 3>{}));
        EXPECT_EQ(t.rotation, (std::array<float, 9>{}));
        EXPECT_EQ(s.first_transform, std::vector<std::int32_t>{-1}) << "the later modelview draws nothing";
    }
    // Two modelview loads in a row: the transform carries the second; the first draws nothing.
    at(task_list).modelview(matrix_a).modelview(matrix_b).vtx(3, vertices).end();
    {
        const TaskScan& s = scan();
        ASSERT_EQ(s.transforms.size(), 1u);
        EXPECT_EQ(s.transforms[0].modelview_ordinal, 1);
        // A command takes 8 bytes, so the second load sits at task_list + 8.
        EXPECT_EQ(s.transforms[0].command_address, task_list + 8);
        EXPECT_EQ(s.transforms[0].matrix_address, matrix_b);
        EXPECT_EQ(s.transforms[0].translation, (std::array<float, 3>{4, 5, 6}));
        // The first load still has an entry, -1, so this vector stays parallel to
        // modelview_commands.
        EXPECT_EQ(s.first_transform, (std::vector<std::int32_t>{-1, 0}));
        EXPECT_EQ(s.modelview_commands, (std::vector<std::uint32_t>{task_list, task_list + 8}));
    }
    // A projection load between two vertex loads of one modelview: two transforms of the same modelview.
    at(task_list).modelview(matrix_a).vtx(3, vertices).projection(matrix_p).vtx(3, vertices).end();
    {
        const TaskScan& s = scan();
        ASSERT_EQ(s.transforms.size(), 2u);
        const Transform& first = s.transforms[0];
        const Transform& second = s.transforms[1];
        // Zero stands for no projection loaded yet. The earlier transform keeps it, as a later
        // load does not reach back.
        EXPECT_EQ(first.projection_address, 0u);
        EXPECT_EQ(second.projection_address, matrix_p);
        EXPECT_EQ(second.modelview_ordinal, first.modelview_ordinal);
        EXPECT_EQ(second.command_address, first.command_address);
        EXPECT_EQ(second.matrix_hash, first.matrix_hash);
        EXPECT_EQ(second.translation, first.translation);
        EXPECT_EQ(second.position, 1u);
        EXPECT_EQ(s.positions, (std::vector<std::int32_t>{0, 1}));
        EXPECT_EQ(s.first_transform, std::vector<std::int32_t>{0});
        ASSERT_EQ(s.projections.size(), 1u);
        EXPECT_EQ(s.projection_count, 1);
        EXPECT_EQ(s.projections[0].command_address, task_list + 16);
        // This is the index of the transform that begins after the load: the vertices before it
        // made transform 0, those after it transform 1.
        EXPECT_EQ(s.projections[0].first_transform, 1u);
        EXPECT_EQ(s.projections[0].matrix_params, dl_kit::mtx_load | dl_kit::mtx_projection);
    }
    // The list a transform begins in is the call's target, and the walk comes back to the caller's.
    const std::uint32_t called = 0x3000;
    at(called).modelview(matrix_b).vtx(3, vertices).end();
    at(task_list).call(called).vtx(3, vertices).projection(matrix_p).vtx(3, vertices).end();
    {
        const TaskScan& s = scan();
        ASSERT_EQ(s.transforms.size(), 2u) << "a return alone begins no transform";
        EXPECT_EQ(s.transforms[0].display_list, called);
        // Three vertices come from inside the call and three from after the return, all under the
        // same matrices. The transform keeps the list it began in even though it grows in the
        // caller's.
        EXPECT_EQ(s.transforms[0].vertices, 6u);
        EXPECT_EQ(s.transforms[1].display_list, task_list);
        EXPECT_EQ(s.transforms[1].matrix_address, matrix_b) << "a modelview loaded in a call stays in force";
        // Six commands in the two lists plus the G_ENDDL that returns from the call. The one that
        // ends the task list is left out, as in a list without calls.
        EXPECT_EQ(s.commands, 7u);
    }
}

// Each row builds a list that ends the walk normally or runs into a limit. The command at which
// the walk gives up is not counted, and what was recorded before it is kept.
TEST_F(IdsScan, TheWalkStopsAtItsLimitsAndSaysSo) {
    struct Row {
        const char* name;
        std::function<void()> build;
        std::uint32_t commands;
        std::uint8_t truncated;
        std::size_t transforms;
    };
    // Writes depth lists 0x100 bytes apart, each calling the next, and a last one that loads
    // vertices. Those vertices are found only if the walk gets to the bottom.
    auto chain = [this](int depth) {
        for (int k = 0; k < depth; ++k) at(task_list + 0x100 * k).call(task_list + 0x100 * (k + 1)).end();
        at(task_list + 0x100 * depth).vtx(3, vertices).end();
    };
    // At 19 deep the count is 19 calls, the vertex load and return at the bottom, and 19 caller
    // ends less the outermost, 39 in all. At 20 deep the twentieth call is refused, leaving 19 and
    // no transform. The segment call resolves to 0x7F'FF00 + 0x100 = 0x80'0000, the first address
    // outside memory.
    const std::vector<Row> rows = {
        {"G_ENDDL first", [this] { at(task_list).end(); }, 0, 0, 0},
        {"calls 19 deep", [&] { chain(19); }, 19 + 2 + 19 - 1, 0, 1},
        {"calls 20 deep", [&] { chain(20); }, 19, 1, 0},
        {"a list that branches to itself", [this] { at(task_list).branch(task_list); }, 399'999, 1, 0},
        {"a branch past the 8 MiB", [this] { at(task_list).vtx(3, vertices).branch(0x80'0000); }, 1, 1, 1},
        {"a call past the 8 MiB through a segment",
         [this] { at(task_list).segment(1, 0x7F'FF00).call(0x0100'0100); }, 1, 1, 0},
        {"a segment move with another index changes no segment",
         [this] {
             // Offset 4 would be segment 1 if the index were the segment table's. Segment 1 has to
             // stay at zero for the call to land on 0x2000; had it moved, the target would lie
             // past 8 MiB and the walk would be cut short. The row above did set segment 1, so its
             // base must not survive into this scan either.
             at(task_list).moveword(2, 1 * 4, 0x7F'FF00).call(0x0100'2000).end();
             at(0x2000).vtx(3, vertices).end();
         },
         4, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.build();
        const TaskScan& s = scan();
        EXPECT_EQ(s.commands, row.commands);
        EXPECT_EQ(s.truncated, row.truncated);
        EXPECT_EQ(s.transforms.size(), row.transforms);
        // Three vertices show that the transform came from the vertex load this row placed, and
        // that it was visited once.
        if (row.transforms == 1) {
            EXPECT_EQ(s.transforms[0].vertices, 3u);
        }
    }
}

// Each row puts something between two triangle commands and checks whether the second one
// continues the run or starts a new burst. The totals of one transform and three triangles stay
// the same, so the burst count alone tells the cases apart.
TEST_F(IdsScan, ARunOfTrianglesSurvivesOnlyWhatLeavesTheirStateAlone) {
    struct Row {
        const char* name;
        std::function<void(Assembler&)> between;
        std::uint32_t bursts;
    };
    const std::uint32_t called = 0x3000;
    // The called list holds only its end, so that row tests the call and return and nothing else.
    at(called).end();
    const std::vector<Row> rows = {
        {"nothing", [](Assembler&) {}, 1},
        {"a vertex load", [](Assembler& a) { a.vtx(3, vertices); }, 1},
        {"load, pipe and full syncs", [](Assembler& a) { a.load_sync().pipe_sync().full_sync(); }, 1},
        {"a segment move", [](Assembler& a) { a.segment(3, 0x1000); }, 1},
        {"a call and its return", [&](Assembler& a) { a.call(called); }, 1},
        {"a combine", [](Assembler& a) { a.combine(0x12'7E24, 0xFFFF'F9FC); }, 2},
        {"a tile sync", [](Assembler& a) { a.tile_sync(); }, 2},
        {"a geometry mode", [](Assembler& a) { a.geometry_mode(0, 4); }, 2},
        {"an other-mode change", [](Assembler& a) { a.othermode_h(20, 2, 0); }, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Assembler list = at(task_list);
        list.modelview(matrix_a).vtx(3, vertices).tri1();
        row.between(list);
        list.tri2().end();
        const TaskScan& s = scan();
        ASSERT_EQ(s.transforms.size(), 1u);
        EXPECT_EQ(s.transforms[0].triangles, 3u);
        EXPECT_EQ(s.transforms[0].bursts, row.bursts);
    }
    // Triangles before any vertex load count nothing but open a run that the next ones continue.
    at(task_list).tri1().vtx(3, vertices).tri1().quad().end();
    // The first triangle has no transform to belong to, so only tri1 and quad count, 1 + 2 = 3.
    // They continue a run that was already open, so the transform sees no burst begin; its state
    // hash, taken at the first burst, therefore stays 0.
    const TaskScan& s = scan();
    ASSERT_EQ(s.transforms.size(), 1u);
    EXPECT_EQ(s.transforms[0].triangles, 3u);
    EXPECT_EQ(s.transforms[0].bursts, 0u);
    EXPECT_EQ(s.transforms[0].state_hash, 0u);
}

TEST_F(IdsScan, AProjectionLoadRecordsItsCamera) {
    // The code is 0 for a usable camera, 1 where w does not depend on position and 2 where the
    // matrix has a w column but no single eye. In the last two cases the position stays at the
    // origin and the direction at +z.
    struct Row {
        const char* name;
        std::array<float, 16> m;
        std::uint8_t code;
        std::array<float, 3> position;
        std::array<float, 3> direction;
    };
    // For the moved eye the last row is x = -10 * 1.5 = -15, z = -20 - 5 * 1.25 = -26.25 and w =
    // -5. In the singular matrix the whole y column is zero, so clip y says nothing about where
    // the eye is.
    const std::vector<Row> rows = {
        // Clip w = z, clip z = 1.25 z - 20: the eye at the origin looking along +z.
        {"perspective", perspective(), 0, {0, 0, 0}, {0, 0, 1}},
        // The same, seen from (10, 0, 5): the translation row moves by minus the eye times the matrix.
        {"perspective from (10, 0, 5)",
         {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.25f, 1, -15, 0, -26.25f, -5},
         0,
         {10, 0, 5},
         {0, 0, 1}},
        {"orthographic",
         {0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, -0.001f, 0, 0, 0, 0, 1},
         1,
         {0, 0, 0},
         {0, 0, 1}},
        {"singular with a w column",
         {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0},
         2,
         {0, 0, 0},
         {0, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dl_kit::write_matrix(rdram(), matrix_p, row.m);
        at(task_list).projection(matrix_p).end();
        const TaskScan& s = scan();
        ASSERT_EQ(s.projections.size(), 1u);
        const zanth::ids::Projection& p = s.projections[0];
        EXPECT_EQ(p.result_code, row.code);
        // Callers can test camera_valid alone; it is set for code 0 and clear for both failures,
        // where the position is just a default.
        EXPECT_EQ(p.camera_valid, row.code == 0 ? 1 : 0);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(p.camera_position[c], row.position[c], 1e-3);
            EXPECT_NEAR(p.view_direction[c], row.direction[c], 1e-6);
        }
        EXPECT_EQ(p.matrix_address, matrix_p);
        EXPECT_EQ(s.transforms.size(), 0u) << "a projection alone draws nothing";
    }
}

// Builds forty cameras with known eyes and compares the product's answer with numpy's and with the
// eye each matrix was made from. The matrices go to projection_camera directly, without guest
// memory, so fixed-point rounding plays no part.
TEST(IdsCamera, TheEyeIsWhereNumpyPutsClipXYAndWAtZero) {
    // The fixed seed repeats the same cameras on each run, so a failing index can be looked at
    // again.
    std::mt19937 random(20'261'214);
    std::uniform_real_distribution<float> place(-500.0f, 500.0f), angle(-3.1f, 3.1f), fov(0.3f, 1.5f);
    std::vector<std::array<float, 16>> matrices;
    std::vector<std::array<float, 3>> eyes;
    for (int n = 0; n < 40; ++n) {
        const std::array<float, 3> eye = {place(random), place(random), place(random)};
        // Halving keeps the pitch within 1.55 either way, just short of a quarter turn.
        const float yaw = angle(random), pitch = angle(random) / 2;
        // The view's axes as columns of a rotation, rows multiplied from the left.
        const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
        const float r[3][3] = {{cy, -sy * sp, -sy * cp}, {0, cp, -sp}, {sy, cy * sp, cy * cp}};
        // The field of view stays between 0.3 and 1.5 radians, so the tangent is never near zero
        // and f stays finite and moderate.
        const float f = 1.0f / std::tan(fov(random) / 2), a = 4.0f / 3.0f, near = 10, far = 10000;
        // Here w is minus the view-space z, so this camera looks along -z in its own space, the
        // opposite of perspective() above. The direction must come from the matrix and not from an
        // assumed axis.
        const float p[4][4] = {{f / a, 0, 0, 0},
                               {0, f, 0, 0},
                               {0, 0, (far + near) / (near - far), -1},
                               {0, 0, 2 * far * near / (near - far), 0}};
        float view[4][4] = {};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) view[i][j] = r[i][j];
        }
        // The last row is minus the eye times the rotation, which moves the eye itself to the
        // view's origin.
        for (int j = 0; j < 3; ++j) view[3][j] = -(eye[0] * r[0][j] + eye[1] * r[1][j] + eye[2] * r[2][j]);
        view[3][3] = 1;
        std::array<float, 16> m{};
        // With row vectors a point goes through the view first, so the product is view times
        // projection; the other order would describe a different camera.
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                for (int k = 0; k < 4; ++k) m[4 * i + j] += view[i][k] * p[k][j];
            }
        }
        matrices.push_back(m);
        eyes.push_back(eye);
    }
    const auto file = std::filesystem::temp_directory_path() / ("ids_cameras_" + std::to_string(getpid()));
    {
        std::ofstream out(file);
        // Nine significant digits bring a float back exactly, so numpy solves the same matrices as
        // the code under test.
        out.precision(9);
        for (const auto& m : matrices) {
            for (float v : m) out << v << ' ';
            out << '\n';
        }
    }
    const fixtures::ToolRun oracle = fixtures::run_tool(
        {ZANTH_DEBIAN_PYTHON, std::string(ZANTH_SOURCE_DIR) + "/tests/gfx/projection_camera_oracle.py",
         file.string()});
    std::filesystem::remove(file);
    ASSERT_EQ(oracle.status, 0) << oracle.err;
    std::istringstream lines(oracle.out);
    // The script's output is read as three numbers for each matrix, in the order they were
    // written. Missing output stops the test at the index where it ran out.
    for (std::size_t n = 0; n < matrices.size(); ++n) {
        SCOPED_TRACE(n);
        std::array<double, 3> numpy{};
        ASSERT_TRUE(lines >> numpy[0] >> numpy[1] >> numpy[2]);
        std::array<float, 3> position{}, direction{0, 0, 1};
        ASSERT_EQ(zanth::ids::projection_camera(matrices[n], position, direction), 0);
        const std::array<float, 16>& m = matrices[n];
        // The w column, entries 3, 7 and 11, is the direction in which w grows, so the expected
        // view direction is that column scaled to unit length.
        const double w = std::sqrt(double(m[3]) * m[3] + double(m[7]) * m[7] + double(m[11]) * m[11]);
        for (int c = 0; c < 3; ++c) {
            // The numpy bound grows with the coordinate: at 500 it allows about 0.5, near zero
            // 0.001.
            EXPECT_NEAR(position[c], numpy[c], 1e-3 * (1 + std::fabs(numpy[c])));
            // The original eye gets a fixed bound of 0.05, because building the matrix in floats
            // has already rounded it for coordinates of up to 500.
            EXPECT_NEAR(position[c], eyes[n][c], 0.05);
            EXPECT_NEAR(direction[c], m[3 + 4 * c] / w, 1e-6);
        }
    }
}

TEST_F(IdsScan, TheThirteenthSaveOverwritesTheFirst) {
    at(task_list).modelview(matrix_a).vtx(3, vertices).end();
    // Thirteen saves are one more than the ring holds. The task number is written into the current
    // scan before each save, so every copy can be told apart.
    for (std::uint64_t task = 1001; task <= 1013; ++task) {
        scan();
        zanth::ids::current_scan().task_number = task;
        zanth::ids::save_to_ring();
    }
    const std::vector<TaskScan> ring = zanth::ids::ring_oldest_first();
    ASSERT_EQ(ring.size(), zanth::ids::ring_slots);
    for (std::size_t k = 0; k < ring.size(); ++k) {
        // The oldest left is 1002 and the last is 1013, which makes twelve slots. Changing
        // ring_slots means changing the loop's range and this expected start.
        EXPECT_EQ(ring[k].task_number, 1002 + k);
        EXPECT_EQ(ring[k].transforms.size(), 1u) << "a slot is a whole copy";
    }
}

} // namespace ids_scan_test
