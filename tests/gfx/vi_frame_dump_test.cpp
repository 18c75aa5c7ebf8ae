// The console's shot of the frame the video interface shows: the image's size from the VI registers,
// its pixels from guest memory, the PNG file (decoded by ImageMagick) and the answer.
#include "gfx/console_link.h"
#include "gfx/lumara_context.h"
#include "gfx/png_writer.h"
#include "gfx/vi_frame.h"
#include "host/launch_options.h"
#include "host/stats.h"
#include "tests/firstrun/run_tool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vi_frame_dump_test {

namespace fs = std::filesystem;

// What the fake console was told.
struct Told {
    std::vector<bool> shot_requests; // new_frame of each call
    std::string pending_shot;
    std::string shot_path;
    std::uint64_t shot_frame = 0;
    // The starting -1 tells "no shot reply came" apart from the reply of 0 by 0 that is given for
    // a frame that cannot be shown.
    int width = -1;
    int height = -1;
    double mean = -1.0;
    std::vector<std::uint64_t> waits;
    std::vector<std::string> replies;
};
// The hooks write here without a lock, and the tests read it as soon as dump_vi_frame or
// update_screen returns, so the hooks have to run on the test's own thread.
Told told;

void link_fake_console() {
    told = Told{};
    zanth::gfx::ConsoleLink link;
    link.take_shot_request = [](bool new_frame) {
        told.shot_requests.push_back(new_frame);
        // Hands the request over once and leaves an empty one behind, so the next screen update
        // does not take the same shot again.
        return std::exchange(told.pending_shot, std::string());
    };
    link.reply_shot = [](const std::string& path, std::uint64_t frame, int width, int height, double mean) {
        told.shot_path = path;
        told.shot_frame = frame;
        told.width = width;
        told.height = height;
        told.mean = mean;
    };
    link.complete_wait = [](std::uint64_t frame) { told.waits.push_back(frame); };
    link.reply = [](const std::string& text) { told.replies.push_back(text); };
    // The hook must return a reference to something lasting, hence the static; its value of 0
    // means that no edges measurement is pending in these tests.
    link.edges_countdown = []() -> std::atomic<int>& {
        static std::atomic<int> none{0};
        return none;
    };
    link.edges_folder = [] { return std::string(); };
    zanth::gfx::set_console_link(link);
}

// The start is in the upper half and the end in the lower, both counted in half lines: (0x12 -
// 0x10) / 2 is one line.
constexpr std::uint32_t one_line = (0x10 << 16) | 0x12;

// Shows a frame of that type (2 16-bit, 3 32-bit), width, vertical start and origin; the Gfx Thread owns
// the shown registers, and these tests stand in for it.
drovik::ViRegisters& show(std::uint32_t type, std::uint32_t width, std::uint32_t v_start = one_line,
                          std::uint32_t origin = 0) {
    auto& vi = const_cast<drovik::ViRegisters&>(*drovik::renderer::current_vi_registers());
    // Clears what an earlier test left in these shared registers. It also sets y_scale to 0, which
    // leaves the height unscaled. The returned reference lets a test change the shown frame later
    // on.
    vi = {};
    vi.status = type;
    vi.width = width;
    vi.v_start = v_start;
    vi.origin = origin;
    return vi;
}

