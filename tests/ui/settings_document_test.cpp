// The resources folder's settings document bound to the real models: it loads without a complaint, its
// controls show and change the owners' values, and laid out with the menu's fonts its rows read and
// walk as a player meets them.
#include "settings_fixture.h"

#include "ui/cheats_model.h"
#include "ui/menu_navigation.h"
#include "ui/settings_models.h"

#include "gfx/current_application.h"
#include "gfx/graphics_options.h"
#include "host/settings.h"
#include "input/binding_texts.h"
#include "input/presets.h"
#include "runtime/gfx_actions.h"
#include "ui/doc/controls.h"
#include "ui/doc/document.h"
#include "ui/doc/element.h"

#include <gmock/gmock.h>

#include <set>

namespace zanth::ui::testing {
namespace settings_document_test {

class SettingsDocument : public SettingsModelTest {
protected:
    void SetUp() override {
        SettingsModelTest::SetUp();
        build_models(*context);
        build_cheats_model(*context);
        std::string error;
        document = context->load_document_file(ZANTH_SOURCE_DIR "/resources/ui/settings.rml", &error);
        ASSERT_NE(document, nullptr) << error;
        document->show();
        context->update();
    }
    void TearDown() override {
        drovik::events::GfxAction action;
        while (drovik::events::wait_gfx_action(action, 0)) {
        }
        SettingsModelTest::TearDown();
    }
    doc::Element& by_id(const std::string& id) {
        doc::Element* element = document->element_by_id(id);
        if (element == nullptr) ADD_FAILURE() << "no element #" << id;
        return element != nullptr ? *element : *document;
    }
    // The menu's text faces from the resources folder the build fills, and the window the draw hook
    // would give the context: 1280 by 720 pixels.
    void lay_out_as_drawn() {
        for (const char* style : {"Regular", "Italic", "Bold", "BoldItalic"}) {
            ASSERT_TRUE(engine.load_font_face(ZANTH_BINARY_DIR "/bin/resources/ui/fonts/LatoLatin-" +
                                              std::string(style) + ".ttf"));
        }
        context->set_dimensions({1280, 720});
        context->set_dp_ratio(720.0f / 1080.0f);
        context->update();
    }
    // What a control sends when the player changes it.
    void change(const std::string& id, const std::string& value) {
        by_id(id).dispatch_event("change", {{"value", doc::Value(value)}});
    }
    doc::Document* document = nullptr;
};

TEST_F(SettingsDocument, LoadsAndBindsWithoutAComplaint) {
    EXPECT_THAT(system.errors, ::testing::IsEmpty());
    EXPECT_THAT(system.warnings, ::testing::IsEmpty());
    EXPECT_EQ(by_id("msaa").value(), "4");
    EXPECT_EQ(by_id("gfx_preset").value(), "enhanced");
    EXPECT_EQ(by_id("main_volume").value(), "100");
    EXPECT_EQ(by_id("show_fps").value(), "Off");
    EXPECT_EQ(by_id("slow_motion").value(), "Off");
    EXPECT_EQ(by_id("row_always_special").is_visible(), false);
    // The controls page's slots carry the ids the modified-slot list names.
    EXPECT_FALSE(by_id("bp0_a").text().empty() && by_id("bp0_a").child_count() == 0);
    EXPECT_NE(document->element_by_id("bk1_stick_down"), nullptr);
    EXPECT_NE(document->element_by_id("reset_start"), nullptr);
}

TEST_F(SettingsDocument, ControlsWriteTheSettingsBack) {
    change("show_fps", "On");
    change("main_volume", "90");
    ::testing::internal::CaptureStdout();
    change("gfx_preset", "original");
    ::testing::internal::GetCapturedStdout();
    context->update();
    EXPECT_TRUE(settings::show_fps());
    EXPECT_EQ(static_cast<int>(settings::volume() * 100.0f + 0.5f), 90);
    EXPECT_EQ(gfxopts::current_preset_name(), "original");
    EXPECT_EQ(by_id("aspect").value(), "original");
    const std::string general = read_file(folder_ / "general.cfg");
    EXPECT_THAT(general, ::testing::HasSubstr("\nshow_fps = 1\n"));
    EXPECT_THAT(general, ::testing::HasSubstr("\nvolume = 90\n"));
}

// The player's road to the frame-rate choice: the menu opens on the general tab with its tab button
// focused; two rows down is the choice, whose first option ("On") is to the left.
TEST_F(SettingsDocument, TheKeyboardReachesAndSwitchesTheFrameRate) {
    context->set_dimensions({1280, 720});
    context->update();
    MenuHost host;
    host.context = context;
    host.settings_doc = document;
    select_tab(*document, 0);
    std::vector<std::string> focus;
    for (const SDL_Keycode code : {SDLK_DOWN, SDLK_DOWN}) {
        SDL_Event event = key_down(SDL_GetScancodeFromKey(code), code);
        EXPECT_TRUE(route_nav_event(host, event, 0));
        focus.push_back(context->focus_element()->id());
    }
    EXPECT_THAT(focus, ::testing::ElementsAre("skip_intro", "show_fps"));
    SDL_Event left = key_down(SDL_SCANCODE_LEFT, SDLK_LEFT);
    EXPECT_FALSE(route_nav_event(host, left, 0));
    dispatch_menu_events(host, {left}, WindowScale{});
    EXPECT_TRUE(settings::show_fps());
    EXPECT_THAT(read_file(folder_ / "general.cfg"), ::testing::HasSubstr("\nshow_fps = 1\n"));
}

// The anti-aliasing list opened at "Off" reaches into the frame rate row at the window the menu draws
// in: what the player sees and presses there is the list's "8x", whose edge shows where the list
// ends; the focus moving down a row closes the list, so the focused row is not left under it.
TEST_F(SettingsDocument, TheAntiAliasingListLiesOverTheFrameRateRow) {
    change("msaa", "0");
    for (doc::ModelHandle& handle : model_handles()) handle.dirty_all_variables();
    select_tab(*document, 2);
    lay_out_as_drawn();
    MenuHost host;
    host.context = context;
    host.settings_doc = document;
    const auto press = [&](doc::Vec2 at) {
        SDL_Event motion = of_type(SDL_MOUSEMOTION);
        motion.motion.x = static_cast<Sint32>(at.x);
        motion.motion.y = static_cast<Sint32>(at.y);
        SDL_Event down = of_type(SDL_MOUSEBUTTONDOWN), up = of_type(SDL_MOUSEBUTTONUP);
        down.button.button = up.button.button = SDL_BUTTON_LEFT;
        dispatch_menu_events(host, {motion, down, up}, WindowScale{});
        context->update();
    };
    auto& msaa = dynamic_cast<doc::Select&>(by_id("msaa"));
    auto& refresh = dynamic_cast<doc::Select&>(by_id("refresh"));
    const auto centre = [](const doc::Element& e) {
        const doc::Vec2 at = e.absolute_offset(doc::BoxArea::border), size = e.box().size(doc::BoxArea::border);
        return doc::Vec2{at.x + size.x / 2, at.y + size.y / 2};
    };
    press(centre(msaa));
    ASSERT_TRUE(msaa.is_open());
    doc::Element& last = *msaa.option(3);
    const float last_bottom = last.absolute_offset().y + last.box().size(doc::BoxArea::border).y;
    const doc::Vec2 refresh_at = refresh.absolute_offset();
    ASSERT_GT(last_bottom, refresh_at.y + 2) << "the list reaches into the frame rate select";
    EXPECT_GT(last.computed().border_width[2], 0.0f) << "the list's last option shows where it ends";

    const doc::Vec2 overlap{refresh_at.x + 20, refresh_at.y + 1};
    EXPECT_EQ(context->element_at_point(overlap), &last);
    press(overlap);
    EXPECT_EQ(gfxopts::msaa, 8) << "the press over the frame rate select chose 8x";
    EXPECT_FALSE(refresh.is_open());
    EXPECT_EQ(refresh.value(), "60");
    EXPECT_EQ(context->focus_element(), &msaa) << "the press on 8x left the focus on its select";

    press(centre(msaa));
    ASSERT_TRUE(msaa.is_open());
    dispatch_menu_events(host, {key_down(SDL_SCANCODE_DOWN, SDLK_DOWN)}, WindowScale{});
    context->update();
    EXPECT_EQ(context->focus_element()->id(), "window_mode");
    EXPECT_FALSE(msaa.is_open()) << "the row that took the focus shows";
}

// The controls page's status line answers every action on the page, so it shows without scrolling:
// inside the scrolling area's view while that area is scrolled to its top.
TEST_F(SettingsDocument, TheControlsStatusLineShowsWithoutScrolling) {
    auto* tabs = dynamic_cast<doc::TabSet*>(document->element_by_id("config_tabset"));
    ASSERT_NE(tabs, nullptr);
    tabs->set_active_tab(1);
    context->update();
    doc::Element& status = by_id("bind_status");
    ASSERT_TRUE(status.is_visible());
    doc::Element* view = status.parent();
    while (view != nullptr && !view->is_scroll_container()) view = view->parent();
    ASSERT_NE(view, nullptr) << "the page scrolls";
    ASSERT_TRUE(view->has_vertical_scrollbar()) << "the page holds more than its view";
    EXPECT_EQ(view->scroll_offset().y, 0.0f);
    const float view_bottom =
        view->absolute_offset(doc::BoxArea::padding).y + view->box().size(doc::BoxArea::padding).y;
    EXPECT_LE(status.absolute_offset().y + status.box().size(doc::BoxArea::border).y, view_bottom);
}

// Arrow keys alone reach every binding slot: Down from the tab button passes the layout choice into the
// first binding row, Left and Right walk a row's slots and its Reset button, Down goes on to the next row.
TEST_F(SettingsDocument, EveryBindingSlotIsReachedWithTheArrowKeysAlone) {
    lay_out_as_drawn();
    MenuHost host;
    host.context = context;
    host.settings_doc = document;
    select_tab(*document, 1);
    context->update();
    const auto press = [&](SDL_Keycode code) {
        dispatch_menu_events(host, {key_down(SDL_GetScancodeFromKey(code), code)}, WindowScale{});
        context->update();
        return context->focus_element()->id();
    };
    EXPECT_EQ(press(SDLK_DOWN), "preset");
    std::set<std::string> reached{press(SDLK_DOWN)};
    EXPECT_THAT(*reached.begin(), ::testing::EndsWith("_" + input::input_key(0))) << "the first binding row";
    for (unsigned row = 0; row < input::input_count(); ++row) {
        for (int step = 0; step < 4; ++step) reached.insert(press(SDLK_LEFT));
        EXPECT_EQ(context->focus_element()->id(), "bp0_" + input::input_key(row)) << "the row's first slot";
        for (int step = 0; step < 4; ++step) reached.insert(press(SDLK_RIGHT));
        if (row + 1 < input::input_count()) press(SDLK_DOWN);
    }
    for (unsigned row = 0; row < input::input_count(); ++row) {
        for (const char* slot : {"bp0_", "bp1_", "bk0_", "bk1_", "reset_"})
            EXPECT_EQ(reached.count(slot + input::input_key(row)), 1u) << slot << input::input_key(row);
    }
    EXPECT_EQ(input::current_preset(), "zanth-xbox") << "no arrow changed the layout choice";
}

// The anti-aliasing row's note of the count in effect reads on one line beside the choice.
TEST_F(SettingsDocument, TheInEffectNoteReadsOnOneLine) {
    gfxopts::effective_msaa.store(0);
    for (doc::ModelHandle& handle : model_handles()) handle.dirty_all_variables();
    auto* tabs = dynamic_cast<doc::TabSet*>(document->element_by_id("config_tabset"));
    ASSERT_NE(tabs, nullptr);
    tabs->set_active_tab(2);
    lay_out_as_drawn();
    gfxopts::effective_msaa.store(-1);
    doc::Element& note = by_id("msaa_in_effect");
    ASSERT_TRUE(note.is_visible(true));
    ASSERT_EQ(note.child_count(), 1);
    EXPECT_EQ(note.child(0)->text(), "in effect: off");
    const float line = note.computed().line_height_px();
    EXPECT_LT(note.box().size(doc::BoxArea::content).y, 1.5f * line);
    const doc::Element& select = by_id("msaa");
    EXPECT_GE(note.absolute_offset().x,
              select.absolute_offset().x + select.box().size(doc::BoxArea::border).x)
        << "beside the choice, to its right";
}

// Alt+Return flips full screen, also while the graphics page is open: the Window row shows it at the
// next drawn frame, and choosing the option it shows is a choice that graphics.cfg keeps.
TEST_F(SettingsDocument, TheWindowRowFollowsAltReturnAndKeepsTheChoiceItShows) {
    auto& window_mode = dynamic_cast<doc::Select&>(by_id("window_mode"));
    follow_graphics_changes();
    context->update();
    ASSERT_EQ(window_mode.value(), "windowed");
    // What Alt+Return does to the options, with no renderer window to switch.
    gfxopts::fullscreen = true;
    gfx::fullscreen_toggles.fetch_add(1);
    follow_graphics_changes();
    context->update();
    EXPECT_EQ(window_mode.value(), "fullscreen");

    const std::filesystem::path file = folder_ / "graphics.cfg";
    ASSERT_FALSE(std::filesystem::exists(file));
    doc::Element* shown = window_mode.option(window_mode.selection());
    ASSERT_NE(shown, nullptr);
    shown->click();
    context->update();
    EXPECT_THAT(read_file(file), ::testing::HasSubstr("\nfullscreen=1\n"));
    EXPECT_TRUE(settings::take_refresh_request());
    EXPECT_EQ(window_mode.value(), "fullscreen");
}

} // namespace settings_document_test
} // namespace zanth::ui::testing
