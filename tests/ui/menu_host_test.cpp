// The menu host driven through its three hooks as the renderer drives them: init on one thread, draws
// on another, deinit after, on the recording device and SDL's dummy video driver, with small documents
// of the test's own (and once the resources folder's).
#include "menu_fixture.h"
#include "tests/gfx/graphics_defaults.h"
#include "tests/support/recording_device.h"
#include "tests/ui_doc/doc_fixture.h"

#include "ui/doc/controls.h"
#include "ui/doc/engine.h"
#include "ui/doc/font_engine.h"
#include "ui/doc/text_layout.h"
#include "ui/hint_schedule.h"
#include "ui/menu_host.h"
#include "ui/menu_services.h"
#include "ui/render_hooks.h"

#include "gfx/current_application.h"
#include "gfx/graphics_options.h"
#include "host/settings.h"
#include "lumara/frame/render_hooks.h"
#include "runtime/gfx_actions.h"

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace zanth::ui::testing {
namespace menu_host_test {

using ::testing::HasSubstr;

class FakeFramebuffer : public ferrin::RenderFramebuffer {
public:
    FakeFramebuffer(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}
    std::uint32_t getWidth() const override { return width_; }
    std::uint32_t getHeight() const override { return height_; }

private:
    std::uint32_t width_;
    std::uint32_t height_;
};

// Tabs with a button placed so that its centre is the pixel (800, 600).
constexpr const char* settings_text = R"(<rml><body id="settings" style="background-color: #202020">
<tabset id="config_tabset"><tab id="tab_general">General</tab><tab id="tab_controls">Controls</tab>
<tab id="tab_graphics">Graphics</tab><tab id="tab_sound">Sound</tab><tab id="tab_cheats">Cheats</tab>
<panel/><panel/><panel/><panel/><panel/></tabset>
<button id="target" style="position: absolute; left: 700px; top: 550px; width: 200px; height: 100px"/>
<button id="close_menu" onclick="close_menu" style="position: absolute; left: 0px; top: 0px; width: 100px; height: 40px"/>
</body></rml>)";
constexpr const char* hint_text =
    "<rml><body id='hint'><div style='background-color: #3d7fd9'>Press Esc</div></body></rml>";
constexpr const char* notice_text =
    "<rml><body id='notice'><div id='notice_box' style='background-color: #b3402e'>-</div></body></rml>";

class MenuHostTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        unsetenv("ZANTH_MENU_HINT");
        unsetenv("ZANTH_MENU_DEBUG");
        root_ = std::filesystem::temp_directory_path() /
                ("zanth-menu-host-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "ui");
        std::filesystem::create_directories(root_ / "settings");
        write("settings.rml", settings_text);
        write("hint.rml", hint_text);
        write("notice.rml", notice_text);
        set_paths(root_ / "ui", root_ / "settings");
        set_window(nullptr);
        queue_ = device_->createCommandQueue(ferrin::RenderCommandListType::DIRECT);
        list_ = queue_->createCommandList();
    }
    void TearDown() override {
        render_hook_deinit();
        // What the menu's graphics setter left: the renderer's updates, the refresh flag, the options.
        drovik::events::GfxAction action;
        while (drovik::events::wait_gfx_action(action, 0)) {
        }
        settings::take_refresh_request();
        zanth_test::restore_graphics_defaults();
        menu_state().shared_notice_end_ns = 0;
        list_.reset();
        queue_.reset();
        unsetenv("ZANTH_MENU_HINT");
        std::filesystem::remove_all(root_);
        MenuTest::TearDown();
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(root_ / "ui" / name) << text;
    }

    // Runs the call on a thread of its own. An SDL thread: SDL keeps the error text of each thread
    // that set one (the dummy video driver sets one for every system cursor it cannot make) and frees
    // it only when one of its own threads ends.
    static void on_thread(const std::function<void()>& call) {
        SDL_Thread* thread = SDL_CreateThread(
            [](void* data) {
                (*static_cast<const std::function<void()>*>(data))();
                return 0;
            },
            "menu test", const_cast<std::function<void()>*>(&call));
        ASSERT_NE(thread, nullptr) << SDL_GetError();
        SDL_WaitThread(thread, nullptr);
    }
    // The init hook on a thread of its own, as the renderer's setup runs it; the fonts are missing.
    void init() {
        ::testing::internal::CaptureStderr();
        on_thread([this] { render_hook_init(&interface_, device_.get()); });
        init_errors_ = ::testing::internal::GetCapturedStderr();
    }
    // One draw on another thread; answers how many draws it recorded.
    std::size_t draw(std::uint32_t width = 1280, std::uint32_t height = 720) {
        FakeFramebuffer framebuffer(width, height);
        list_->begin();
        on_thread([&] { render_hook_draw(list_.get(), &framebuffer); });
        list_->end();
        std::size_t draws = 0;
        for (const auto& command : static_cast<ferrin_recording::RecordingCommandList&>(*list_).commands()) {
            if (command.name == "drawIndexedInstanced") ++draws;
        }
        return draws;
    }
    MenuHost& host() { return *menu_host(); }
    // The menu the build ships, open on its graphics page, with the graphics options at their defaults.
    void open_built_graphics_page() {
        zanth_test::restore_graphics_defaults();
        set_paths(std::filesystem::path(ZANTH_BINARY_DIR) / "bin" / "resources" / "ui", root_ / "settings");
        init();
        ASSERT_NE(host().settings_doc, nullptr);
        ui("esc");
        ui("tab 2");
    }
    // The ui words as the console runs them: one pass of the main thread over what they pushed into
    // SDL's queue, then a draw; twice, since a click by id is resolved by a draw and comes back through
    // SDL's queue.
    void ui(const std::string& words) {
        ::testing::internal::CaptureStdout();
        EXPECT_THAT(run_command(words), ::testing::StartsWith("ok ui ")) << words;
        for (int pass = 0; pass < 2; ++pass) {
            SDL_Event event;
            while (SDL_PollEvent(&event) != 0) filter_event(event);
            draw();
        }
        ::testing::internal::GetCapturedStdout();
    }
    doc::Select& select(const char* id) {
        return dynamic_cast<doc::Select&>(*host().settings_doc->element_by_id(id));
    }
    bool shows(const char* id, const std::string& text) {
        return doc::testing::shows_text(*host().engine, select(id), text);
    }
    int active_tab() {
        return dynamic_cast<doc::TabSet*>(host().settings_doc->element_by_id("config_tabset"))->active_tab();
    }

    std::filesystem::path root_;
    ferrin_recording::RecordingInterface interface_;
    std::unique_ptr<ferrin::RenderDevice> device_ = interface_.createDevice("");
    std::unique_ptr<ferrin::RenderCommandQueue> queue_;
    std::unique_ptr<ferrin::RenderCommandList> list_;
    std::string init_errors_;
};