class ViFrameDump : public testing::Test {
protected:
    void SetUp() override {
        link_fake_console();
        // The process number keeps test programs that run at the same time out of each other's
        // folder.
        folder_ = fs::path(testing::TempDir()) / ("vi-frame-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        // The context works on memory_ directly. memory_ is declared before context_, so it is
        // destroyed after it and the pointer stays valid for the context's whole life.
        ZanthLumaraContext::create(context_, reinterpret_cast<std::uint8_t*>(memory_.data()), {}, false);
    }
    void TearDown() override { fs::remove_all(folder_); }

    void put16(std::uint32_t physical, std::uint16_t value) {
        std::memcpy(reinterpret_cast<std::uint8_t*>(memory_.data()) + (physical ^ 2u), &value, sizeof value);
    }

    // The cast is unchecked and relies on SetUp having filled context_ through
    // ZanthLumaraContext::create.
    ZanthLumaraContext& context() { return static_cast<ZanthLumaraContext&>(*context_); }

    std::vector<std::uint32_t> memory_ = std::vector<std::uint32_t>(0x800000 / 4);
    std::unique_ptr<drovik::renderer::RendererContext> context_;
    fs::path folder_;
};

// The PNG's pixels as ImageMagick decodes them, R, G, B, A per pixel.
std::string decoded_rgba(const fs::path& png) {
    return fixtures::run_tool({"convert", png.string(), "-depth", "8", "rgba:-"}).out;
}

TEST(ViFrameLayout, FollowsTheRegisters) {
    drovik::ViRegisters vi;
    // The low two bits give the type: 0x311E ends in binary 10, which is 2, and the higher bits
    // are left out of it.
    vi.status = 0x311E;
    vi.width = 320;
    // From 0x25 to 0x1FF are 511 - 37 = 474 half lines, so 237 lines, and a y_scale of 0x400 means
    // a factor of one.
    vi.v_start = 0x002501FF;
    vi.y_scale = 0x400;
    const zanth::capture::ViFrameLayout demo = zanth::capture::vi_frame_layout(vi);
    EXPECT_EQ(demo.width, 320u);
    EXPECT_EQ(demo.type, 2u);
    EXPECT_EQ(demo.height, 237u);
    EXPECT_TRUE(demo.dumpable());

    vi.v_start = 0x01FF0025; // start after end: 240 lines
    vi.y_scale = 0x800;      // doubled
    EXPECT_EQ(zanth::capture::vi_frame_layout(vi).height, 480u);
    vi.y_scale = 0;
    EXPECT_EQ(zanth::capture::vi_frame_layout(vi).height, 240u);
    // 240 * 0xFFF / 0x400 is 959.77, which is cut to 959 and not rounded.
    vi.y_scale = 0xFFF;
    EXPECT_EQ(zanth::capture::vi_frame_layout(vi).height, 959u);
    // 511 lines at this scale would come to 2043, well over the cap.
    vi.v_start = 0x3FF; // 511 lines
    EXPECT_EQ(zanth::capture::vi_frame_layout(vi).height, 1024u) << "the scaled height is capped";
    vi.width = 32;
    EXPECT_FALSE(zanth::capture::vi_frame_layout(vi).dumpable());
    // The good width is put back so that type 1 alone makes the frame undumpable.
    vi.width = 320;
    vi.status = 1;
    EXPECT_FALSE(zanth::capture::vi_frame_layout(vi).dumpable());
}

TEST_F(ViFrameDump, ASixteenBitFrameBecomesAPngWithItsMeanLevel) {
    drovik::ViRegisters& vi = show(2, 64, (0x10 << 16) | 0x20, 0x00100000); // 8 lines
    vi.y_scale = 0x400;
    std::string expected;
    for (std::uint32_t i = 0; i < 64 * 8; ++i) {
        // Red runs up and blue down across 32 pixels while green rises by one after each such run,
        // so swapped channels or misplaced pixels change the result. Pixel 33, for example, is 1,
        // 1, 30.
        const std::uint32_t r = i % 32, g = (i / 32) % 32, b = 31 - r;
        put16(vi.origin + 2 * i, static_cast<std::uint16_t>(r << 11 | g << 6 | b << 1 | 1));
        // Widens five bits to eight in integer arithmetic: 31 * 2156535 >> 18 is 255 and 16 *
        // 2156535 >> 18 is 131, so full brightness is reached exactly.
        for (std::uint32_t channel : {r, g, b}) expected += static_cast<char>((channel * 2156535u) >> 18);
        expected += static_cast<char>(255);
    }
    const fs::path png = folder_ / "shot one.png";
    context().dump_vi_frame(9, png.string());

    EXPECT_EQ(told.shot_path, png.string());
    EXPECT_EQ(told.shot_frame, 9u);
    EXPECT_EQ(told.width, 64);
    EXPECT_EQ(told.height, 8);
    EXPECT_EQ(decoded_rgba(png), expected);
    const fixtures::ToolRun identify =
        fixtures::run_tool({"identify", "-format", "%w %h %[fx:mean*255]", png.string()});
    std::istringstream fields(identify.out);
    int width = 0, height = 0;
    double mean = 0.0;
    fields >> width >> height >> mean;
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 8);
    // ImageMagick's mean takes the alpha channel in as well; without it the mean is the console's.
    const fixtures::ToolRun rgb_mean =
        fixtures::run_tool({"convert", png.string(), "-alpha", "off", "-format", "%[fx:mean*255]", "info:"});
    EXPECT_NEAR(std::stod(rgb_mean.out), told.mean, 0.01);
    // The image is written under a ".tmp" name beside the target first, and that file must be gone
    // once the shot is answered.
    EXPECT_FALSE(fs::exists(png.string() + ".tmp"));
}

