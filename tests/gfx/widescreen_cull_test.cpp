// The view hooks on the kit's fake game: the cull planes widened by the width factor while the game
// keeps its 4:3 frustum, the frustum's far plane scaled by the draw-distance factor, the 3D-view window
// the input reads, and the safe answers for an address table or a view the hooks cannot use.
#include "gfx/draw_distance_settings.h"
#include "gfx/far_plane.h"
#include "gfx/graphics_options.h"
#include "gfx/widescreen_cull.h"
#include "host/launch_options.h"
#include "host/stats.h"
#include "tests/firstrun/run_tool.h"
#include "tests/gfx/draw_distance_defaults.h"
#include "tests/gfx/kit/hook_kit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace widescreen_cull_test {

using namespace hook_kit;

// Six consecutive 32-bit floats start here, in the order left, right, bottom, top, near, far: 24
// bytes in all.
constexpr std::uint32_t frustum = view_address + view_frustum_offset;

// The hooks remember the last cull-plane call's frame and what they printed; the frame count is the
// host's. Every test starts with none of it and leaves none.
class ViewHooks : public zanth_test::DrawDistanceTest {
protected:
    void SetUp() override {
        DrawDistanceTest::SetUp();
        zanth::widescreen::reset_view_hooks();
        zanth::stats().game_frames.store(0);
        zanth::widescreen::install_hooks();
        register_fake_routines();
        routine_log() = {};
        // With the original aspect and an extra of 1, the width factor is 1, so the cull planes
        // stay as they are until a test asks for more.
        set_aspect("original");
        zanth::cull_extra.store(1.0f);
    }

    void TearDown() override {
        set_aspect("original");
        zanth::cull_extra.store(1.0f);
        zanth::mutable_launch_options().verbose = false;
        zanth::widescreen::reset_view_hooks();
        zanth::stats().game_frames.store(0);
        DrawDistanceTest::TearDown();
    }

    // A refused option fails the test, but ASSERT_TRUE returns from this helper alone; the caller
    // carries on with the old aspect.
    static void set_aspect(const char* aspect) {
        ASSERT_TRUE(zanth::gfxopts::apply_option("aspect", aspect));
    }

    // The game's view with a 4:3 frustum.
    void store_frustum(float left, float right) {
        const float bounds[6] = {left, right, -0.75f, 0.75f, 10.0f, 3000.0f};
        for (int i = 0; i < 6; ++i) memory_.set_real(frustum + 4 * i, bounds[i]);
    }

    GuestMemory memory_;
    Symbols symbols_;
};

TEST_F(ViewHooks, AViewIsActiveForTheFrameOfTheLastCullCallAndFiveMore) {
    // The frame count is 0 here, so the state before a first call must not pass for a call made in
    // frame 0.
    EXPECT_FALSE(zanth::widescreen::view_active()) << "before the first cull-plane call";
    const std::uint64_t frame = 40;
    zanth::stats().game_frames.store(frame);
    store_frustum(-1.0f, 1.0f);
    call_cull_planes(memory_, &fake_cull_planes); // aspect original: not widened, still a 3D view
    EXPECT_EQ(routine_log().hook_answers, std::vector{0});
    // The call falls in frame 40, so frames 40 to 45 count as active and 46 and 47 do not; the two
    // extra frames show that the window closes and stays closed.
    for (std::uint64_t f = frame; f <= frame + 7; ++f) {
        zanth::stats().game_frames.store(f);
        EXPECT_EQ(zanth::widescreen::view_active(), f <= frame + 5) << "frame " << f;
    }
}