TEST_F(MenuHostTest, InstalledHooksFollowTheOpenFlagAndDrawOnlyWhatIsVisible) {
    install_render_hooks();
    EXPECT_EQ(Lumara::getRenderHookInit(), &render_hook_init);
    EXPECT_EQ(Lumara::getRenderHookDraw(), &render_hook_draw);
    EXPECT_EQ(Lumara::getRenderHookDeinit(), &render_hook_deinit);
    Lumara::setRenderHooks(nullptr, nullptr, nullptr);

    init();
    EXPECT_THAT(init_errors_, HasSubstr("[zanth-ui] font missing: fonts/LatoLatin-Regular.ttf\n"));
    EXPECT_THAT(init_errors_, HasSubstr("[zanth-ui] font missing: fonts/promptfont.ttf\n"));
    ASSERT_NE(menu_host(), nullptr);
    ASSERT_NE(host().settings_doc, nullptr);
    EXPECT_EQ(host().context->name(), "zanth-ui");
    EXPECT_EQ(host().context->dimensions().width, 1) << "no window: a 1 x 1 context";

    // The hint is scheduled on the first start but not yet due: nothing is drawn.
    EXPECT_EQ(draw(), 0u);
    EXPECT_FALSE(menu_state().ui_active.load());

    ASSERT_TRUE(filter_event(key_down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)));
    EXPECT_GT(draw(), 0u);
    EXPECT_TRUE(host().settings_doc->is_shown());
    EXPECT_TRUE(menu_state().ui_active.load());
    EXPECT_TRUE(owns_input());
    EXPECT_EQ(host().context->dimensions().width, 1280);
    EXPECT_FLOAT_EQ(host().context->dp_ratio(), 720.0f / 1080.0f);

    // The document's close button closes the menu through its event attribute.
    host().settings_doc->element_by_id("close_menu")->click();
    EXPECT_FALSE(is_open());
    EXPECT_EQ(draw(), 0u);
    EXPECT_FALSE(host().settings_doc->is_shown());
    EXPECT_FALSE(menu_state().ui_active.load());

    // Escape twice between two draws: no transition at all.
    filter_event(key_down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    filter_event(key_down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    EXPECT_EQ(draw(), 0u);
    EXPECT_FALSE(host().settings_doc->is_shown());

    render_hook_deinit();
    EXPECT_EQ(menu_host(), nullptr);
    EXPECT_EQ(draw(), 0u) << "no host: nothing happens";
    EXPECT_TRUE(static_cast<ferrin_recording::RecordingDevice&>(*device_).journal.faults().empty());
}

TEST_F(MenuHostTest, TheDensityIndependentRatioFollowsTheFramebufferHeight) {
    init();
    menu_state().menu_open = true;
    draw(1920, 1080);
    EXPECT_FLOAT_EQ(host().context->dp_ratio(), 1.0f);
    draw(3840, 2160);
    EXPECT_FLOAT_EQ(host().context->dp_ratio(), 2.0f);
    EXPECT_EQ(host().context->dimensions().height, 2160);
}

TEST_F(MenuHostTest, OpeningAlwaysSelectsTheFirstTabAndTabRequestsAreUsedUp) {
    init();
    menu_state().requested_tab = 3;
    draw();
    EXPECT_EQ(menu_state().requested_tab.load(), -1);
    EXPECT_EQ(active_tab(), 3) << "the request switches the tab set while closed";
    menu_state().menu_open = true;
    draw();
    EXPECT_EQ(active_tab(), 0);
    EXPECT_EQ(menu_state().current_tab.load(), 0);
    menu_state().requested_tab = 2;
    draw();
    EXPECT_EQ(menu_state().current_tab.load(), 2);
}

TEST_F(MenuHostTest, ClickRequestsConvertPixelsToWindowPointsAndNameMissingElements) {
    init();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    menu_state().menu_open = true;
    draw(1600, 1200); // lays the document out at that size
    ::testing::internal::CaptureStdout();
    resolve_click_request(host(), "target", WindowScale{800, 600, 1600, 1200});
    resolve_click_request(host(), "nowhere", WindowScale{});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "[zanth-ui] click #target at 400,300 (window points)\n[zanth-ui] click: no element #nowhere\n");
    SDL_Event down{};
    ASSERT_EQ(SDL_PeepEvents(&down, 1, SDL_GETEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONDOWN), 1);
    EXPECT_EQ(down.button.x, 400);
    EXPECT_EQ(down.button.y, 300);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    // Through the draw hook the request is taken once.
    {
        std::lock_guard lock(menu_state().click_mutex);
        menu_state().pending_click_id = "nowhere";
    }
    ::testing::internal::CaptureStdout();
    draw(1600, 1200);
    draw(1600, 1200);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[zanth-ui] click: no element #nowhere\n");
}