TEST_F(ViFrameDump, AThirtyTwoBitFrameWrapsWithinTheEightMegabytes) {
    // From the last 128 bytes on, then the start of memory.
    show(3, 64, one_line, 0x007FFF80);
    memory_[0x7FFF80 / 4] = 0x11223344;
    memory_[0] = 0xAABBCCDD;
    const fs::path png = folder_ / "wide.png";
    context().dump_vi_frame(1, png.string());
    ASSERT_EQ(told.width, 64);
    const std::string pixels = decoded_rgba(png);
    ASSERT_EQ(pixels.size(), 64u * 4);
    EXPECT_EQ(pixels.substr(0, 4), std::string("\x11\x22\x33\xFF"));
    EXPECT_EQ(pixels.substr(32 * 4, 4), std::string("\xAA\xBB\xCC\xFF"));
}

TEST_F(ViFrameDump, AFrameThatIsNoImageIsAnsweredWithNothingWritten) {
    // With start and end both 0 the height falls back to 240, so it is the width of 32 that rules
    // the frame out.
    show(2, 32, 0);
    testing::internal::CaptureStdout();
    const fs::path png = folder_ / "narrow.png";
    context().dump_vi_frame(4, png.string());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[lumara] frame 4: VI width 32 type 2 height 240 not dumpable\n");
    // A reply is still sent, with zeros instead of the initial -1, so that whoever asked for the
    // shot is not left waiting.
    EXPECT_EQ(told.width, 0);
    EXPECT_EQ(told.height, 0);
    EXPECT_EQ(told.mean, 0.0);
    EXPECT_FALSE(fs::exists(png));
}

TEST_F(ViFrameDump, AShotThatCannotBeWrittenIsAnErrorNotATakenShot) {
    show(2, 64);
    // The writer does not create missing folders, which makes this path a dependable way to have
    // the write fail.
    const std::string path = (folder_ / "no such folder" / "x.png").string();
    context().dump_vi_frame(2, path);
    EXPECT_EQ(told.width, -1) << "no shot reply";
    ASSERT_EQ(told.replies.size(), 1u);
    EXPECT_EQ(told.replies[0], "err shot cannot write " + path);
}