TEST_F(ViewHooks, TheCullPlanesWidenOnlyAboveTheThresholdAndTheGameKeepsItsFrustum) {
    struct Case {
        const char* aspect;
        float extra;
        float factor; // 1: not widened
    };
    // The factor is the chosen aspect over the game's 4:3: 16/9 over 4/3 is about 1.333, and an
    // extra of 1.5 multiplies it to 2. The 21:9 option stands for 64/27, not 21/9, which gives
    // about 1.778. On the original aspect the extra alone decides: 1.0001 is still ignored, 1.0002
    // widens.
    const float wide = 16.0f / 9.0f / (4.0f / 3.0f);
    const Case cases[] = {
        {"original", 1.0f, 1.0f}, {"original", 1.0001f, 1.0f}, {"original", 1.0002f, 1.0002f},
        {"16:9", 1.0f, wide},     {"16:9", 1.5f, wide * 1.5f}, {"21:9", 1.0f, 64.0f / 27.0f / (4.0f / 3.0f)},
    };
    // One capture spans all the cases, because the check after the loop is that later widened
    // calls print nothing more.
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.aspect) + " x" + std::to_string(c.extra));
        set_aspect(c.aspect);
        zanth::cull_extra.store(c.extra);
        store_frustum(-1000.0f, 1000.0f);
        // The log grows with each call, so it is emptied to leave this case's answers and body
        // runs alone.
        routine_log() = {};
        call_cull_planes(memory_, &fake_cull_planes);
        const bool widened = c.factor != 1.0f;
        // Widened: the hook answered 1 after its own call of the routine, whose hook answered 0.
        const std::vector<std::int32_t> answers = widened ? std::vector{0, 1} : std::vector{0};
        EXPECT_EQ(routine_log().hook_answers, answers);
        // The body runs once either way. An answer of 0 lets the routine go on into its body; an
        // answer of 1 skips it, since the hook's own inner call has already run it. The size must
        // hold before element 0 is read.
        ASSERT_EQ(routine_log().body_left.size(), 1u);
        EXPECT_FLOAT_EQ(routine_log().body_left[0], -1000.0f * c.factor);
        // The planes keep the widened edge, for example 2000 at factor 2, while the two checks
        // below find the frustum back at -1000 and 1000.
        EXPECT_EQ(memory_.real(view_address + planes_offset + 4), 1000.0f * c.factor);
        EXPECT_EQ(memory_.real(frustum), -1000.0f);
        EXPECT_EQ(memory_.real(frustum + 4), 1000.0f);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // The first widened case is the extra of 1.0002, which three decimals round to x1.000. The
    // bounds in the line are the game's own, before widening.
    EXPECT_EQ(out, "[zanth] widescreen: cull planes widened x1.000 (view 0x80300000, frustum l -1000.000 r "
                   "1000.000 b -0.750 t 0.750 n 10.000 f 3000.0)\n")
        << "one line, for the first widened call only";
}

// The fake game's frustum after one View_SetFrustum call, read from a dump by Python's struct module.
std::string frustum_by_python(const GuestMemory& memory, const std::filesystem::path& dump) {
    // The 24 bytes are unpacked as little-endian floats outside the program, so this check does
    // not lean on the kit's own way of reading a float back.
    memory.dump(frustum, 24, dump);
    const fixtures::ToolRun python =
        fixtures::run_tool({"python3", "-c",
                            "import struct,sys; print(' '.join('%g' % v for v in struct.unpack('<6f', "
                            "open(sys.argv[1],'rb').read())))",
                            dump.string()});
    return python.out;
}