TEST_F(MenuHostTest, DispatchScalesMousePositionsFromPointsToPixels) {
    init();
    menu_state().menu_open = true;
    draw(2560, 1440);
    SDL_Event motion = of_type(SDL_MOUSEMOTION);
    motion.motion.x = 100;
    motion.motion.y = 50;
    dispatch_menu_events(host(), {motion}, WindowScale{1280, 720, 2560, 1440});
    EXPECT_EQ(host().context->mouse_position().x, 200);
    EXPECT_EQ(host().context->mouse_position().y, 100);

    // Queued events reach the context only while the menu is open; a closed menu drops them.
    filter_event(motion);
    menu_state().menu_open = false;
    draw(2560, 1440);
    EXPECT_TRUE(take_menu_events().empty());
    EXPECT_EQ(host().context->mouse_position().x, 200);
}

TEST_F(MenuHostTest, TheHintShowsInItsWindowUntilTheMenuIsOpened) {
    init();
    EXPECT_TRUE(menu_state().hint_scheduled.load());
    EXPECT_TRUE(std::filesystem::exists(root_ / "settings" / "ui-hint-shown"));
    EXPECT_EQ(host().hint_end_ns - host().hint_start_ns, hint_until_ns - hint_delay_ns);
    EXPECT_EQ(draw(), 0u) << "not before 3 s";

    host().hint_start_ns = steady_now_ns() - 1; // as if 3 s had passed
    EXPECT_GT(draw(), 0u);
    EXPECT_TRUE(menu_state().hint_visible.load());
    EXPECT_TRUE(host().hint_doc->is_shown());

    // Opening the menu ends the hint for the rest of the run.
    menu_state().menu_open = true;
    draw();
    EXPECT_FALSE(host().hint_doc->is_shown());
    EXPECT_EQ(menu_state().shared_hint_end_ns.load(), 0);
    menu_state().menu_open = false;
    EXPECT_EQ(draw(), 0u);
    EXPECT_FALSE(menu_state().hint_visible.load());
    EXPECT_FALSE(owns_input());
}