TEST_F(ViFrameDump, ScreenUpdatesServeShotsAndWaitsOnceAFrameWasCounted) {
    drovik::ViRegisters& vi = show(2, 64);
    zanth::Stats& stats = zanth::stats();
    // The statistics are shared by the whole process, so the count is reset before frame numbers
    // are checked.
    stats.game_frames = 0;
    context().update_screen();
    EXPECT_TRUE(told.shot_requests.empty()) << "no frame counted yet";

    // A changed origin is what counts as a new frame. The count becomes 1, while the shot and the
    // completed wait carry the frame's own number, 0.
    vi.origin = 0x00200000;
    told.pending_shot = (folder_ / "first.png").string();
    context().update_screen();
    EXPECT_EQ(stats.game_frames.load(), 1u);
    EXPECT_EQ(told.shot_requests, std::vector<bool>{true});
    EXPECT_EQ(told.shot_frame, 0u);
    EXPECT_TRUE(fs::exists(folder_ / "first.png"));
    EXPECT_EQ(told.waits, std::vector<std::uint64_t>{0});

    // With the origin unchanged the console is still asked for a shot, now with false, but no wait
    // is completed a second time.
    context().update_screen();
    EXPECT_EQ(told.shot_requests, (std::vector<bool>{true, false}));
    EXPECT_EQ(told.waits, std::vector<std::uint64_t>{0}) << "no new frame, no wait completed";
}

TEST(ViFrameDumpOptions, PickFramesByIntervalAndList) {
    struct Case {
        std::uint64_t frame;
        std::int32_t every;
        const char* frames;
        bool due;
    };
    // An interval of 0 or below switches that rule off, while the list works on its own. A list
    // entry counts only if all of it is the number: "5x", " 5" and "-5" do not match 5, and 7 does
    // not match "70,700". Bad or empty entries are skipped without spoiling the others.
    const Case cases[] = {
        {0, 0, "", false},     {0, 60, "", true},      {59, 60, "", false},      {120, 60, "", true},
        {7, 0, "3,7,9", true}, {8, 0, "3,7,9", false}, {9, 0, "3,7,9", true},    {3, -1, "3", true},
        {5, 0, "x,5", true},   {5, 0, "5x", false},    {5, 0, ",,5,", true},     {5, 0, " 5", false},
        {5, 0, "-5", false},   {1, 1, "", true},       {7, 0, "70,700", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zanth::capture::vi_dump_due(c.frame, c.every, c.frames), c.due)
            << c.frame << " every " << c.every << " list \"" << c.frames << '"';
    }
    // Only the low 24 bits of the origin go into the name, so 0x80112233 becomes 112233.
    EXPECT_EQ(zanth::capture::vi_frame_file_name(12, 320, 237, 0x80112233), "lumara_frame000012_320x237_112233.png");
}

