// The interpolation task hooks on the renderer's own state: transform id tags and their order check,
// projection tags and the view-projection split (judged by numpy), camera cuts with their log line,
// the published camera entries, the options, and the renderer's real display-list walk driving the
// per-command hook over tasks with calls, branches and segments.
#include "gfx/graphics_options.h"
#include "gfx/guest_matrix.h"
#include "gfx/hfr_options.h"
#include "gfx/hfr_task.h"
#include "gfx/hud_anchoring.h"
#include "gfx/ids_counters.h"
#include "gfx/ids_settings.h"
#include "gfx/ids_tagging.h"
#include "gfx/ids_task.h"
#include "gfx/ids_tracks.h"
#include "gfx/projection_tags.h"
#include "host/launch_options.h"
#include "host/stats.h"
#include "tests/firstrun/run_tool.h"
#include "tests/gfx/kit/display_list_kit.h"
#include "tests/gfx/kit/renderer_kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace hfr_task_test {

using zanth::hfr::Matrix;
namespace hfr = zanth::hfr;
namespace ids = zanth::ids;

constexpr std::uint32_t list_at = 0x1'0000, projection_at = 0x2'0000, projection2_at = 0x2'0100;
// The two words differ in the bit of value 4, which turns the modelview load into a projection
// load.
constexpr std::uint32_t modelview_w0 = 0xDA38'0003u, projection_w0 = 0xDA38'0007u;

// Row-major product for row vectors, so `a` is applied first and `b` second. The result starts at
// zero because the loop adds into it.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix c{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) c[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    return c;
}

// A perspective for row vectors looking down -z: 60 degrees high, 4:3, near 10, far 1000.
Matrix perspective() {
    // 0.5236 is half of 60 degrees in radians, so f is about 1.732.
    const float f = 1.0f / std::tan(0.5236f), n = 10, far = 1000;
    // The depth terms come to 1010 / -990 = -1.0202 at index 10 and 20000 / -990 = -20.202 at
    // index 14. The -1 at index 11 puts -z into w, which makes this a perspective.
    return {f / (4.0f / 3.0f), 0, 0, 0, 0, f, 0, 0, 0, 0, (n + far) / (n - far), -1, 0, 0, 2 * n * far / (n - far), 0};
}