// A message for the player, posted from another thread, shows over the game for its time; the open menu
// covers it, and it comes back after the menu closes while its time lasts.
TEST_F(MenuHostTest, ANoticeShowsOverTheGameForItsTimeAndGivesWayToTheMenu) {
    init();
    EXPECT_EQ(draw(), 0u);
    std::thread([] { post_notice("Failed to write to the save file."); }).join();
    EXPECT_GT(draw(), 0u);
    EXPECT_TRUE(host().notice_doc->is_shown());
    const doc::Element& box = *host().notice_doc->element_by_id("notice_box");
    ASSERT_EQ(box.child_count(), 1);
    EXPECT_EQ(box.child(0)->child(0)->text(), "Failed to write to the save file.");
    EXPECT_TRUE(owns_input()) << "the renderer keeps presenting while it shows";

    menu_state().menu_open = true;
    draw();
    EXPECT_FALSE(host().notice_doc->is_shown());
    menu_state().menu_open = false;
    EXPECT_GT(draw(), 0u);
    EXPECT_TRUE(host().notice_doc->is_shown());

    menu_state().shared_notice_end_ns = steady_now_ns() - 1; // as if its time had passed
    EXPECT_EQ(draw(), 0u);
    EXPECT_FALSE(host().notice_doc->is_shown());
    EXPECT_FALSE(owns_input());
}

