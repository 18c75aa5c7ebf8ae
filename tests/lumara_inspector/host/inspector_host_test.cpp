// Opening and closing the inspector with F1, its settings file, and the window-input filter that
// feeds it, with an inspector that has no render back end.
#include "lumara/inspector/inspector.h"
#include "lumara/inspector/inspector_event_filter.h"
#include "lumara/inspector/imgui_compat.h"
#include "lumara/inspector/inspector_toggle.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace inspector_host_test {

constexpr std::uint32_t noRenderBackend = 4;

Lumara::Inspector* openInspector(Lumara::PresentQueue& queue) {
    auto lock = queue.lockInspector();
    return dynamic_cast<Lumara::Inspector*>(queue.inspector());
}

SDL_Event keyDown(SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    return event;
}

class InspectorHostTest : public testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("inspector-host-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        paths.setFolder(folder);
        opening.developerMode = true;
        opening.presentQueue = &queue;
        opening.graphicsAPI = noRenderBackend;
        opening.userPaths = &paths;
        opening.inspectorOpened = &opened;
    }
    void TearDown() override {
        queue.setInspector(nullptr);
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    Lumara::UserPaths paths;
    Lumara::PresentQueue queue;
    bool opened = false;
    Lumara::InspectorOpening opening;
};

TEST_F(InspectorHostTest, F1WithoutDeveloperModeOnlySaysSo) {
    opening.developerMode = false;
    testing::internal::CaptureStdout();
    Lumara::toggleInspector(opening);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Inspector is not available: developer mode is not enabled in the configuration.\n");
    EXPECT_EQ(openInspector(queue), nullptr);
    EXPECT_FALSE(opened);
}

TEST_F(InspectorHostTest, F1OpensAndClosesOnEveryPressAndSetsTheOpenedFlag) {
    // A held key repeats: every key-down toggles, each opening makes fresh contexts.
    for (int press = 1; press <= 6; ++press) {
        opened = false;
        Lumara::toggleInspector(opening);
        Lumara::Inspector* inspector = openInspector(queue);
        if (press % 2 == 1) {
            ASSERT_NE(inspector, nullptr) << "press " << press;
            EXPECT_TRUE(opened);
            EXPECT_FALSE(inspector->hasRenderBackend());
            EXPECT_EQ(ImGui::GetCurrentContext() != nullptr, true);
        } else {
            EXPECT_EQ(inspector, nullptr) << "press " << press;
            EXPECT_FALSE(opened);
            EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
        }
    }
}

TEST_F(InspectorHostTest, TheSettingsFileIsWrittenToTheUserFolderWhenTheInspectorCloses) {
    Lumara::toggleInspector(opening);
    Lumara::Inspector* inspector = openInspector(queue);
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(std::string(ImGui::GetIO().IniFilename), (folder / "lumara-imgui.ini").string());
    {
        auto lock = queue.lockInspector();
        inspector->newFrame();
        ImGui::Begin("Game editor");
        ImGui::End();
        inspector->endFrame();
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "lumara-imgui.ini"));
    Lumara::toggleInspector(opening);
    EXPECT_TRUE(std::filesystem::exists(folder / "lumara-imgui.ini"));
}

TEST_F(InspectorHostTest, WithoutAUserFolderImGuiKeepsItsDefaultSettingsName) {
    Lumara::UserPaths none;
    opening.userPaths = &none;
    Lumara::toggleInspector(opening);
    ASSERT_NE(openInspector(queue), nullptr);
    EXPECT_STREQ(ImGui::GetIO().IniFilename, "imgui.ini");
    // Closed without a frame, so nothing is written into the working folder.
    Lumara::toggleInspector(opening);
}

