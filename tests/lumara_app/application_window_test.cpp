// The renderer's window: its rules (refresh rates, the centred rectangle) and, under an X display, an
// own window, attaching to the host's SDL window, the event filter chain, moves and fullscreen.
#include "lumara/app/application_window.h"

#include "platform/x11_window.h"
#include "tests/support/window_size.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace application_window_test {

using Lumara::ApplicationWindow;

TEST(ApplicationWindowRules, RefreshRatesCountFramesAndRoundUpFromNine) {
    struct Case {
        std::uint32_t hz;
        bool interlaced;
        std::uint32_t expected;
    };
    for (const Case& c : {Case{59, false, 60}, Case{30, true, 60}, Case{75, false, 75}, Case{119, false, 120},
                          Case{60, false, 60}, Case{0, false, 0}}) {
        EXPECT_EQ(Lumara::displayRefreshRate(c.hz, c.interlaced), c.expected) << c.hz << (c.interlaced ? "i" : "");
    }
}

TEST(ApplicationWindowRules, TheOwnWindowIsCentredOnTheScreen) {
    const Lumara::WindowRect rect = Lumara::centredWindowRect(1920, 1080);
    EXPECT_EQ(rect.left, 320);
    EXPECT_EQ(rect.top, 180);
    EXPECT_EQ(rect.right, 1600);
    EXPECT_EQ(rect.bottom, 900);
    // Odd halves truncate toward zero; a screen smaller than the window puts it partly off screen.
    EXPECT_EQ(Lumara::centredWindowRect(1281, 721).left, 0);
    EXPECT_EQ(Lumara::centredWindowRect(1000, 700).left, -140);
}

// Consumes user events of code 1 and counts what it is offered.
class Listener : public ApplicationWindow::Listener {
public:
    explicit Listener(bool wantsInput) : wantsInput_(wantsInput) {}
    bool usesWindowMessageFilter() override { return wantsInput_; }
    bool sdlEventFilter(SDL_Event* event) override {
        ++offered;
        return event->type == SDL_USEREVENT && event->user.code == 1;
    }
    int offered = 0;

private:
    bool wantsInput_;
};

class ApplicationWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (SDL_Init(SDL_INIT_VIDEO) != 0 || std::string(SDL_GetCurrentVideoDriver()) != "x11") {
            GTEST_SKIP() << "needs an X display (tools/test.sh runs the tests under Xvfb): " << SDL_GetError();
        }
    }
    void TearDown() override { SDL_Quit(); }
};

int previousFilterCalls = 0;
int previousFilter(void*, SDL_Event*) {
    ++previousFilterCalls;
    return 1;
}

SDL_Event userEvent(int code) {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = code;
    return event;
}

TEST_F(ApplicationWindowTest, AnOwnWindowIsMadeAndItsFirstMoveQueryReportsAMove) {
    Listener listener(true);
    {
        ApplicationWindow window;
        ASSERT_TRUE(window.create("Lumara", &listener));
        ASSERT_NE(window.sdlWindow(), nullptr);
        EXPECT_EQ(std::string(SDL_GetWindowTitle(window.sdlWindow())), "Lumara");
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window.sdlWindow(), &width, &height);
        EXPECT_EQ(width, 1280);
        EXPECT_EQ(height, 720);
        EXPECT_EQ(window.window().window, zanth::platform::x11WindowOf(window.sdlWindow()));
        EXPECT_NE(window.window().window, 0u);

        EXPECT_TRUE(window.detectWindowMoved());
        EXPECT_FALSE(window.detectWindowMoved());
        int x = 0;
        int y = 0;
        SDL_GetWindowPosition(window.sdlWindow(), &x, &y);
        SDL_SetWindowPosition(window.sdlWindow(), x + 10, y + 10);
        // The X server tells of the move in its own time, slower on a busy machine; the limit only keeps
        // a move that never shows from hanging the suite.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        bool moved = false;
        while (!moved && std::chrono::steady_clock::now() < limit) {
            SDL_PumpEvents();
            moved = window.detectWindowMoved();
            if (!moved) SDL_Delay(20);
        }
        EXPECT_TRUE(moved) << "the window never reported its move";

        // Xvfb may report no rate; whatever it reports passes through the rule.
        testing::internal::CaptureStderr();
        window.detectRefreshRate();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_NE(window.getRefreshRate() % 10, 9u);
    }
}