// A first frame that comes after the hint's time since the renderer's setup (shaders still being
// built) starts that time afresh: the hint still shows 3 s later. Cancelled or unscheduled hints stay so.
TEST_F(MenuHostTest, TheHintsTimeStartsAtTheFirstFrameDrawn) {
    init();
    host().hint_start_ns = steady_now_ns() - hint_until_ns; // as if the setup were 18 s ago
    host().hint_end_ns = steady_now_ns() - (hint_until_ns - hint_delay_ns);
    const std::int64_t before = steady_now_ns();
    EXPECT_EQ(draw(), 0u);
    EXPECT_GE(host().hint_start_ns, before + hint_delay_ns);
    EXPECT_EQ(host().hint_end_ns - host().hint_start_ns, hint_until_ns - hint_delay_ns);
    EXPECT_EQ(menu_state().shared_hint_start_ns.load(), host().hint_start_ns);
    EXPECT_EQ(menu_state().shared_hint_end_ns.load(), host().hint_end_ns);

    // Later frames keep the time; one moved into the window shows the hint.
    host().hint_start_ns = steady_now_ns() - 1;
    EXPECT_GT(draw(), 0u);
    EXPECT_TRUE(menu_state().hint_visible.load());
    render_hook_deinit();

    reset_menu_state();
    std::ofstream(root_ / "settings" / "ui-hint-shown") << "1\n";
    init();
    draw();
    EXPECT_EQ(host().hint_end_ns, 0);
    EXPECT_EQ(menu_state().shared_hint_end_ns.load(), 0);
}

TEST_F(MenuHostTest, TheHintIsNotScheduledOnTheSecondStartUnlessForced) {
    std::ofstream(root_ / "settings" / "ui-hint-shown") << "1\n";
    init();
    EXPECT_FALSE(menu_state().hint_scheduled.load());
    EXPECT_EQ(host().hint_end_ns, 0);
    render_hook_deinit();

    setenv("ZANTH_MENU_HINT", "1", 1);
    init();
    EXPECT_TRUE(menu_state().hint_scheduled.load());
    EXPECT_GT(host().hint_end_ns, 0);
}

TEST_F(MenuHostTest, MissingDocumentsLeaveAMenuThatOpensAndShowsNothing) {
    std::filesystem::remove(root_ / "ui" / "settings.rml");
    std::filesystem::remove(root_ / "ui" / "hint.rml");
    init();
    EXPECT_THAT(init_errors_,
                HasSubstr("[zanth-ui] cannot load " + (root_ / "ui" / "settings.rml").string() + "\n"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "settings" / "ui-hint-shown"))
        << "the marker is still written";
    draw();
    host().hint_start_ns = steady_now_ns() - 1;
    EXPECT_EQ(draw(), 0u);
    EXPECT_FALSE(menu_state().hint_visible.load());
    menu_state().menu_open = true;
    draw();
    EXPECT_TRUE(menu_state().ui_active.load());
}

