// The input-latency measurement on synthetic captures drawn by ImageMagick and read back as B, G, R, A
// bytes: the cursor finder, the luma grid, and the measurement's states, presses and replies.
#include "diag/latency.h"
#include "host/buttons.h"
#include "lumara/frame/present_queue.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace latency_test {

using zanth::latency::Image;
using zanth::latency::Latency;

// The captures are drawn at the size the measurement asks the present queue for, 320x240. The same
// numbers stand as literals in the ImageMagick arguments and in the expected grid size, so a
// change here has to reach those too.
constexpr std::uint32_t width = 320;
constexpr std::uint32_t height = 240;

// A 320x240 capture: black with the drawing of `draw` (ImageMagick arguments), or a grey level.
class Picture {
public:
    // Runs `convert` to write the drawing as raw pixels into a file, reads the bytes into memory
    // and deletes the file. A failure is recorded with EXPECT, since gtest's ASSERT macros cannot
    // be used in a constructor; the test then goes on with whatever bytes were read.
    explicit Picture(const std::vector<std::string>& draw, const std::string& background = "xc:black") {
        static int made = 0;
        const std::filesystem::path folder = std::filesystem::path(ZANTH_BINARY_DIR) / "latency_test_captures";
        std::filesystem::create_directories(folder);
        // The process id keeps test processes running side by side apart, and the counter keeps
        // the pictures of one process apart.
        const std::filesystem::path file = folder / (std::to_string(::getpid()) + "_" + std::to_string(made++) + ".bgra");
        std::vector<std::string> command = {"convert", "-size", "320x240", background};
        command.insert(command.end(), draw.begin(), draw.end());
        // The `BGRA:` prefix selects headerless output, and a depth of 8 gives one byte per
        // channel, so the file is exactly 320 * 240 * 4 = 307200 bytes.
        command.insert(command.end(), {"-depth", "8", "BGRA:" + file.string()});
        std::string output;
        EXPECT_EQ(zanth::platform::run_process_captured(command, output), 0) << output;
        std::ifstream in(file, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
        std::filesystem::remove(file);
        EXPECT_EQ(bytes_.size(), std::size_t(width) * height * 4);
    }

    // The image only points into `bytes_`, so the picture has to outlive it. The last value is the
    // row stride in bytes, 1280 without padding.
    Image image() const { return {bytes_.data(), width, height, width * 4}; }

private:
    std::vector<std::uint8_t> bytes_;
};

// The menu cursor: a gold bar 120 pixels wide and 10 high from row `top`; its middle row is top + 5.
Picture bar(int top, const std::string& colour = "#F0C020") {
    // ImageMagick includes both corners of a rectangle: columns 100 to 219 are 120 pixels, and
    // rows top to top + 9 are 10.
    return Picture({"-fill", colour, "-draw",
                    "rectangle 100," + std::to_string(top) + " 219," + std::to_string(top + 9)});
}

Picture grey(int level) {
    return Picture({}, "xc:rgb(" + std::to_string(level) + "," + std::to_string(level) + "," + std::to_string(level) + ")");
}

TEST(FindCursor, FindsTheBarInTheMiddleOfTheScreen) {
    struct Case {
        const char* name;
        Picture picture;
        double row;
    };
    // Expected rows are fractions of the screen height: the bar at 110 covers rows 110 to 119, its
    // middle is 115, and 115 / 240 is about 0.479. A result of -1 means that no cursor was found.
    const Case cases[] = {
        {"nothing", Picture({}), -1.0},
        {"the bar", bar(110), 115.0 / 240},
        // The demo's bar as the presents show it, after the video output's gamma.
        {"the presented demo colour", bar(110, "#FBE365"), 115.0 / 240},
        {"a dimmed bar", bar(110, "#962E14"), 115.0 / 240},
        {"above the searched rows", bar(20), -1.0},
        {"white, not gold", bar(110, "#FFFFFF"), -1.0},
        {"a line too short to be a bar", Picture({"-fill", "#F0C020", "-draw", "rectangle 150,120 164,120"}), -1.0},
        {"the larger of two bars",
         Picture({"-fill", "#F0C020", "-draw", "rectangle 100,80 219,81", "-draw", "rectangle 100,150 219,159"}),
         155.0 / 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(zanth::latency::find_cursor(c.picture.image()), c.row);
    }
}

TEST(LumaGrid, AveragesCellsAndTheDifferenceIsTheLargestCellChange) {
    const Picture dark = grey(100);
    const std::vector<double> grid = zanth::latency::luma_grid(dark.image());
    // 768 cells are 32 across and 24 down, each 10x10 pixels.
    ASSERT_EQ(grid.size(), 768u);
    for (double cell : grid) EXPECT_NEAR(cell, 100.0, 1e-9);
    // The top left cell is 10x10 pixels: a white square over it changes it by 155, a half-covered
    // neighbour less.
    const Picture marked({"-fill", "white", "-draw", "rectangle 0,0 14,9"}, "xc:rgb(100,100,100)");
    const std::vector<double> other = zanth::latency::luma_grid(marked.image());
    // The first cell goes from 100 to 255, which is the 155 expected here.
    EXPECT_NEAR(zanth::latency::max_difference(grid, other), 155.0, 1e-9);
    // The square ends at column 14, so three of the five sampled columns are white and the cell
    // averages 193.
    EXPECT_NEAR(other[1], 100.0 + 155.0 * 3 / 5, 1e-9) << "columns 10, 12 and 14 of 10 to 18";
    // An empty grid has no cells to compare and counts as no difference.
    EXPECT_EQ(zanth::latency::max_difference(grid, {}), 0.0);
}

class LatencyTest : public testing::Test {
protected:
    // The measurement gets its clock, frame count and reply channel as callbacks into this
    // fixture, so a test sets time by hand and replies land in `replies_`. The queue starts with
    // values unlike the 1, 320 and 240 that a run sets, so that a missing restore would show.
    LatencyTest()
        : latency_(zanth::latency::Sources{[this] { return clock_; }, [this] { return frames_; },
                                           [this](const std::string& text) { replies_.push_back(text); }}) {
        queue_.captureInterval = 5;
        queue_.captureWidth = 640;
        queue_.captureHeight = 480;
    }

    // Splits off the first word as the command and leaves the stream at the arguments. It returns
    // only the replies given at once; later ones are fetched with `take`.
    std::vector<std::string> command(const std::string& line) {
        std::istringstream stream(line);
        std::string word;
        stream >> word;
        EXPECT_TRUE(latency_.handle_command(word, stream));
        return take();
    }

    // The swap empties `replies_`, so each call returns just what arrived since the one before.
    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(replies_);
        return taken;
    }

    // Offers a capture as the next composited frame; returns whether the measurement took it.
    bool show(const Picture& picture) { return latency_.on_present_capture(picture.image(), composited_++); }

    // The pad starts with no buttons down, so what comes back is what the measurement itself
    // pressed.
    std::uint16_t read_pad() {
        std::uint16_t buttons = 0;
        latency_.on_input_poll(buttons);
        return buttons;
    }

    void expect_settings_restored() {
        EXPECT_EQ(queue_.captureInterval.load(), 5);
        EXPECT_EQ(queue_.captureWidth.load(), 640u);
        EXPECT_EQ(queue_.captureHeight.load(), 480u);
    }

    // `parse_buttons` also needs somewhere to put the stick position, which these tests ignore.
    static std::uint16_t buttons(const char* text) {
        float x = 0, y = 0;
        return static_cast<std::uint16_t>(zanth::parse_buttons(text, x, y));
    }

    // The clock counts nanoseconds: a step of 50'000'000 is reported as 50.0 ms.
    std::uint64_t clock_ = 7'000'000'000;
    std::uint64_t frames_ = 100;
    std::uint64_t composited_ = 40;
    std::vector<std::string> replies_;
    Lumara::PresentQueue queue_;
    // Declared last and therefore destroyed first, while the queue and the members its callbacks
    // use still exist.
    Latency latency_;
};

TEST_F(LatencyTest, RefusesStartsItCannotRun) {
    const std::string usage = "err latency usage: latency BUTTONS [HOLD [THRESHOLD]] (after the renderer is up)";
    EXPECT_EQ(command("latency A"), std::vector<std::string>{usage}) << "before the renderer is up";
    latency_.set_queue(&queue_);
    EXPECT_EQ(command("latency"), std::vector<std::string>{usage});
    EXPECT_EQ(command("latency_image A three"), std::vector<std::string>{usage});
    EXPECT_EQ(command("latency A 3 x12"), std::vector<std::string>{usage});
    std::istringstream none;
    EXPECT_FALSE(latency_.handle_command("ftime", none));

    EXPECT_TRUE(command("latency A").empty()) << "the result comes later";
    EXPECT_EQ(queue_.captureInterval.load(), 1);
    EXPECT_EQ(queue_.captureWidth.load(), 320u);
    EXPECT_EQ(queue_.captureHeight.load(), 240u);
    EXPECT_EQ(command("latency_image B"), std::vector<std::string>{"err latency already running"});

    // A capture that cannot be read ends the measurement.
    const std::vector<std::uint8_t> pixels(320 * 4 * 240);
    // A stride of 100 bytes cannot hold a row of 320 pixels, which needs 1280. The call still
    // returns true, because the capture belonged to the measurement it ended.
    EXPECT_TRUE(latency_.on_present_capture(Image{pixels.data(), 320, 240, 100}, 0));
    EXPECT_EQ(take(), std::vector<std::string>{"err latency bad capture 320x240 (row stride 100)"});
    expect_settings_restored();
}

TEST_F(LatencyTest, NoCursorEndsAfter127CapturesWithoutAPress) {
    latency_.set_queue(&queue_);
    command("latency A");
    const Picture black({});
    // One capture short of the limit: 126 leave the measurement learning without a reply, and the
    // 127th ends it.
    for (int k = 0; k < 126; ++k) {
        ASSERT_TRUE(show(black));
        EXPECT_EQ(read_pad(), 0) << "nothing is pressed while learning";
    }
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(show(black)) << "the capture that ends it is the measurement's too";
    EXPECT_EQ(take(), std::vector<std::string>{"err latency no menu cursor (gold highlight) on screen"});
    expect_settings_restored();
    EXPECT_FALSE(show(black)) << "edges and dumps have the captures again";
}

TEST_F(LatencyTest, CursorMustMoveMoreThanThreePercent) {
    latency_.set_queue(&queue_);
    const Picture resting = bar(110);
    struct Case {
        int rows;
        std::string reply;
    };
    // Nine rows move the middle from 115 to 124, or 0.479 to 0.517, a change of 3.75 % of the
    // height. Both cases run on the same fixture, so the second also shows that a new run can
    // start after a finished one.
    const Case cases[] = {
        {9, "ok latency ms=50.0 presents=2 frames=3 mode=cursor from=0.479 to=0.517"},
        {7, "err latency cursor did not move within 50 ms (at 0.479)"}, // 7 rows: 2.9 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        command("latency A");
        // Six captures are enough to learn the resting cursor; the next pad read then carries the
        // press.
        for (int k = 0; k < 6; ++k) show(resting);
        // Sets the queue's counter to the number the next capture will carry. In the first case
        // that is 46, so the resting picture is 46, the moved one 47, and the reply counts two
        // presents.
        queue_.captureCounter = composited_;
        const std::uint64_t press_frames = frames_;
        const std::uint64_t press_clock = clock_;
        EXPECT_EQ(read_pad(), buttons("A"));
        EXPECT_EQ(read_pad(), buttons("A"));
        EXPECT_EQ(read_pad(), buttons("A"));
        EXPECT_EQ(read_pad(), 0) << "a hold of 3 reads";
        const Picture moved = bar(110 + c.rows);
        show(resting); // the press's frames before the game answered
        frames_ = press_frames + 3;
        clock_ = press_clock + 50'000'000;
        std::vector<std::string> got;
        // Clock and frame count stand still in this loop, so it is the run of captures that makes
        // the measurement give up in the second case. The 300 only bounds the loop.
        for (int k = 0; k < 300 && got.empty(); ++k) {
            show(moved);
            got = take();
        }
        EXPECT_EQ(got, std::vector<std::string>{c.reply});
        expect_settings_restored();
        EXPECT_FALSE(show(moved));
    }
}

TEST_F(LatencyTest, HoldZeroPressesOneRead) {
    latency_.set_queue(&queue_);
    // Zero is accepted as a hold but still gives one read with the button down, since otherwise
    // there would be no press to measure.
    command("latency START 0");
    const Picture resting = bar(110);
    for (int k = 0; k < 6; ++k) show(resting);
    EXPECT_EQ(read_pad(), buttons("START"));
    EXPECT_EQ(read_pad(), 0);
}

// HOLD and THRESHOLD are read up to the first other character: "2x" holds two reads, "45.5dB" is the
// threshold.
TEST_F(LatencyTest, NumbersAreReadUpToTheFirstOtherCharacter) {
    latency_.set_queue(&queue_);
    // No reply means the start was accepted. "x12" and "three" are refused elsewhere because they
    // do not begin with a digit.
    EXPECT_TRUE(command("latency_image A 2x 45.5dB").empty());
    const Picture low = grey(100), high = grey(110);
    // Alternating 100 and 110 gives a noise of 10. The last capture, k = 5, is the brighter one,
    // so later distances are taken from 110.
    for (int k = 0; k < 6; ++k) show(k % 2 == 0 ? low : high);
    queue_.captureCounter = composited_;
    EXPECT_EQ(read_pad(), buttons("A"));
    EXPECT_EQ(read_pad(), buttons("A"));
    EXPECT_EQ(read_pad(), 0) << "a hold of 2 reads";
    clock_ += 33'400'000;
    show(grey(150)); // 40 from the resting picture: within the threshold
    EXPECT_TRUE(take().empty());
    // 160 - 110 = 50 exceeds 45.5. Three times the noise would be only 30, so here the given
    // threshold is the limit. `frames_` was not advanced, hence frames=0.
    show(grey(160));
    EXPECT_EQ(take(), std::vector<std::string>{
                          "ok latency ms=33.4 presents=2 frames=0 dist=50.0 noise=10.0 threshold=45.5"});
    expect_settings_restored();
}

TEST_F(LatencyTest, ImageModeLimitIsThreeTimesTheNoiseAboveTheThreshold) {
    latency_.set_queue(&queue_);
    // No threshold is given, so the noise decides: 3 * 10 = 30 is the limit, and the reply prints
    // it as the threshold.
    command("latency_image A 2");
    const Picture low = grey(100), high = grey(110);
    for (int k = 0; k < 6; ++k) show(k % 2 == 0 ? low : high);
    queue_.captureCounter = composited_;
    // The first read with the button down starts the timing, so the rest of the hold need not be
    // read.
    read_pad();
    clock_ += 33'400'000;
    show(grey(125)); // 15 from the resting picture: within three times its noise of 10
    EXPECT_TRUE(take().empty());
    frames_ += 2;
    // 150 - 110 = 40 is beyond the limit of 30 and counts as the answer.
    show(grey(150));
    EXPECT_EQ(take(), std::vector<std::string>{
                          "ok latency ms=33.4 presents=2 frames=2 dist=40.0 noise=10.0 threshold=30.0"});
    expect_settings_restored();
}

} // namespace latency_test