TEST_F(ViewHooks, TheFrustumGetsTheScaledFarPlaneAndTheGameItsOwnArgumentsBack) {
    struct Case {
        const char* mode;
        float base, requested;
        const char* seen; // the frustum the game's routine stored
        std::vector<std::int32_t> answers;
    };
    // Answers of 0 then 1 mean the hook called the routine itself with a scaled far plane; a
    // single 0 means the game's call went through unchanged. Full turns 3000 into 18000 but leaves
    // a base of 20000 alone rather than lowering it.
    const Case cases[] = {
        {"full", 3000.0f, 3000.0f, "-4 4 -3 3 10 18000", {0, 1}},
        {"2x", 3000.0f, 3000.0f, "-4 4 -3 3 10 6000", {0, 1}},
        {"original", 3000.0f, 3000.0f, "-4 4 -3 3 10 3000", {0}},
        {"full", 20000.0f, 20000.0f, "-4 4 -3 3 10 20000", {0}},
        // A second view with a far plane of its own keeps it.
        {"full", 3000.0f, 500.0f, "-4 4 -3 3 10 500", {0}},
    };
    // The process id keeps test processes that run at the same time from overwriting each other's
    // dump.
    const auto dump =
        std::filesystem::temp_directory_path() / ("frustum_" + std::to_string(getpid()) + ".bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.base) + " " + std::to_string(c.requested));
        testing::internal::CaptureStdout();
        zanth::drawdist::set_mode(c.mode);
        testing::internal::GetCapturedStdout();
        // The base is the game's own far plane in memory. The hook scales a request that matches
        // it, so 500 against a base of 3000 passes through.
        memory_.set_real(far_plane_address, c.base);
        routine_log() = {};
        call_set_frustum(memory_, &fake_set_frustum, -4, 4, -3, 3, 10, c.requested);
        EXPECT_EQ(routine_log().hook_answers, c.answers);
        EXPECT_EQ(frustum_by_python(memory_, dump), std::string(c.seen) + "\n");
        // The view and the first three bounds travel in registers; top, near and far lie on the
        // stack at 0x10, 0x14 and 0x18. The far slot must hold the request again, or the game
        // would find the scaled value in its own frame.
        EXPECT_EQ(memory_.real(stack_pointer + 0x18), c.requested) << "the game's argument is back";
    }
    std::filesystem::remove(dump);
}

TEST_F(ViewHooks, TheFarPlaneRuleScalesOnlyTheGamesOwnFarPlaneAndNeverCompounds) {
    memory_.set_real(far_plane_address, 3000.0f);
    // The counter is compared by difference, so calls scaled earlier in the same process do not
    // matter.
    const std::uint64_t scaled = zanth::drawdist::scaled_calls();
    EXPECT_EQ(zanth::drawdist::far_plane(memory_.rdram(), 3000.0f), 18000.0f);
    // Scaling the result again would give 18000 x 6 = 108000. It comes back as it is, and the next
    // check shows that it is not counted as a second scaled call.
    EXPECT_EQ(zanth::drawdist::far_plane(memory_.rdram(), 18000.0f), 18000.0f) << "handed back: from base";
    EXPECT_EQ(zanth::drawdist::scaled_calls(), scaled + 1);
    EXPECT_EQ(zanth::drawdist::far_seen(), 18000.0f);
    EXPECT_EQ(zanth::drawdist::applied_ratio(), 6.0f);
    EXPECT_EQ(zanth::drawdist::base_far_seen(), 3000.0f);
    EXPECT_EQ(zanth::drawdist::far_plane(memory_.rdram(), 0.0f), 0.0f);
    memory_.set_real(far_plane_address, 0.0f);
    EXPECT_EQ(zanth::drawdist::far_plane(memory_.rdram(), 3000.0f), 3000.0f) << "no base, no scaling";
}

TEST_F(ViewHooks, TheFrustumLogFollowsVerboseUpToItsLimit) {
    zanth::mutable_launch_options().verbose = true;
    memory_.set_real(far_plane_address, 3000.0f);
    testing::internal::CaptureStdout();
    call_set_frustum(memory_, &fake_set_frustum, -4, 4, -3, 3, 10, 3000);
    const std::string out = testing::internal::GetCapturedStdout();
    // The limit comes from ZANTH_FRUSTUM_LOG, read once; ctest sets none, so the default 40 holds.
    if (std::getenv("ZANTH_FRUSTUM_LOG") == nullptr) {
        // The line shows the 3000 the game asked for, not the scaled far plane.
        EXPECT_EQ(out, "[zanth] View_SetFrustum view 0x80300000 l -4.000 r 4.000 b -3.000 t 3.000 n 10.000 f "
                       "3000.0\n");
    }
}