TEST_F(MenuHostTest, TheResourcesFolderDocumentsLoadWithTheirTabsAndCloseButton) {
    set_paths(std::filesystem::path(ZANTH_SOURCE_DIR) / "resources" / "ui", root_ / "settings");
    init();
    ASSERT_NE(host().settings_doc, nullptr);
    ASSERT_NE(host().hint_doc, nullptr);
    auto* tabs = dynamic_cast<doc::TabSet*>(host().settings_doc->element_by_id("config_tabset"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tab_count(), 5);
    for (const char* id : {"tab_general", "tab_controls", "tab_graphics", "tab_sound", "tab_cheats"}) {
        EXPECT_NE(host().settings_doc->element_by_id(id), nullptr) << id;
    }
    menu_state().menu_open = true;
    draw();
    host().settings_doc->element_by_id("close_menu")->click();
    EXPECT_FALSE(is_open());
}

// A script drives the graphics page with the console's "ui" words as the issue's player did: after "key
// right" on the focused resolution scale, with its list open and then closed, the select shows the
// option in effect, and a preset chosen by key changes what the other rows show.
TEST_F(MenuHostTest, SelectsShowTheOptionsTheUiWordsKeysChose) {
    open_built_graphics_page();
    if (HasFatalFailure()) return;
    ui("click #res_scale");
    ASSERT_TRUE(select("res_scale").is_open());
    EXPECT_TRUE(shows("res_scale", "Window"));
    ui("key right");
    EXPECT_THAT(run_command("state"), ::testing::HasSubstr(" res_scale=1 "));
    EXPECT_TRUE(shows("res_scale", "1x")) << "list open";
    ui("click #res_scale");
    ASSERT_FALSE(select("res_scale").is_open());
    ui("key right");
    EXPECT_EQ(gfxopts::res_scale, 2);
    EXPECT_TRUE(shows("res_scale", "2x")) << "list closed";

    ui("click #gfx_preset");
    ui("click #gfx_preset");
    ui("key left");
    EXPECT_EQ(gfxopts::current_preset_name(), "original");
    EXPECT_TRUE(shows("gfx_preset", "Original"));
    EXPECT_TRUE(shows("aspect", "Original (4:3)")) << "a row the preset changed";
}

// Alt+Return flips full screen on the main thread, and a key for the Window row can come before the
// menu draws again: the key acts on the row as Alt+Return left it.
TEST_F(MenuHostTest, AKeyAfterAltReturnActsOnTheWindowRowAsAltReturnLeftIt) {
    open_built_graphics_page();
    if (HasFatalFailure()) return;
    ui("click #window_mode");
    ASSERT_TRUE(select("window_mode").is_open());
    EXPECT_TRUE(shows("window_mode", "Windowed"));
    // What Alt+Return does to the options, with no renderer window to switch.
    {
        std::lock_guard lock(gfxopts::options_mutex());
        gfxopts::fullscreen = true;
    }
    gfx::fullscreen_toggles.fetch_add(1);
    ui("key left");
    EXPECT_FALSE(gfxopts::fullscreen) << "Left acted on the row as it was before Alt+Return";
    EXPECT_TRUE(shows("window_mode", "Windowed"));
}

// Return, Space and the controller's A on a select whose list is open choose the option it shows, as a
// click on that option does, also when that option is the one in effect: after Alt+Return, accepting on
// the Window row twice (the list opens, then closes) stores the full screen or window it shows.
TEST_F(MenuHostTest, AcceptingTheShownOptionStoresItAsAClickDoes) {
    open_built_graphics_page();
    if (HasFatalFailure()) return;
    const std::filesystem::path file = root_ / "settings" / "graphics.cfg";
    ui("click #window_mode");
    ui("click #window_mode");
    ASSERT_FALSE(select("window_mode").is_open());
    for (const char* accept : {"key return", "key space", "pad a"}) {
        // What Alt+Return does to the options, with no renderer window to switch.
        bool now_fullscreen = false;
        {
            std::lock_guard lock(gfxopts::options_mutex());
            now_fullscreen = gfxopts::fullscreen = !gfxopts::fullscreen;
        }
        gfx::fullscreen_toggles.fetch_add(1);
        ui(accept);
        ASSERT_TRUE(select("window_mode").is_open()) << accept;
        EXPECT_TRUE(shows("window_mode", now_fullscreen ? "Full screen" : "Windowed")) << accept;
        std::filesystem::remove(file);
        ui(accept);
        EXPECT_FALSE(select("window_mode").is_open()) << accept;
        std::ifstream in(file);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_THAT(text, HasSubstr(now_fullscreen ? "\nfullscreen=1\n" : "\nfullscreen=0\n")) << accept;
    }
}

// A notice keeps the lines of its message: each line of the built notice document lies on a baseline of
// its own, in order and whole, and a blank line between two keeps them a line apart.
TEST_F(MenuHostTest, ANoticeShowsEachLineOfItsMessageOnALineOfItsOwn) {
    set_paths(std::filesystem::path(ZANTH_BINARY_DIR) / "bin" / "resources" / "ui", root_ / "settings");
    init();
    ASSERT_NE(host().notice_doc, nullptr);
    post_notice("Error loading mods:\n\nMod one: conflicts with two\nMod three: conflicts with four\n");
    EXPECT_GT(draw(), 0u);

    // Glyphs per baseline, in context pixels from the top.
    std::map<int, int> glyphs_on;
    const std::function<void(const doc::Element&)> gather = [&](const doc::Element& element) {
        if (const doc::TextLayout* layout = element.text_layout()) {
            const float top = element.absolute_offset(doc::BoxArea::border).y;
            for (const doc::PlacedGlyph& glyph : layout->glyphs) ++glyphs_on[std::lround(top + glyph.pen.y)];
        }
        for (int i = 0; i < element.child_count(); ++i) gather(*element.child(i));
    };
    gather(*host().notice_doc->element_by_id("notice_box"));

    // One glyph for each character that is not a space.
    const std::vector<int> line_glyphs = {17, 23, 26};
    ASSERT_EQ(glyphs_on.size(), line_glyphs.size());
    std::vector<int> baselines;
    for (const auto& [baseline, glyphs] : glyphs_on) {
        EXPECT_EQ(glyphs, line_glyphs[baselines.size()]) << "line " << baselines.size() + 1;
        baselines.push_back(baseline);
    }
    EXPECT_GT(baselines[1] - baselines[0], 3 * (baselines[2] - baselines[1]) / 2) << "the blank line is kept";
}

// The resources folder the build fills holds all six faces the menu loads: the menu starts without a
// font complaint, and characters beyond Lato (symbols in controller names, the prompt face's button
// marks) draw as glyphs of the emoji fallback and prompt faces, not as Lato's box.
TEST_F(MenuHostTest, TheBuiltResourcesFolderServesEveryFaceTheMenuLoads) {
    set_paths(std::filesystem::path(ZANTH_BINARY_DIR) / "bin" / "resources" / "ui", root_ / "settings");
    init();
    EXPECT_EQ(init_errors_.find("font"), std::string::npos) << init_errors_;
    doc::FontEngine& fonts = host().engine->fonts();
    doc::FontInstance* lato = fonts.instance("Lato", 400, doc::FontStyle::normal, 20);
    doc::FontInstance* prompt = fonts.instance("promptfont", 400, doc::FontStyle::normal, 20);
    ASSERT_NE(lato, nullptr);
    ASSERT_NE(prompt, nullptr);
    EXPECT_NE(&prompt->face(), &lato->face()) << "the prompt face answers to its own family";
    const auto first_glyph = [&](doc::FontInstance& font, const std::string& text) {
        std::vector<doc::ShapedGlyph> glyphs;
        fonts.shape(font, text, glyphs);
        return glyphs.empty() ? nullptr : glyphs[0].glyph;
    };
    const std::string in_no_face = "\xF4\x8F\xBF\xBD"; // U+10FFFD, a private code no face maps
    const doc::Glyph* lato_box = first_glyph(*lato, in_no_face);
    const doc::Glyph* prompt_box = first_glyph(*prompt, in_no_face);
    ASSERT_NE(lato_box, nullptr);
    const struct {
        const char* text;
        bool prompt_face;
    } characters[] = {
        {"\xF0\x9F\x8E\xAE", false}, // U+1F3AE, a video game controller
        {"\xE2\x87\xA7", false},     // U+21E7, an upwards white arrow
        {"\xE2\x98\x85", false},     // U+2605, a black star
        {"\xEE\x80\x80", true},      // U+E000, the prompt face's A button
        {"\xEE\x80\x8E", true},      // U+E00E, its stick
    };
    for (const auto& c : characters) {
        const doc::Glyph* glyph = first_glyph(c.prompt_face ? *prompt : *lato, c.text);
        ASSERT_NE(glyph, nullptr) << c.text;
        EXPECT_NE(glyph, c.prompt_face ? prompt_box : lato_box) << c.text << " draws as a box";
        EXPECT_GT(glyph->width * glyph->height, 0) << c.text << " has no ink";
    }
}

} // namespace menu_host_test
} // namespace zanth::ui::testing