TEST_F(InspectorHostTest, TheFilterTakesF1ToF4AndPassesOtherKeys) {
    std::vector<std::uint32_t> shortcuts;
    Lumara::InspectorEventFilter filter;
    filter.developerMode = true;
    filter.presentQueue = &queue;
    filter.rendererReady = true;
    filter.developerShortcut = [&](std::uint32_t index) { shortcuts.push_back(index); };

    struct Case {
        const char* what;
        bool developerMode;
        bool rendererReady;
        bool fileDialogOpen;
        SDL_Scancode key;
        bool taken;
    };
    const Case cases[] = {
        {"F1", true, true, false, SDL_SCANCODE_F1, true},
        {"F4", true, true, false, SDL_SCANCODE_F4, true},
        {"F5", true, true, false, SDL_SCANCODE_F5, false},
        {"A", true, true, false, SDL_SCANCODE_A, false},
        {"F2 with a dialog open", true, true, true, SDL_SCANCODE_F2, true},
        {"F3 without developer mode", false, true, false, SDL_SCANCODE_F3, false},
        {"F3 before the renderer state", true, false, false, SDL_SCANCODE_F3, false},
    };
    std::vector<std::uint32_t> expected;
    for (const Case& c : cases) {
        filter.developerMode = c.developerMode;
        filter.rendererReady = c.rendererReady;
        filter.fileDialogOpen = c.fileDialogOpen;
        EXPECT_EQ(Lumara::filterWindowEvent(filter, keyDown(c.key)), c.taken) << c.what;
        if (c.taken) expected.push_back(static_cast<std::uint32_t>(c.key - SDL_SCANCODE_F1));
    }
    EXPECT_EQ(shortcuts, expected);

    SDL_Event keyUp = keyDown(SDL_SCANCODE_F1);
    keyUp.type = SDL_KEYUP;
    filter.developerMode = true;
    filter.rendererReady = true;
    filter.fileDialogOpen = false;
    EXPECT_FALSE(Lumara::filterWindowEvent(filter, keyUp));
}

