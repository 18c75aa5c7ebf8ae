// The graphics page over the running demo, driven through the console's "ui" word as a player drives
// it with the keys: anti-aliasing, resolution scale, aspect, window mode and frame rate each go through
// all their values and back, again and again, with the validation layer on. The game's background and
// its green marker stay on screen after every change, and the GPU memory the renderer holds comes back
// to what it was.
#include "demo_pixels.h"
#include "demo_wide_window.h"
#include "printed_numbers.h"
#include "window_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace demo_graphics_cycles_test {

using demo_test::Colour;
using demo_test::DemoWideWindow;
using demo_test::number_after;

constexpr Colour background{72, 87, 138}; // the picture's fill
constexpr Colour marker{101, 244, 166};   // the green marker near the top right

// Ten rounds in the plain build; the sanitizer builds run the game and the software renderer several
// times slower: two rounds there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int later_rounds = 1;
#else
constexpr int later_rounds = 9;
#endif

struct Row {
    const char* id;                  // the select on the graphics page
    const char* summary_key;         // its option in the state report's "gfx:" summary
    std::vector<std::string> values; // the summary's values, in the select's order
};

const std::vector<Row> rows = {
    {"aspect", "aspect=", {"original", "16:9", "21:9", "expand"}},
    {"msaa", "msaa=", {"0", "2", "4", "8"}},
    {"window_mode", "fullscreen=", {"0", "1"}},
    {"res_scale", "res_scale=", {"0", "1", "2", "3", "4"}},
    {"refresh", "refresh=", {"0", "60"}},
};

class DemoGraphicsCycles : public DemoWideWindow {
protected:
    // The console's answer to "ui `line`".
    std::string ui(const std::string& line) {
        console_->send("ui " + line);
        return console_->reply("ok ui");
    }

    std::string state() {
        console_->send("ui state");
        return console_->reply("ok ui");
    }

    // The option's value in the state report's summary.
    std::string value_of(const Row& row) {
        const std::string report = state();
        const std::size_t at = report.find(std::string(" ") + row.summary_key);
        if (at == std::string::npos) return {};
        const std::size_t start = at + 1 + std::string(row.summary_key).size();
        return report.substr(start, report.find(' ', start) - start);
    }

    // The console's "gpumem" figures: what the device's allocator holds, and what of it the
    // renderer's shared targets take, both without the extra frames' targets. Those are as many as the
    // most frames one game frame was shown over since the targets were made: more once a busy machine
    // kept the game behind, which would otherwise read as memory that did not come back.
    struct Memory {
        std::uint64_t bytes = 0;
        std::uint64_t target_bytes = 0;
    };
    Memory gpu_memory() {
        console_->send("gpumem");
        const std::string reply = console_->reply("ok gpumem");
        std::printf("%s\n", reply.c_str());
        const std::uint64_t extra = number_after(reply, " extra_frame_bytes=");
        EXPECT_NE(reply.find(" extra_frame_bytes="), std::string::npos) << reply;
        return {number_after(reply, " bytes=") - extra, number_after(reply, " target_bytes=") - extra};
    }

    // The element the menu's focus is on, as the menu's last drawn frame published it.
    std::string focused() {
        const std::string report = state();
        const std::size_t at = report.find(" focus=");
        if (at == std::string::npos) return {};
        return report.substr(at + 7, report.find(' ', at + 7) - at - 7);
    }

    // Moves the menu's focus with the key to the row's select, one row at a time: each press waits
    // for the menu to show the focus moved.
    bool focus(const Row& row, const std::string& key) {
        for (int presses = 0; presses < 16; ++presses) {
            const std::string before = focused();
            if (before == row.id) return true;
            ui("key " + key);
            if (!demo_test::within(*console_, 600, [&] { return focused() != before; }, 1)) return false;
        }
        return focused() == row.id;
    }

    // The row's values from the one it shows to the last, to the first and back to where it started,
    // with the picture checked at every value; false when a step was not taken.
    bool cycle(const std::string& window, const Row& row) {
        const std::string initial = value_of(row);
        std::size_t at = 0;
        while (at < row.values.size() && row.values[at] != initial) ++at;
        EXPECT_LT(at, row.values.size()) << initial;
        if (at == row.values.size()) return false;
        const std::size_t start_at = at;
        std::vector<std::size_t> path;
        for (std::size_t i = at + 1; i < row.values.size(); ++i) path.push_back(i);
        for (std::size_t i = row.values.size() - 1; i-- > 0;) path.push_back(i);
        for (std::size_t i = 1; i <= start_at; ++i) path.push_back(i);
        for (std::size_t next : path) {
            if (!step(row, next > at ? "right" : "left", row.values[next])) return false;
            at = next;
            expect_picture(window, row, std::string(row.id) + "=" + row.values[at]);
        }
        return true;
    }