TEST_F(ViFrameDump, TheOptionsDumpCountedFramesIntoTheDumpFolder) {
    zanth::LaunchOptions& options = zanth::mutable_launch_options();
    // The launch options are global too, so they are put back before the checks and other tests do
    // not inherit this dump folder.
    const zanth::LaunchOptions saved = options;
    options.dump_dir = folder_;
    options.lumara_dump_every = 0;
    options.lumara_dump_frames = "1,3";
    drovik::ViRegisters& vi = show(2, 64, one_line, 0x00100000);
    zanth::stats().game_frames = 0;
    zanth::stats().gfx_tasks = 17;
    testing::internal::CaptureStdout();
    // The first origin is frame 0 and its repeat counts nothing; the next three changes are frames
    // 1, 2 and 3. Frames 1 and 3 both show 0x200000, hence the same origin in both names.
    for (std::uint32_t origin : {0x00100000u, 0x00100000u, 0x00200000u, 0x00100000u, 0x00200000u}) {
        vi.origin = origin;
        context().update_screen();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    options = saved;
    // Frames 0 to 3 were counted; only 1 and 3 are dumped, each under its origin.
    const fs::path first = folder_ / "lumara_frame000001_64x1_200000.png";
    const fs::path second = folder_ / "lumara_frame000003_64x1_200000.png";
    EXPECT_NE(out.find("[lumara] frame 1 (gfx task 17): VI origin 0x200000 64x1 16-bit, mean level 0.0 -> " +
                       first.string() + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("[lumara] frame 3 (gfx task 17): VI origin 0x200000 64x1 16-bit"), std::string::npos) << out;
    // Exactly two files means that frames 0 and 2 were not dumped and that no temporary file
    // stayed behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
    EXPECT_EQ(fixtures::run_tool({"pngcheck", "-q", first.string()}).status, 0);
    EXPECT_EQ(fixtures::run_tool({"pngcheck", "-q", second.string()}).status, 0);
    EXPECT_TRUE(told.shot_path.empty()) << "a dump for the options answers no shot";
}

TEST_F(ViFrameDump, ADumpForTheOptionsThatCannotBeWrittenSaysSo) {
    zanth::LaunchOptions& options = zanth::mutable_launch_options();
    const zanth::LaunchOptions saved = options;
    options.dump_dir = folder_ / "missing";
    show(3, 64, one_line, 0x00300000);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The name is put together from dump_dir, the frame number, the size and the origin. As no
    // shot was asked for, the failure goes to standard error and not to the console.
    context().dump_vi_frame(5, "");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    options = saved;
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "[lumara] frame 5: cannot write " +
                       (folder_ / "missing" / "lumara_frame000005_64x1_300000.png").string() + "\n");
    EXPECT_TRUE(told.replies.empty());
}

TEST(PngWriter, RefusesAnEmptyImageAndTooFewPixels) {
    const fs::path png = fs::path(testing::TempDir()) / "refused.png";
    EXPECT_FALSE(zanth::dump::write_png(png, {}, 0, 1));
    // A 2 by 2 image needs four pixels and gets three. Both refusals must come before a file is
    // created, as the check below shows.
    EXPECT_FALSE(zanth::dump::write_png(png, std::vector<std::uint32_t>(3), 2, 2));
    EXPECT_FALSE(fs::exists(png));
    EXPECT_TRUE(zanth::dump::write_png(png, std::vector<std::uint32_t>(4, 0xFF0000FFu), 2, 2));
    // The explicit length of 16 is needed because the expected bytes include zeros, at which a
    // plain C string would end.
    EXPECT_EQ(decoded_rgba(png), std::string("\xFF\0\0\xFF\xFF\0\0\xFF\xFF\0\0\xFF\xFF\0\0\xFF", 16));
    fs::remove(png);
}

// The program ends without unwinding while the graphics thread may be writing a frame: once the
// writes are closed, the image in flight is whole under its own name and no ".tmp" file is left.
TEST(PngWriter, ClosingTheWritesLetsTheImageInFlightLandWhole) {
    const fs::path folder = fs::path(testing::TempDir()) / ("closing-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Runs in the child process of EXPECT_EXIT and never returns. The detached thread can
    // therefore keep using the local variables by reference until the process ends.
    const auto closed_cleanly = [&] {
        const int side = 1024;
        std::vector<std::uint32_t> noise(static_cast<std::size_t>(side) * side);
        std::uint32_t state = 1;
        // Noise hardly compresses, so a 1024 by 1024 image takes long enough to write for the loop
        // below to catch its temporary file. The fixed start value makes each run write the same
        // image.
        for (std::uint32_t& texel : noise) texel = state = state * 1664525u + 1013904223u;
        std::thread([&] {
            for (int i = 0;; ++i) zanth::dump::write_png(folder / ("frame" + std::to_string(i) + ".png"), noise, side, side);
        }).detach();
        // Seeing a temporary file is the sign that a write is under way, so the writes are closed
        // in the middle of one and not between two.
        const auto temporaries = [&] {
            int count = 0;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) count += entry.path().extension() == ".tmp";
            return count;
        };
        while (temporaries() == 0) std::this_thread::yield();
        // On return the current write must have been finished and renamed, and the endless loop
        // must be unable to start another, or the count taken next could find a new temporary
        // file.
        zanth::dump::close_writes();
        const bool whole = temporaries() == 0 && fs::exists(folder / "frame0.png");
        // Ends the process at once, without destructors or exit handlers that could clash with the
        // writer thread, and passes the result to the parent as the exit code.
        std::_Exit(whole ? 0 : 1);
    };
    EXPECT_EXIT(closed_cleanly(), testing::ExitedWithCode(0), "");
    fs::remove_all(folder);
}

} // namespace vi_frame_dump_test