class InspectorWindowTest : public InspectorHostTest {
protected:
    void SetUp() override {
        InspectorHostTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("inspector", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        opening.sdlWindow = window;
        filter.developerMode = true;
        filter.presentQueue = &queue;
        filter.rendererReady = true;
        filter.developerShortcut = [this](std::uint32_t index) {
            if (index == 0) Lumara::toggleInspector(opening);
        };
    }
    void TearDown() override {
        InspectorHostTest::TearDown();
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void frame(const std::function<void()>& body = {}) {
        auto lock = queue.lockInspector();
        Lumara::Inspector* inspector = dynamic_cast<Lumara::Inspector*>(queue.inspector());
        ASSERT_NE(inspector, nullptr);
        inspector->newFrame();
        if (body) body();
        inspector->endFrame();
    }

    SDL_Window* window = nullptr;
    Lumara::InspectorEventFilter filter;
};

TEST_F(InspectorWindowTest, F1ThroughTheFilterOpensAnInspectorWithInputThatCloses) {
    EXPECT_TRUE(Lumara::filterWindowEvent(filter, keyDown(SDL_SCANCODE_F1)));
    Lumara::Inspector* inspector = openInspector(queue);
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(inspector->hasInputBackend());
    EXPECT_FALSE(inspector->hasRenderBackend());
    frame();
    // Nothing wants the keyboard: F1 reaches ImGui, is not consumed by it, and closes the inspector.
    EXPECT_TRUE(Lumara::filterWindowEvent(filter, keyDown(SDL_SCANCODE_F1)));
    EXPECT_EQ(openInspector(queue), nullptr);
}

TEST_F(InspectorWindowTest, TextInputReachesImGuiAndTheGame) {
    Lumara::toggleInspector(opening);
    frame();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "z");
    EXPECT_FALSE(Lumara::filterWindowEvent(filter, text));
    auto lock = queue.lockInspector();
    const ImGuiIO& io = ImGui::GetIO();
    ASSERT_EQ(io.InputQueueCharacters.Size, 1);
    EXPECT_EQ(io.InputQueueCharacters[0], 'z');
}

TEST_F(InspectorWindowTest, KeysGoToImGuiInsteadOfTheShortcutsWhileItWantsTheKeyboard) {
    Lumara::toggleInspector(opening);
    std::vector<std::uint32_t> shortcuts;
    filter.developerShortcut = [&](std::uint32_t index) { shortcuts.push_back(index); };
    frame([] {
        ImGui::Begin("Game editor");
        static char text[16] = "";
        ImGui::SetKeyboardFocusHere();
        ImGui::InputText("Name", text, sizeof(text));
        ImGui::End();
    });
    frame([] {
        ImGui::Begin("Game editor");
        static char text[16] = "";
        ImGui::InputText("Name", text, sizeof(text));
        ImGui::End();
    });
    frame([] {
        ImGui::Begin("Game editor");
        static char text[16] = "";
        ImGui::InputText("Name", text, sizeof(text));
        ImGui::End();
    });
    EXPECT_TRUE(Lumara::filterWindowEvent(filter, keyDown(SDL_SCANCODE_F2)));
    EXPECT_TRUE(shortcuts.empty());
    EXPECT_NE(openInspector(queue), nullptr);
}

// A key tapped while no frame begins (down and up between two frames, as when frames are slow) is
// pressed in the next frame and up in the one after; a key held across a frame is let go at once.
TEST_F(InspectorWindowTest, AKeyTappedBetweenFramesIsPressedInTheNextFrame) {
    Lumara::toggleInspector(opening);
    frame();
    SDL_Event keyUp = keyDown(SDL_SCANCODE_F4);
    keyUp.type = SDL_KEYUP;
    const auto f4 = [this](bool& pressed, bool& down) {
        frame([&] {
            pressed = Lumara::imgui::functionKeyPressed(4);
            down = ImGui::IsKeyDown(SDL_SCANCODE_F4);
        });
    };
    bool pressed = false;
    bool down = false;

    Lumara::filterWindowEvent(filter, keyDown(SDL_SCANCODE_F4));
    Lumara::filterWindowEvent(filter, keyUp);
    f4(pressed, down);
    EXPECT_TRUE(pressed);
    f4(pressed, down);
    EXPECT_FALSE(pressed);
    EXPECT_FALSE(down);

    Lumara::filterWindowEvent(filter, keyDown(SDL_SCANCODE_F4));
    f4(pressed, down);
    EXPECT_TRUE(pressed);
    Lumara::filterWindowEvent(filter, keyUp);
    f4(pressed, down);
    EXPECT_FALSE(down);
}

SDL_Event buttonEvent(std::uint32_t type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event motion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// A click made while no frame begins (down and up, then the pointer gone elsewhere, all between two
// frames) lands where it was made: the next frame has the pointer there with the button still up, so
// that ImGui knows what lies under it; the one after presses the button there, the one after that lets
// it go there, and then the pointer is back where the back end finds it.
TEST_F(InspectorWindowTest, AClickBetweenFramesLandsWhereItWasMade) {
    Lumara::toggleInspector(opening);
    frame();
    Lumara::filterWindowEvent(filter, buttonEvent(SDL_MOUSEBUTTONDOWN, 40, 30));
    Lumara::filterWindowEvent(filter, buttonEvent(SDL_MOUSEBUTTONUP, 40, 30));

    ImVec2 at;
    const struct {
        const char* what;
        bool down;
        bool (*seen)();
    } steps[] = {{"arrival", false, [] { return !ImGui::IsMouseClicked(ImGuiMouseButton_Left); }},
                 {"press", true, [] { return ImGui::IsMouseClicked(ImGuiMouseButton_Left); }},
                 {"release", false, [] { return ImGui::IsMouseReleased(ImGuiMouseButton_Left); }}};
    for (const auto& step : steps) {
        bool seen = false;
        bool down = false;
        frame([&] {
            at = ImGui::GetIO().MousePos;
            down = ImGui::IsMouseDown(ImGuiMouseButton_Left);
            seen = step.seen();
        });
        EXPECT_EQ(at.x, 40.0f) << step.what;
        EXPECT_EQ(at.y, 30.0f) << step.what;
        EXPECT_EQ(down, step.down) << step.what;
        EXPECT_TRUE(seen) << step.what;
    }
    frame([&] { at = ImGui::GetIO().MousePos; });
    EXPECT_FALSE(at.x == 40.0f && at.y == 30.0f);
}

// Tabs as the game editor has them. The pointer rests on the selected tab; then it moves to another
// tab and clicks it, all between two frames (frames are slow while the game runs). The clicked tab's
// body is shown. ImGui lets a tab take a press only when the item it found under the pointer in the
// frame before was that tab, so the pointer has to follow the motion events and arrive before the press.
TEST_F(InspectorWindowTest, AClickOnAnotherTabAfterThePointerRestedOnOneShowsItsBody) {
    Lumara::toggleInspector(opening);
    std::vector<ImVec2> tabCentres;
    std::string body;
    ImVec2 pointer;
    const auto tabs = [&] {
        pointer = ImGui::GetIO().MousePos;
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(400.0f, 300.0f));
        ImGui::Begin("Game editor");
        tabCentres.clear();
        if (ImGui::BeginTabBar("##tabs")) {
            for (const char* name : {"Configuration", "Textures", "Render"}) {
                const bool open = ImGui::BeginTabItem(name);
                const ImVec2 min = ImGui::GetItemRectMin();
                const ImVec2 max = ImGui::GetItemRectMax();
                tabCentres.emplace_back((min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f);
                if (open) {
                    body = name;
                    ImGui::EndTabItem();
                }
            }
            ImGui::EndTabBar();
        }
        ImGui::End();
    };
    const auto clickTab = [&](std::size_t index, bool restFirst) {
        const int x = static_cast<int>(tabCentres[index].x);
        const int y = static_cast<int>(tabCentres[index].y);
        Lumara::filterWindowEvent(filter, motion(x, y));
        if (restFirst) {
            frame(tabs);
            EXPECT_EQ(pointer.x, static_cast<float>(x)) << "the pointer follows its motion";
            EXPECT_EQ(pointer.y, static_cast<float>(y)) << "the pointer follows its motion";
        }
        Lumara::filterWindowEvent(filter, buttonEvent(SDL_MOUSEBUTTONDOWN, x, y));
        Lumara::filterWindowEvent(filter, buttonEvent(SDL_MOUSEBUTTONUP, x, y));
        for (int i = 0; i < 4; ++i) frame(tabs);
    };
    frame(tabs);
    frame(tabs);
    ASSERT_EQ(body, "Configuration");
    clickTab(1, true);
    ASSERT_EQ(body, "Textures");
    clickTab(2, false);
    EXPECT_EQ(body, "Render");
    clickTab(0, false);
    EXPECT_EQ(body, "Configuration");
}

// The three roles the present queue's inspector lock orders: the event thread opens and closes, the
// graphics thread builds frames, the present thread draws. Run under ThreadSanitizer in CI.
TEST_F(InspectorHostTest, OpeningBuildingAndDrawingOnThreeThreadsStayApart) {
    std::atomic<bool> done{false};
    std::thread events([&] {
        for (int i = 0; i < 40; ++i) {
            Lumara::toggleInspector(opening);
            std::this_thread::yield();
        }
        done = true;
    });
    std::atomic<int> frames{0};
    std::thread graphics([&] {
        while (!done) {
            auto lock = queue.lockInspector();
            auto* inspector = dynamic_cast<Lumara::Inspector*>(queue.inspector());
            if (inspector == nullptr) continue;
            inspector->newFrame();
            ImGui::Begin("Game editor");
            ImGui::Text("frame %d", frames.load());
            ImGui::End();
            inspector->endFrame();
            ++frames;
        }
    });
    std::thread present([&] {
        while (!done) {
            auto lock = queue.lockInspector();
            if (queue.inspector() != nullptr) queue.inspector()->draw(nullptr);
        }
    });
    events.join();
    graphics.join();
    present.join();
    EXPECT_EQ(openInspector(queue), nullptr); // an even number of toggles
}

} // namespace inspector_host_test