    // Every row once, from the first to the last, and the focus back on the first.
    bool cycle_rows(const std::string& window) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.id);
            EXPECT_TRUE(focus(row, "down")) << state();
            if (!cycle(window, row)) return false;
        }
        return focus(rows.front(), "up");
    }

    // The figures once the game has drawn a while with the settings.
    Memory settled_gpu_memory() {
        console_->send("wait 30");
        console_->reply("ok wait");
        return gpu_memory();
    }

    // One step of the select to the left or right; true once the option took the next value and the
    // game drew frames with it.
    bool step(const Row& row, const std::string& key, const std::string& next) {
        EXPECT_EQ(ui("key " + key), "ok ui key " + key);
        const bool taken = demo_test::within(*console_, 600, [&] { return value_of(row) == next; }, 1);
        EXPECT_TRUE(taken) << row.id << " never became " << next << ": " << state();
        console_->send("wait 1");
        console_->reply("ok wait");
        return taken;
    }

    // Opens the menu on its graphics page, the focus on the page's tab. The focus the state reports is
    // the one the menu's last drawn frame published, which may be from before the menu was closed.
    void open_graphics_page() {
        EXPECT_EQ(ui("esc"), "ok ui esc");
        ASSERT_TRUE(demo_test::within(*console_, 600, [&] { return state().starts_with("ok ui open=1 "); }));
        EXPECT_EQ(ui("tab 2"), "ok ui tab");
        ASSERT_TRUE(demo_test::within(*console_, 600, [&] {
            const std::string report = state();
            return report.find(" tab=2 focus=tab_graphics ") != std::string::npos;
        })) << state();
    }

    // The shares of the background's and the marker's colours in the window's pixels.
    struct Shares {
        double background = -1.0;
        double marker = -1.0;
        bool good() const { return background > 0.05 && marker > 0.0005; }
    };
    Shares shares(const std::string& window) {
        if (!pixels_) pixels_ = std::make_unique<demo_test::WindowPixels>(display_.name());
        const std::vector<std::uint8_t> rgb = pixels_->rgb(window);
        EXPECT_FALSE(rgb.empty()) << "the window's pixels cannot be read";
        return {demo_test::share_near(rgb, background, 5), demo_test::share_near(rgb, marker, 5)};
    }

    // The game's picture after a change of the row: the background and the marker on screen. The menu
    // covers the marker where the image is letterboxed below its top edge (21:9 in a 16:9 window), and
    // the frame of the change may not be on screen yet: then the picture is looked at with the menu
    // closed as the game draws on, and the menu opened again on the row.
    void expect_picture(const std::string& window, const Row& row, const std::string& what) {
        Shares seen = shares(window);
        if (seen.good()) return;
        EXPECT_EQ(ui("esc"), "ok ui esc");
        EXPECT_TRUE(demo_test::within(*console_, 600, [&] { return state().starts_with("ok ui open=0 "); }));
        demo_test::within(*console_, 120, [&] { return (seen = shares(window)).good(); }, 2);
        EXPECT_GT(seen.background, 0.05) << what;
        EXPECT_GT(seen.marker, 0.0005) << what;
        open_graphics_page();
        EXPECT_TRUE(focus(row, "down")) << state();
    }

    std::unique_ptr<demo_test::WindowPixels> pixels_;
};

TEST_F(DemoGraphicsCycles, EveryChoiceCyclesInPlayAndTheGPUMemoryComesBack) {
    const std::string window = start({"--msaa", "4", "--refresh", "60", "--aspect", "original", "--res-scale", "0"});
    // Anti-aliasing with interpolated frames: the game's frames are interpolated.
    EXPECT_TRUE(demo_test::within(*console_, 600, [&] {
        console_->send("hfr");
        return number_after(console_->reply("ok hfr"), " interpolating=") > 0;
    })) << "no workload was interpolated";

    open_graphics_page();
    ASSERT_FALSE(HasFatalFailure());
    // The first round lets the caches that follow the window's size and the menu's scale (the largest
    // swap chain, the menu's glyphs) reach their size.
    ASSERT_TRUE(cycle_rows(window));
    const Memory first = settled_gpu_memory();
    ASSERT_GT(first.target_bytes, 0u);
    for (int round = 0; round < later_rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(cycle_rows(window));
    }
    const Memory last = settled_gpu_memory();
    std::printf("GPU memory held: %llu bytes after the first round, %llu after %d more\n",
                static_cast<unsigned long long>(first.bytes), static_cast<unsigned long long>(last.bytes),
                later_rounds);
    // All that the device's allocator holds, and of it the targets, which the changes make and destroy.
    EXPECT_LE(last.bytes, first.bytes + first.bytes / 10)
        << "GPU memory before " << first.bytes << ", after " << last.bytes;
    EXPECT_GE(last.bytes, first.bytes - first.bytes / 10)
        << "GPU memory before " << first.bytes << ", after " << last.bytes;
    EXPECT_LE(last.target_bytes, first.target_bytes + first.target_bytes / 10)
        << "target memory before " << first.target_bytes << ", after " << last.target_bytes;
    EXPECT_GE(last.target_bytes, first.target_bytes - first.target_bytes / 10)
        << "target memory before " << first.target_bytes << ", after " << last.target_bytes;
    quit();
}

} // namespace demo_graphics_cycles_test