TEST_F(ViewHooks, AnUnusableAddressTableOrViewLetsTheGameRunAndTouchesNothing) {
    // At 16:9 and with a base of 3000 both hooks would have work to do, so an answer of 0 below
    // comes from the refusal and not from a factor of 1.
    set_aspect("16:9");
    memory_.set_real(far_plane_address, 3000.0f);
    // A marker at the first word of memory, where a zero address taken as real would lead.
    memory_.set_word(0x8000'0000, 0x5A5A5A5A);
    testing::internal::CaptureStdout();
    symbols_.table.View_ComputeCullPlanes = 0;
    symbols_.table.View_SetFrustum = 0;
    call_cull_planes(memory_, &fake_cull_planes);
    // The second call with the same missing entry shows that the complaint is printed once, not
    // per call.
    call_cull_planes(memory_, &fake_cull_planes);
    call_set_frustum(memory_, &fake_set_frustum, -4, 4, -3, 3, 10, 3000);
    EXPECT_EQ(routine_log().hook_answers, (std::vector{0, 0, 0}));
    // The entries go back first, so that the calls below are refused for their view and not for
    // the table.
    symbols_.table.View_ComputeCullPlanes = cull_planes_address;
    symbols_.table.View_SetFrustum = set_frustum_address;
    // Zero lies below the console's memory, and 0x80800000 is the first address past its 8 MB. The
    // second view is refused without a line, as each hook has already reported the first.
    for (std::uint32_t view : {0u, 0x8080'0000u}) {
        vexil_context ctx{};
        ctx.r4 = view;
        ctx.r29 = stack_pointer;
        EXPECT_EQ(zanth::zanth_widen_cull_planes(memory_.rdram(), &ctx), 0) << view;
        EXPECT_EQ(zanth::zanth_view_set_frustum(memory_.rdram(), &ctx), 0) << view;
    }
    // A view whose frustum would run past the console's memory.
    vexil_context ctx{};
    // The view itself starts inside memory, 16 bytes before the end, so checking its start address
    // alone would let it through.
    ctx.r4 = 0x807F'FFF0u;
    EXPECT_EQ(zanth::zanth_widen_cull_planes(memory_.rdram(), &ctx), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(memory_.word(0x8000'0000), 0x5A5A5A5Au) << "nothing written at physical 0";
    EXPECT_EQ(out,
              "[zanth] widescreen: the game's address table has no View_ComputeCullPlanes; the game's own "
              "routine runs\n"
              "[zanth] widescreen: the game's address table has no View_SetFrustum; the game's own routine "
              "runs\n"
              "[zanth] widescreen: View_ComputeCullPlanes for a view outside the console's memory "
              "(0x00000000); the game's own routine runs\n"
              "[zanth] widescreen: View_SetFrustum for a view outside the console's memory (0x00000000); the "
              "game's own routine runs\n");
}

TEST(ViewHooksDeathTest, AFrustumLogLimitOfZeroSilencesVerbose) {
    // The threadsafe style starts the test program afresh for the child. The limit is read once
    // per process, so a plain fork could inherit a value read before the variable was set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("ZANTH_FRUSTUM_LOG", "0", 1);
    auto run = [] {
        GuestMemory memory;
        Symbols symbols;
        zanth::widescreen::install_hooks();
        register_fake_routines();
        zanth::mutable_launch_options().verbose = true;
        memory.set_real(far_plane_address, 3000.0f);
        testing::internal::CaptureStdout();
        call_set_frustum(memory, &fake_set_frustum, -4, 4, -3, 3, 10, 3000);
        const std::string out = testing::internal::GetCapturedStdout();
        // The death test matches the child's standard error, so the captured output is passed on
        // there; the brackets make an empty capture visible.
        std::fprintf(stderr, "frustum log: [%s]\n", out.c_str());
        // Leaves at once with the status the test expects, without running destructors or exit
        // handlers in the child.
        std::_Exit(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "frustum log: \\[\\]");
    // The variable was set in the parent too, and later tests there must find the default limit
    // again.
    unsetenv("ZANTH_FRUSTUM_LOG");
}

} // namespace widescreen_cull_test