TEST_F(ApplicationWindowTest, AttachingToTheHostsSdlWindowTakesTheEventPathOnlyForInput) {
    SDL_Window* host = SDL_CreateWindow("host", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(SDL_GetWindowID(host), 1u);
    const std::uint64_t id = zanth::platform::x11WindowOf(host);
    Listener noInput(false);
    ApplicationWindow quiet;
    quiet.setup({id}, &noInput, 0);
    EXPECT_EQ(quiet.sdlWindow(), host) << "full screen and the display's rate need the window in every mode";
    quiet.installEventFilter();
    SDL_EventFilter filter = nullptr;
    void* userdata = nullptr;
    EXPECT_FALSE(SDL_GetEventFilter(&filter, &userdata)) << "no filter without input";
    testing::internal::CaptureStderr();
    quiet.detectRefreshRate();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    Listener listener(true);
    ApplicationWindow attached;
    attached.setup({id}, &listener, 0);
    EXPECT_EQ(attached.sdlWindow(), host);
    EXPECT_EQ(attached.window().window, id);
    SDL_DestroyWindow(host);
}

TEST_F(ApplicationWindowTest, TheFilterDropsWhatTheListenerConsumesAndChainsTheRest) {
    SDL_SetEventFilter(previousFilter, nullptr);
    Listener listener(true);
    {
        ApplicationWindow window;
        ASSERT_TRUE(window.create("Lumara", &listener));
        window.installEventFilter();
        window.installEventFilter(); // once only
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        previousFilterCalls = 0;
        listener.offered = 0;
        SDL_Event consumed = userEvent(1);
        EXPECT_EQ(SDL_PushEvent(&consumed), 0) << "filtered out";
        EXPECT_EQ(previousFilterCalls, 0);
        SDL_Event passed = userEvent(2);
        EXPECT_EQ(SDL_PushEvent(&passed), 1);
        EXPECT_EQ(previousFilterCalls, 1);
        EXPECT_EQ(listener.offered, 2);
        SDL_Event read{};
        ASSERT_EQ(SDL_PeepEvents(&read, 1, SDL_GETEVENT, SDL_USEREVENT, SDL_USEREVENT), 1);
        EXPECT_EQ(read.user.code, 2);
    }
    // The window gone, the filter it replaced is back.
    SDL_EventFilter filter = nullptr;
    void* userdata = nullptr;
    ASSERT_TRUE(SDL_GetEventFilter(&filter, &userdata));
    EXPECT_EQ(filter, &previousFilter);
    SDL_SetEventFilter(nullptr, nullptr);
}


// The host's window, attached without input (not the developer's mode), covers the screen in full
// screen and comes back to its size.
TEST_F(ApplicationWindowTest, FullscreenCoversTheScreenInEveryMode) {
    SDL_Window* host = SDL_CreateWindow("host", 40, 30, 640, 480, 0);
    ASSERT_NE(host, nullptr);
    // Mapping raises the window; with other programs' windows on the display that restacks it, and
    // the server's report of it (the window's real 640x480, the first SDL hears of) would otherwise be
    // read after full screen and take back the screen's size that SDL gives the window without a
    // window manager. A program's event loop has read it long before any switch.
    zanth::test::settle_window(host);
    SDL_Rect screen{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
    Listener noInput(false);
    {
        ApplicationWindow window;
        window.setup({zanth::platform::x11WindowOf(host)}, &noInput, 0);
        window.setFullScreen(true);
        EXPECT_TRUE(window.isFullScreen());
        EXPECT_TRUE(zanth::test::window_reaches_size(host, screen.w, screen.h));
        window.setFullScreen(false);
        EXPECT_FALSE(window.isFullScreen());
        EXPECT_TRUE(zanth::test::window_reaches_size(host, 640, 480));
    }
    SDL_DestroyWindow(host);
}

TEST_F(ApplicationWindowTest, FullscreenIsEnteredOnceAndLeftToTheWindowItWas) {
    Listener listener(true);
    ApplicationWindow window;
    ASSERT_TRUE(window.create("Lumara", &listener));
    window.setFullScreen(true);
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_EQ(SDL_GetWindowFlags(window.sdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    window.setFullScreen(true);
    EXPECT_TRUE(window.isFullScreen());
    window.setFullScreen(false);
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_EQ(SDL_GetWindowFlags(window.sdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

} // namespace application_window_test