// The view of an eye at `eye` turned `yaw` degrees about y: world points relative to the eye, rotated.
Matrix view(std::array<float, 3> eye, float yaw) {
    const float r = yaw * 3.14159265f / 180.0f, c = std::cos(r), s = std::sin(r);
    const Matrix rotation{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
    const Matrix translation{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -eye[0], -eye[1], -eye[2], 1};
    // The translation comes first, so the eye lands on the origin and the rotation leaves it
    // there. In the other order the eye would be carried away from the origin by the turn.
    return multiply(translation, rotation);
}

Matrix camera(std::array<float, 3> eye, float yaw) {
    return multiply(view(eye, yaw), perspective());
}

// Drives the hooks on a renderer built anew for each test. The options, counters and camera
// tracking are shared by the process, so the tests compare counters with a value read beforehand
// and set the options they depend on.
class HfrTask : public testing::Test {
protected:
    HfrTask() {
        // begin_task is handed this list in most tests, so it must hold at least an end command.
        dl_kit::Assembler(r.rdram(), list_at).end();
        // A published rate of 60 stands for interpolated frames being on; with 0 the hooks send no
        // tags, as a test below checks.
        zanth::gfxopts::published_refresh.store(60);
        hfr::options() = hfr::Options{};
        ids::ids_ignore.store(false);
    }
    ~HfrTask() override {
        zanth::gfxopts::published_refresh.store(60);
        zanth::mutable_launch_options().verbose = false;
    }

    // One task that loads each matrix as a projection, through the hooks as the renderer context
    // drives them.
    void task(std::initializer_list<Matrix> projections) {
        // Between the begin and end hooks, each matrix is written to memory and then met as a
        // projection load.
        hfr::begin_task(&r.state, r.rdram(), list_at);
        std::uint32_t at = projection_at;
        for (const Matrix& m : projections) {
            dl_kit::write_matrix(r.rdram(), at, m);
            hfr::on_command(0, &r.state, list_at, projection_w0, at);
            // A plain command right after the load, since work that needs the loaded matrix, such
            // as the split, is done at the command that follows.
            hfr::on_command(0, &r.state, list_at + 8, 0, 0);
            // A matrix takes 64 bytes, so the next one goes directly behind it and leaves the
            // earlier one intact.
            at += 0x40;
        }
        hfr::end_task(&r.state);
    }

    // Starts the camera tracking over at `m`, as at the first comparison of a run.
    void start_at(const Matrix& m) {
        // The step from an earlier test's camera to `m` may itself count as a cut and enter the
        // average, so the average is cleared afterwards. A following task at the same `m` then
        // sees no movement. Counters to be compared should be read after this call.
        task({m});
        hfr::camera_tracking.average_step.store(0);
    }

    // Looking at the bottom entry is enough, because the tags replace the group in place and do
    // not push.
    std::uint32_t projection_group() const { return r.state.rsp->projectionGroupStack[0].id; }
    std::uint32_t modelview_group() const { return r.state.rsp->modelViewGroupStack[0].id; }

    renderer_kit::Renderer r;
};

TEST_F(HfrTask, TagsEachModelviewCommandWithItsIdInWalkOrder) {
    const ids::IdsCounters& c = ids::ids_counters;
    const std::uint64_t hooks = c.mtx_hooks.load(), tagged = c.tagged.load(), mismatches = c.mismatches.load();
    // An entry of -1 is a command without an id; it shows up as group 0xFFFFFFFF.
    ids::command_ids() = {5, -1, -1, 7};
    ids::command_addresses() = {0x100, 0x108, 0x110, 0x118};
    std::vector<std::uint32_t> groups;
    // Commands are eight bytes apart. The loop goes one step past the last scanned address, 0x118,
    // so the fifth command at 0x120 has no entry and leaves group 7 standing.
    for (std::uint32_t a = 0x100; a <= 0x120; a += 8) {
        // This call has the same address as the matrix command after it. If it used up an entry of
        // the scan's list, that matrix command would meet the next address and count as a
        // mismatch.
        ids::tag_matrix(&r.state, a, 0xE700'0000u, 0); // a sync between them is no matrix command
        ids::tag_matrix(&r.state, a, modelview_w0, 0x2'1000);
        groups.push_back(modelview_group());
    }
    EXPECT_EQ(groups, (std::vector<std::uint32_t>{5, 0xFFFF'FFFFu, 0xFFFF'FFFFu, 7, 7}));
    EXPECT_EQ(c.mtx_hooks.load() - hooks, 3u);
    EXPECT_EQ(c.tagged.load() - tagged, 2u);
    EXPECT_EQ(c.mismatches.load() - mismatches, 1u) << "a fifth command the scan never saw";
    const Lumara::MatrixGroup& g = r.state.rsp->modelViewGroupStack[0];
    EXPECT_EQ(r.state.rsp->modelViewGroupStackSize, 1) << "tags never push";
    EXPECT_EQ(g.decompose, 1);
    EXPECT_EQ(g.translationMode, 2);
    EXPECT_EQ(g.tileMode, 2);
    EXPECT_EQ(g.drawCallMatching, 0);
    // Ending the task drops the scanned ids, so they cannot be applied to the next task's
    // commands.
    ids::end_task();
    EXPECT_TRUE(ids::command_ids().empty());
}

TEST_F(HfrTask, StopsTaggingAtAMismatchOrACutAndSendsOneNeutralTagWhenIgnoring) {
    struct Row {
        const char* name;
        std::uint32_t second_address; // where the renderer meets the second command
        bool cut_after_first;
        bool ignore;
        // The modelview group expected after each of the three commands.
        std::vector<std::uint32_t> groups;
        std::uint64_t mismatches;
    };
    const Row rows[] = {
        {"the scan's order", 0x108, false, false, {5, 6, 7}, 0},
        {"an unexpected address", 0x200, false, false, {5, 5, 5}, 1},
        {"a camera cut", 0x108, true, false, {5, 5, 5}, 0},
        {"ignoring the ids", 0x108, false, true, {0, 0, 0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::uint64_t mismatches = ids::ids_counters.mismatches.load();
        const std::uint64_t hooks = ids::ids_counters.mtx_hooks.load();
        ids::ids_ignore.store(row.ignore);
        // Group 99 is in none of the expected lists, so every group read below must have been set
        // by this row's own tags and not left over from the row before.
        r.state.rsp->setMatrixGroup(99, false, false, Lumara::RSP::GroupSettings{}, false, false);
        // Three tracks are put in place so that the cut row can show they are thrown away.
        ids::previous_tracks().assign(3, ids::Track{});
        ids::command_ids() = {5, 6, 7};
        ids::command_addresses() = {0x100, 0x108, 0x110};
        std::vector<std::uint32_t> groups;
        // The third address is the scanned one again. In the mismatch row it still gets no tag:
        // after one address out of order the rest of the task stays at group 5.
        const std::uint32_t addresses[] = {0x100, row.second_address, 0x110};
        for (int k = 0; k < 3; ++k) {
            ids::tag_matrix(&r.state, addresses[k], modelview_w0, 0);
            groups.push_back(modelview_group());
            // The cut is noted between the first and second command. It does not touch the group
            // already sent, so that row reads 5 throughout.
            if (k == 0 && row.cut_after_first) ids::note_camera_cut();
        }
        ids::end_task();
        EXPECT_EQ(groups, row.groups);
        EXPECT_EQ(ids::ids_counters.mismatches.load() - mismatches, row.mismatches);
        if (row.ignore) {
            EXPECT_EQ(ids::ids_counters.mtx_hooks.load(), hooks) << "the neutral tag is no id";
        }
        if (row.cut_after_first) {
            EXPECT_TRUE(ids::previous_tracks().empty()) << "the next task starts afresh";
        }
    }
    ids::ids_ignore.store(false);
}

TEST_F(HfrTask, FilesTaskTimingsIntoBucketsAndKeepsTheTenSlowest) {
    const struct {
        std::uint64_t ns;
        int bucket;
    } buckets[] = {{0, 0}, {249'999, 0}, {300'000, 1}, {999'999, 2}, {1'000'000, 3}, {15'999'999, 6},
                   {16'000'000, 7}, {900'000'000, 7}};
    // The limits are 0.25, 0.5, 1, 2, 4, 8 and 16 ms, and a time equal to a limit belongs to the
    // bucket above it: 999'999 ns goes to bucket 2 and 1'000'000 ns to bucket 3. Bucket 7 has no
    // upper end.
    for (const auto& row : buckets) EXPECT_EQ(ids::slow_bucket(row.ns), row.bucket) << row.ns;

    // The history is shared, and the other tests' tasks are filed in it too, so it is emptied
    // before counting.
    ids::reset_slow_history();
    for (std::uint64_t k = 1; k <= 11; ++k) {
        ids::TaskTiming& timing = ids::current_timing();
        timing.task_number = k;
        // Tasks 1 to 10 take 2.001 to 2.010 ms and task 11 takes 1 ms. The kept list is therefore
        // full when the fastest one arrives.
        timing.wall = k == 11 ? 1'000'000 : 2'000'000 + k * 1000;
        ids::end_task();
    }
    ids::SlowHistory history = ids::slow_history();
    ASSERT_EQ(history.slowest.size(), 10u);
    // The kept records are ordered from slowest to fastest, so task 10 leads and task 1 closes the
    // list.
    EXPECT_EQ(history.slowest.front().task_number, 10u);
    EXPECT_EQ(history.slowest.back().task_number, 1u) << "a record not slower than the fastest kept one";
    // The histograms count every task, including task 11, which the list turned away: one in the
    // bucket from 1 to 2 ms and ten in the one from 2 to 4 ms.
    EXPECT_EQ(history.wall[3], 1u);
    EXPECT_EQ(history.wall[4], 10u);
    // The test sets no processor time, so all eleven tasks fall into the first bucket.
    EXPECT_EQ(history.cpu[0], 11u);
    ids::TaskTiming& timing = ids::current_timing();
    timing.task_number = 12;
    // At 5 ms this is slower than all the kept records, so it goes to the front and task 1 drops
    // out.
    timing.wall = 5'000'000;
    ids::end_task();
    history = ids::slow_history();
    EXPECT_EQ(history.slowest.front().task_number, 12u);
    EXPECT_EQ(history.slowest.back().task_number, 2u) << "the fastest kept record made room";
    ids::reset_slow_history();
    EXPECT_TRUE(ids::slow_history().slowest.empty());
}

TEST_F(HfrTask, TagsProjectionsByKindOncePerChange) {
    start_at(camera({0, 50, 200}, 10)); // no cut in the task below
    const std::uint64_t camera_tags = hfr::projection_counters.camera_tags.load();
    const std::uint64_t loads = hfr::projection_counters.loads.load();
    const Matrix ortho{0.00625f, 0, 0, 0, 0, 0.00833f, 0, 0, 0, 0, -0.1f, 0, 0, 0, 0, 1};
    // A projection squashed flat onto y = 0 (a shadow): its x, y and w columns are dependent.
    const Matrix flat = multiply({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, camera({0, 50, 200}, 0));
    EXPECT_EQ(hfr::classify_projection(ortho), hfr::projection_orthographic);
    EXPECT_EQ(hfr::classify_projection(flat), hfr::projection_flattening);
    EXPECT_EQ(hfr::classify_projection(camera({0, 50, 200}, 10)), hfr::projection_camera);

    hfr::begin_task(&r.state, r.rdram(), list_at);
    std::vector<std::uint32_t> groups;
    for (const Matrix& m : {camera({0, 50, 200}, 10), camera({0, 50, 200}, 10), ortho, flat}) {
        // The group is set to 1 before each load, so a 1 read afterwards proves that no tag was
        // sent. That is the case for the second camera load, which repeats the kind before it.
        r.state.rsp->setMatrixGroup(1, false, true, Lumara::RSP::GroupSettings{}, false, false);
        dl_kit::write_matrix(r.rdram(), projection_at, m);
        hfr::on_command(0, &r.state, list_at, projection_w0, projection_at);
        groups.push_back(projection_group());
    }
    hfr::end_task(&r.state);
    EXPECT_EQ(groups, (std::vector<std::uint32_t>{hfr::camera_group, 1, hfr::no_group, hfr::flattening_group}))
        << "the second camera load sends no tag";
    EXPECT_EQ(hfr::projection_counters.camera_tags.load() - camera_tags, 1u);
    // Two camera loads and the flattening one make three.
    EXPECT_EQ(hfr::projection_counters.loads.load() - loads, 3u) << "the orthographic load is no load";
    // The flattening load came last, so these are the settings of its group.
    const Lumara::MatrixGroup& g = r.state.rsp->projectionGroupStack[0];
    EXPECT_EQ(g.decompose, 0);
    EXPECT_EQ(g.translationMode, 1);
    EXPECT_EQ(g.drawCallMatching, 1);

    // A second task with just the orthographic load, so that its settings are the ones left on the
    // stack.
    hfr::begin_task(&r.state, r.rdram(), list_at);
    dl_kit::write_matrix(r.rdram(), projection_at, ortho);
    hfr::on_command(0, &r.state, list_at, projection_w0, projection_at);
    hfr::end_task(&r.state);
    const Lumara::MatrixGroup& o = r.state.rsp->projectionGroupStack[0];
    // The settings are packed into one array so that a single comparison covers all thirteen; the
    // expected numbers below follow this order.
    const std::array<std::uint8_t, 13> settings{o.decompose,  o.translationMode, o.rotationMode, o.scaleMode,
                                                o.skewMode,   o.perspectiveMode, o.vertexMode,   o.texcoordMode,
                                                o.tileMode,   o.extraMode,       o.drawCallMatching, o.aspectMode,
                                                o.editable};
    EXPECT_EQ(o.id, hfr::no_group);
    EXPECT_EQ(settings, (std::array<std::uint8_t, 13>{1, 2, 2, 2, 2, 2, 0, 0, 2, 2, 1, 0, 0}));
}

TEST_F(HfrTask, SplitsTheCombinedCameraIntoViewAndPerspective) {
    const Matrix p0 = perspective();
    // Three cameras with different eyes and turns. The perspective is the same in each, so the
    // split must give back the same depth terms every time while the view changes.
    const std::vector<Matrix> cameras = {camera({0, 50, 200}, 0), camera({-120, 30, 75}, 33),
                                         camera({400, -20, -310}, -140)};
    const auto file = std::filesystem::temp_directory_path() / ("vp_split_" + std::to_string(getpid()));
    std::vector<Matrix> read_back;
    {
        std::ofstream out(file);
        // Nine significant digits are enough to restore a float exactly, so the text file adds no
        // error of its own.
        out.precision(9);
        for (const Matrix& m : cameras) {
            dl_kit::write_matrix(r.rdram(), projection_at, m);
            // The renderer's own projection load, then the next command, where the split applies.
            dl_kit::Assembler(r.rdram(), list_at).projection(projection_at).end();
            hfr::begin_task(&r.state, r.rdram(), list_at);
            r.walk(list_at);
            hfr::end_task(&r.state);
            Matrix loaded;
            // The matrix is read back because storing it in fixed point rounds it. The split works
            // on the rounded values, so they are the ones to compare with.
            zanth::hfr::read_matrix(r.rdram(), projection_at, loaded);
            read_back.push_back(loaded);
            const Lumara::Matrix4& p = r.state.rsp->projectionPartStack[0];
            const Lumara::Matrix4& v = r.state.rsp->projectionViewStack[0];
            // The terms expected here are about -1.0202 and -20.202. The w column below is
            // compared exactly, because the split has to return a true perspective with -1 and 0.
            EXPECT_NEAR(p.at(2, 2), p0[10], 1e-3);
            EXPECT_NEAR(p.at(3, 2), p0[14], 1e-2);
            EXPECT_EQ(p.at(2, 3), -1.0f);
            EXPECT_EQ(p.at(3, 3), 0.0f);
            // One line for each camera: 16 numbers of the loaded matrix, then 16 of the view, then
            // 16 of the perspective.
            for (float x : loaded) out << x << ' ';
            for (float x : v.m) out << x << ' ';
            for (float x : p.m) out << x << ' ';
            out << '\n';
        }
    }
    const fixtures::ToolRun oracle = fixtures::run_tool(
        {ZANTH_DEBIAN_PYTHON, std::string(ZANTH_SOURCE_DIR) + "/tests/gfx/view_projection_oracle.py",
         file.string()});
    // Removed before the status is checked, so a failing oracle does not leave the file behind.
    std::filesystem::remove(file);
    ASSERT_EQ(oracle.status, 0) << oracle.err;
    std::istringstream lines(oracle.out);
    for (const Matrix& m : read_back) {
        double error = 1, eye[3] = {};
        // The oracle answers one line for each camera, in the same order: the largest deviation it
        // found or a like measure of error, then the eye's x, y and z.
        ASSERT_TRUE(lines >> error >> eye[0] >> eye[1] >> eye[2]);
        EXPECT_LT(error, 1e-4) << "V . P gives back the loaded matrix";
        hfr::CameraEntry entry;
        ASSERT_TRUE(hfr::camera_from_projection(m, entry));
        // The tolerance grows with the coordinate, since the rounding does too: 0.01 near zero and
        // about 4 at x = 400.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(entry.position[k], eye[k], 1e-2 * (1 + std::fabs(eye[k])));
    }

    // An affine matrix (m33 = 1) is left as the renderer loaded it.
    const std::uint64_t splits = hfr::projection_counters.split.load();
    Matrix affine = camera({0, 50, 200}, 0);
    affine[15] = 1;
    dl_kit::write_matrix(r.rdram(), projection_at, affine);
    hfr::begin_task(&r.state, r.rdram(), list_at);
    hfr::on_command(0, &r.state, list_at, projection_w0, projection_at);
    hfr::on_command(0, &r.state, list_at + 8, 0, 0);
    hfr::end_task(&r.state);
    EXPECT_EQ(hfr::projection_counters.split.load(), splits);
}

TEST_F(HfrTask, DeclaresACutWhenTheCameraJumpsOrTurnsTooFar) {
    zanth::mutable_launch_options().verbose = true;
    start_at(camera({0, 50, 200}, 0));
    // Six equal steps of 30 units bring the average to 30, the measure the next jump is held
    // against.
    for (int k = 1; k <= 6; ++k) task({camera({30.0f * k, 50, 200}, 0)});
    EXPECT_NEAR(hfr::camera_tracking.average_step.load(), 30.0f, 0.01f);
    const std::uint64_t cuts = hfr::camera_tracking.cuts.load();
    const std::uint64_t ids_cuts = ids::ids_counters.cuts.load();
    testing::internal::CaptureStdout();
    // The last camera stood at x = 180, so this is a jump of 300, ten times the average step.
    task({camera({180 + 300, 50, 200}, 0)});
    const std::string line = testing::internal::GetCapturedStdout();
    EXPECT_EQ(hfr::camera_tracking.cuts.load(), cuts + 1);
    EXPECT_EQ(ids::ids_counters.cuts.load(), ids_cuts + 1);
    EXPECT_NEAR(hfr::camera_tracking.average_step.load(), 30.0f, 0.01f) << "a cut does not move the average";
    char expected[200];
    // The cut number is the count after this cut, and the task number is the host's own counter,
    // so both are filled in from live values.
    std::snprintf(expected, sizeof expected,
                  "[zanth] hfr camera cut #%llu (gfx task %llu): moved 300.0 (avg step 30.0), turned 0.0 deg: "
                  "not interpolated\n",
                  static_cast<unsigned long long>(cuts + 1),
                  static_cast<unsigned long long>(zanth::stats().gfx_tasks.load()));
    EXPECT_EQ(line, expected);
    EXPECT_EQ(projection_group(), 0u) << "the cut's neutral projection group";
    EXPECT_EQ(modelview_group(), 0u);

    // Turning on the spot: 26 degrees is a cut. The matrices' fixed point moves a turn of 25 by a few
    // thousandths of a degree, so the limit itself is checked at the turn as measured.
    const auto turn = [&](float yaw) {
        // Every turn starts from the same camera. Returning there can itself be a cut, so the
        // count is read after it and the result covers the turn alone.
        start_at(camera({0, 50, 200}, 0));
        const std::uint64_t before = hfr::camera_tracking.cuts.load();
        testing::internal::CaptureStdout();
        task({camera({0, 50, 200}, yaw)});
        testing::internal::GetCapturedStdout();
        return hfr::camera_tracking.cuts.load() - before;
    };
    EXPECT_EQ(turn(26), 1u);
    EXPECT_NEAR(hfr::camera_tracking.last_angle.load(), 26, 0.05f);
    EXPECT_EQ(turn(25.5f), 1u);
    // The limit becomes the angle just measured for 25.5 degrees. The same turn then measures
    // exactly the limit, which shows that a cut needs a larger angle.
    hfr::options().cut_angle = hfr::camera_tracking.last_angle.load();
    EXPECT_EQ(turn(25.5f), 0u) << "a turn equal to the limit is no cut";
}

TEST_F(HfrTask, WithoutInterpolatedFramesCountsCutsButSendsNothing) {
    start_at(camera({0, 50, 200}, 0));
    zanth::gfxopts::published_refresh.store(0);
    zanth::mutable_launch_options().verbose = true;
    // 0xFFFF and the groups of 77 are markers: if they are unchanged after the task, nothing was
    // sent to the renderer.
    r.state.setRefreshRate(0xFFFF);
    r.state.rsp->setMatrixGroup(77, false, true, Lumara::RSP::GroupSettings{}, false, false);
    r.state.rsp->setMatrixGroup(77, false, false, Lumara::RSP::GroupSettings{}, false, false);
    const std::uint64_t cuts = hfr::camera_tracking.cuts.load();
    testing::internal::CaptureStdout();
    task({camera({500, 50, 200}, 0)});
    const std::string line = testing::internal::GetCapturedStdout();
    EXPECT_EQ(hfr::camera_tracking.cuts.load(), cuts + 1);
    // The line ends right after the angle, without the "not interpolated" that follows when
    // interpolated frames are on.
    EXPECT_NE(line.find("turned 0.0 deg\n"), std::string::npos) << line;
    EXPECT_EQ(r.state.refreshRate, 0xFFFF) << "no rate declared";
    EXPECT_EQ(projection_group(), 77u) << "no projection tag and no neutral groups";
    EXPECT_EQ(modelview_group(), 77u);

    // The camera stays where the last task left it, so this task is no cut, and with a rate
    // published it declares 30 to the renderer.
    zanth::gfxopts::published_refresh.store(60);
    task({camera({500, 50, 200}, 0)});
    EXPECT_EQ(r.state.refreshRate, 30);
}

TEST_F(HfrTask, PublishesTheCamerasOfTheLastTaskThatLoadedOne) {
    // Two loads fill entries 0 and 1; the entries after them are marked as not valid.
    task({camera({1, 2, 3}, 0), camera({4, 5, 6}, 0)});
    EXPECT_EQ(hfr::published_camera(0).valid, 1);
    EXPECT_NEAR(hfr::published_camera(1).position[0], 4, 1e-2);
    EXPECT_EQ(hfr::published_camera(2).valid, 0);
    EXPECT_EQ(hfr::published_camera(3).valid, 0);
    task({});
    EXPECT_EQ(hfr::published_camera(1).valid, 1) << "a task without projection loads publishes nothing";

    // A matrix without a camera (|det| below 1e-12) stores no entry: the earlier entry 0 stays.
    const std::uint64_t comparisons = hfr::camera_tracking.comparisons.load();
    Matrix singular{};
    // A single non-zero element leaves the determinant at 0.
    singular[3] = 1;
    task({singular});
    EXPECT_NEAR(hfr::published_camera(0).position[2], 3, 1e-2);
    // The task did load a projection, so its entries are published: entry 1 from the earlier task
    // is no longer valid, while entry 0 keeps its old position because nothing was written over
    // it. No camera was found, so no comparison is counted either.
    EXPECT_EQ(hfr::published_camera(1).valid, 0);
    EXPECT_EQ(hfr::camera_tracking.comparisons.load(), comparisons);
}

TEST(HfrOptions, TakeTheirValuesAndLeaveAnOptionWithoutOneUnknown) {
    hfr::options() = hfr::Options{};
    struct Row {
        std::vector<const char*> words;
        bool taken;
    };
    const Row rows[] = {
        {{"--hfr-cut-jump", "4"}, true},        {{"--hfr-cut-angle", "30"}, true}, {{"--hfr-tags", "0"}, true},
        {{"--interp-ids", "yes"}, true},        {{"--ids-max-step", "55.5"}, true}, {{"--hud-rects", "1"}, true},
        {{"--hfr-cut-jump"}, false},            {{"--ids-tier2"}, false},          {{"--hud-debug"}, false},
        {{"--hfr-nothing", "1"}, false},
    };
    // Each row is parsed as a command line of its own behind the program name. A known option at
    // the very end, without its value, is refused just like an unknown one.
    for (const Row& row : rows) {
        std::vector<const char*> words{"zanth"};
        words.insert(words.end(), row.words.begin(), row.words.end());
        int index = 1;
        EXPECT_EQ(hfr::parse_option(static_cast<int>(words.size()), words.data(), index), row.taken) << row.words[0];
        // A taken option leaves the index on its value, so the caller's loop steps on to the next
        // word; a refused one leaves the index where it was.
        EXPECT_EQ(index, row.taken ? 2 : 1);
    }
    EXPECT_EQ(hfr::options().cut_jump, 4.0f);
    EXPECT_EQ(hfr::options().cut_min, 40.0f) << "a value without ':' keeps the minimum";
    EXPECT_EQ(hfr::options().cut_angle, 30.0f);
    EXPECT_FALSE(hfr::options().tags);
    // The row gave "yes", which counts as off here, unlike the console's "ids tier2 yes", which
    // switches on.
    EXPECT_FALSE(ids::interp_ids.load()) << "only 1, true and on mean on";
    EXPECT_FLOAT_EQ(ids::ids_max_step.load(), 55.5f);
    // The part after the colon is the minimum, so this sets a jump factor of 4 and a minimum of
    // 100.
    const char* both[] = {"zanth", "--hfr-cut-jump", "4:100"};
    int index = 1;
    ASSERT_TRUE(hfr::parse_option(3, both, index));
    EXPECT_EQ(hfr::options().cut_min, 100.0f);
    // The options are shared by the process, so the values changed here are put back for the tests
    // that follow.
    hfr::options() = hfr::Options{};
    ids::interp_ids.store(true);
    ids::ids_max_step.store(100.0f);
    zanth::hud::rect_log_level.store(0);
}

// The renderer's own walk drives the hook: a frame that sets a segment, calls a sub-list through it and
// branches to a tail, drawn under moving modelview matrices task after task.
TEST_F(HfrTask, TheRenderersWalkMeetsTheModelviewCommandsWhereTheScanDid) {
    constexpr std::uint32_t sub = 0x3'0000, tail = 0x1'1000, matrices = 0x2'1000, vertices = 0x2'2000;
    dl_kit::write_matrix(r.rdram(), projection_at, camera({0, 50, 200}, 0));
    // Segment 6 points at the sub-list, so the call to 0x06000000 lands at 0x30000. The branch
    // does not come back, which is why this list has no end command of its own.
    dl_kit::Assembler(r.rdram(), list_at)
        .segment(6, sub)
        .projection(projection_at)
        .modelview(matrices)
        .vtx(3, vertices)
        .tri1()
        .call(0x0600'0000u)
        .branch(tail);
    // The sub-list pushes its matrix, so the walk also meets a modelview command that changes the
    // stack depth.
    dl_kit::Assembler(r.rdram(), sub).mtx(matrices + 0x40, dl_kit::mtx_push).vtx(3, vertices).tri1().end();
    dl_kit::Assembler(r.rdram(), tail).modelview(matrices + 0x80).vtx(3, vertices).tri1().end();

    start_at(camera({0, 50, 200}, 0)); // no cut in the tasks below
    const ids::IdsCounters& c = ids::ids_counters;
    const std::uint64_t mismatches = c.mismatches.load();
    std::uint64_t tagged = 0;
    for (int frame = 0; frame < 4; ++frame) {
        // The first task has no earlier matrices to be matched with, so counting starts with the
        // second.
        if (frame == 1) tagged = c.tagged.load();
        for (std::uint32_t k = 0; k < 3; ++k) {
            // Each matrix moves 2 units from task to task while the three lie 100 apart, so the
            // nearest earlier matrix is clearly its own.
            dl_kit::write_matrix(r.rdram(), matrices + 0x40 * k,
                                 dl_kit::translation(100.0f * k + 2.0f * frame, 10, -50));
        }
        hfr::begin_task(&r.state, r.rdram(), list_at);
        // begin_task installs the hook. Without it the walk would pass the commands by, and the
        // counts below would say nothing about the tagging.
        ASSERT_EQ(r.processor.commandHook, &hfr::on_command);
        // One modelview command lies in the main list, one in the sub-list and one in the tail, so
        // the scan has followed both the call and the branch.
        EXPECT_EQ(ids::command_addresses().size(), 3u);
        r.walk(list_at);
        hfr::end_task(&r.state);
    }
    EXPECT_EQ(c.mismatches.load(), mismatches);
    // Three commands in each of the three tasks after the first make nine.
    EXPECT_EQ(c.tagged.load() - tagged, 9u) << "every modelview command of every task after the first";
    EXPECT_GE(modelview_group(), 256u) << "the last tag was a matched id";
}

// A task whose interpretation stopped before its end (here at a command the scan never saw) leaves its
// tagging behind; the next task's tags start from its own first command all the same.
TEST_F(HfrTask, ATaskThatNeverEndedLeavesTheNextTasksTagsAlone) {
    constexpr std::uint32_t matrix = 0x2'1000, vertices = 0x2'2000;
    dl_kit::write_matrix(r.rdram(), projection_at, camera({0, 50, 200}, 0));
    dl_kit::Assembler(r.rdram(), list_at).projection(projection_at).modelview(matrix).vtx(3, vertices).tri1().end();
    start_at(camera({0, 50, 200}, 0));
    const ids::IdsCounters& c = ids::ids_counters;
    // Two complete tasks give the matrix a history, so that the later task has something to match
    // it with.
    for (int frame = 0; frame < 2; ++frame) {
        dl_kit::write_matrix(r.rdram(), matrix, dl_kit::translation(2.0f * frame, 10, -50));
        hfr::begin_task(&r.state, r.rdram(), list_at);
        r.walk(list_at);
        hfr::end_task(&r.state);
    }
    dl_kit::write_matrix(r.rdram(), matrix, dl_kit::translation(4.0f, 10, -50));
    hfr::begin_task(&r.state, r.rdram(), list_at);
    // The address 0x90000 is not in the list, so the order check fails and tagging stops for this
    // task; end_task is left out on purpose.
    ids::tag_matrix(&r.state, 0x9'0000, modelview_w0, matrix);
    // Read after the deliberate mismatch, so that it is not counted against the next task.
    const std::uint64_t mismatches = c.mismatches.load(), tagged = c.tagged.load();
    dl_kit::write_matrix(r.rdram(), matrix, dl_kit::translation(6.0f, 10, -50));
    // Beginning again must replace the stopped state. If it carried over, the walk below would
    // send no tag and the count would stay at 0.
    hfr::begin_task(&r.state, r.rdram(), list_at);
    r.walk(list_at);
    hfr::end_task(&r.state);
    EXPECT_EQ(c.mismatches.load(), mismatches);
    EXPECT_EQ(c.tagged.load() - tagged, 1u) << "the new task's one modelview command";
}

} // namespace hfr_task_test
