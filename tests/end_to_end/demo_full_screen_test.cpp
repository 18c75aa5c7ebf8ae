// Full screen over the running demo, switched as a player switches it: Alt+Return on the game's
// window (xdotool, on an X server of the test's own with a window manager, which carries out the
// switch) and the graphics page's Window row, in every order. After each step the window covers the
// screen exactly when the state report says full screen, and graphics.cfg holds what the menu last
// chose: Alt+Return writes no file.
#include "demo_wide_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace demo_full_screen_test {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// The game's window size, which --window gives it.
constexpr Size windowed{1280, 720};

const std::filesystem::path window_manager = "/usr/bin/openbox";
const std::filesystem::path xprop = "/usr/bin/xprop";

class DemoFullScreen : public demo_test::DemoWideWindow {
protected:
    // Without a window manager SDL only tells itself the window is full screen: the X server's window
    // keeps its size. The manager's files go to the test's folder.
    void SetUp() override {
        for (const std::filesystem::path& tool : {window_manager, xprop}) {
            if (!std::filesystem::exists(tool))
                GTEST_SKIP() << tool << " is not installed (tools/setup.sh installs it)";
        }
        DemoWideWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const std::string home = (temp_.path() / "manager").string();
        manager_.emplace(window_manager, std::vector<std::string>{"--sm-disable"},
                         std::map<std::string, std::string>{{"DISPLAY", display_.name()},
                                                            {"HOME", home},
                                                            {"XDG_CONFIG_HOME", home},
                                                            {"XDG_CACHE_HOME", home},
                                                            {"XDG_DATA_HOME", home}});
        // The manager names itself on the root window once it manages the screen.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (manager_->running() && std::chrono::steady_clock::now() < limit) {
            const zanth_test::ProgramRun said =
                zanth_test::run_program_at(xprop, {"-root", "_NET_SUPPORTING_WM_CHECK"}, on_display());
            if (said.out.find("window id") != std::string::npos) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << "the window manager did not start: " << manager_->errors();
    }

    void TearDown() override {
        if (manager_) {
            manager_->ask_to_quit();
            manager_->wait();
        }
    }

    std::string ui(const std::string& line) {
        console_->send("ui " + line);
        return console_->reply("ok ui");
    }

    // The value after `key` in the state report, up to the next blank.
    std::string reported(const std::string& key) {
        const std::string report = ui("state");
        const std::size_t at = report.find(" " + key);
        if (at == std::string::npos) return {};
        const std::size_t start = at + 1 + key.size();
        return report.substr(start, report.find(' ', start) - start);
    }

    // The value of graphics.cfg's "fullscreen" line; empty without one.
    std::string saved() const {
        std::ifstream in(settings_ / "graphics.cfg");
        std::string line;
        while (std::getline(in, line)) {
            if (line.starts_with("fullscreen=")) return line.substr(11);
        }
        return {};
    }

    // What xdotool's "--shell" output gives as WIDTH and HEIGHT.
    static Size size_of(const std::string& shell) {
        Size size;
        std::istringstream lines(shell);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.starts_with("WIDTH=")) size.width = std::stoi(line.substr(6));
            if (line.starts_with("HEIGHT=")) size.height = std::stoi(line.substr(7));
        }
        return size;
    }

    Size window_size(const std::string& window) {
        return size_of(xdotool({"getwindowgeometry", "--shell", window}).out);
    }

    Size screen_size() {
        std::istringstream words(xdotool({"getdisplaygeometry"}).out);
        Size size;
        words >> size.width >> size.height;
        return size;
    }

    void alt_return(const std::string& window) {
        const zanth_test::ProgramRun run = xdotool({"windowfocus", "--sync", window, "key", "alt+Return"});
        EXPECT_EQ(run.status, 0) << run.err;
    }

    // Opens the menu on its graphics page with the focus on the Window row.
    void open_window_row() {
        EXPECT_EQ(ui("esc"), "ok ui esc");
        ASSERT_TRUE(demo_test::within(*console_, 600, [&] { return reported("open=") == "1"; }));
        EXPECT_EQ(ui("tab 2"), "ok ui tab");
        ASSERT_TRUE(demo_test::within(*console_, 600, [&] { return reported("focus=") == "tab_graphics"; }));
        for (int presses = 0; presses < 16 && reported("focus=") != "window_mode"; ++presses) {
            const std::string before = reported("focus=");
            ui("key down");
            demo_test::within(
                *console_, 600, [&] { return reported("focus=") != before; }, 1);
        }
        ASSERT_EQ(reported("focus="), "window_mode");
    }

    // The state report, the window and graphics.cfg once the step took effect.
    void expect(const std::string& window, bool fullscreen, const std::string& saved_value) {
        const std::string option = fullscreen ? "1" : "0";
        EXPECT_TRUE(demo_test::within(
            *console_, 600, [&] { return reported("fullscreen=") == option; }, 5))
            << "the state report says fullscreen=" << reported("fullscreen=");
        const Size wanted = fullscreen ? screen_ : windowed;
        Size seen;
        EXPECT_TRUE(demo_test::within(
            *console_, 300, [&] { return (seen = window_size(window)) == wanted; }, 5))
            << "the window is " << seen.width << "x" << seen.height << ", not " << wanted.width << "x"
            << wanted.height;
        EXPECT_EQ(saved(), saved_value);
    }

    Size screen_;
    std::optional<zanth_test::ProgramProcess> manager_;
};

TEST_F(DemoFullScreen, AltReturnAndTheWindowRowAgreeInEveryOrder) {
    const std::string window = start({"--windowed"});
    ASSERT_FALSE(HasFatalFailure());
    screen_ = screen_size();
    ASSERT_NE(screen_, windowed) << "full screen cannot be told from the window";
    expect(window, false, "0");

    // Alt+Return, or the Window row's choice by Left or Right; then whether the option and the window
    // are full screen, and graphics.cfg's value. The menu opens before its first choice and stays open.
    const struct {
        const char* step;
        bool fullscreen;
        const char* saved;
    } steps[] = {
        {"Alt+Return", true, "0"},  {"Windowed", false, "0"},   {"Full screen", true, "1"},
        {"Alt+Return", false, "1"}, {"Full screen", true, "1"}, {"Windowed", false, "0"},
        {"Alt+Return", true, "0"},  {"Alt+Return", false, "0"},
    };
    bool menu_open = false;
    std::string done;
    for (const auto& step : steps) {
        done += std::string(done.empty() ? "" : ", ") + step.step;
        SCOPED_TRACE(done);
        const std::string name = step.step;
        if (name == "Alt+Return") {
            alt_return(window);
        } else {
            if (!menu_open) open_window_row();
            ASSERT_FALSE(HasFatalFailure());
            menu_open = true;
            ui(name == "Windowed" ? "key left" : "key right");
        }
        expect(window, step.fullscreen, step.saved);
    }
    quit();
}

} // namespace demo_full_screen_test
