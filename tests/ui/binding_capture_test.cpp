// Binding capture over the input services' real binding table: the event table row by row, the
// countdown with an injected clock, and controller input from an SDL virtual joystick. SDL names the
// keys, buttons and axes (its name of the left trigger is "lefttrigger").
#include "settings_fixture.h"
#include "virtual_pad.h"

#include "ui/binding_capture.h"
#include "ui/controls_page.h"
#include "ui/settings_models.h"

#include "input/binding_texts.h"
#include "input/controls_file.h"
#include "input/presets.h"

#include <gmock/gmock.h>

#include <functional>
#include <optional>

namespace zanth::ui::testing {
namespace binding_capture_test {

constexpr const char* cancelled = "Cancelled: unchanged";

// Runs against process-wide state: SDL's controller subsystem is held for the whole suite, while
// the bindings and the page are put back around each test.
class BindingCapture : public SettingsModelTest {
protected:
    static void SetUpTestSuite() {
        SettingsModelTest::SetUpTestSuite();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }
    void SetUp() override {
        SettingsModelTest::SetUp();
        // The bindings are set before the page is reset and the models are built, so the page
        // starts from the preset and not from what an earlier test bound.
        quiet([] { input::apply_preset("zanth-xbox"); });
        reset_controls_page();
        build_models(*context);
    }
    void TearDown() override {
        // A test that stops at a failed assertion can leave its capture running. It is ended here
        // so that it doesn't take the next test's events.
        if (capture_running()) quiet([] { finish_capture("-"); });
        quiet([] { input::apply_preset("zanth-xbox"); });
        SettingsModelTest::TearDown();
    }
    // Runs the callable and returns what it printed. GoogleTest allows one stdout capture at a
    // time, so the callable must not call quiet() itself.
    template <class F> std::string quiet(F&& run) {
        ::testing::internal::CaptureStdout();
        run();
        return ::testing::internal::GetCapturedStdout();
    }
};

// The keycode is looked up from the scancode in the current layout, so both fields of the event
// name the same key.
SDL_Event key_event(SDL_Scancode scancode, bool repeat = false) {
    return key_down(scancode, SDL_GetKeyFromScancode(scancode), repeat);
}
// Sets just the type, axis and value; the rest of the event stays zero.
SDL_Event axis_event(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.axis = static_cast<Uint8>(axis);
    event.caxis.value = value;
    return event;
}

// Sends one event into a fresh capture per row and checks whether it was consumed, whether the
// capture ended and what the slot holds then.
TEST_F(BindingCapture, EventTable) {
    // The comma row depends on this name: bindings are joined by commas, so a field containing one
    // could not be split again.
    ASSERT_STREQ(SDL_GetScancodeName(SDL_SCANCODE_COMMA), ",") << "SDL names the comma key by a comma";
    // The rows pin the exact thresholds. A trigger binds from 16384, half its travel, and a stick
    // from 24576 in either direction, three quarters of 32768; one unit less keeps the capture
    // waiting. The -32768 row covers the value whose negation doesn't fit in 16 bits.
    const struct {
        const char* what;
        // The kind of slot being filled, not the device the event comes from. B shows the
        // difference: it cancels a keyboard capture but is bound in a controller slot.
        bool keyboard;
        SDL_Event event;
        // Consumed and ended are separate answers. A key release or a repeat is consumed while the
        // capture goes on, and mouse motion is let through.
        bool consumed;
        // An empty string and nullopt differ: "" means the capture ended and left the slot empty,
        // as with Backspace, while nullopt means no binding is expected.
        std::optional<std::string> field; // slot 1 of input "a" afterwards, when the capture ended
        const char* status;               // the status afterwards, when not the rebind's
    } rows[] = {
        {"key X", true, key_event(SDL_SCANCODE_X), true, "key:X", nullptr},
        {"a repeat", true, key_event(SDL_SCANCODE_X, true), true, std::nullopt, nullptr},
        {"Escape", true, key_event(SDL_SCANCODE_ESCAPE), true, std::nullopt, cancelled},
        {"comma", true, key_event(SDL_SCANCODE_COMMA), true, std::nullopt,
         "That key can't be bound (its name has a comma): unchanged"},
        {"Backspace", true, key_event(SDL_SCANCODE_BACKSPACE), true, "", nullptr},
        {"Delete, controller slot", false, key_event(SDL_SCANCODE_DELETE), true, "", nullptr},
        {"a key, controller slot", false, key_event(SDL_SCANCODE_X), true, std::nullopt, nullptr},
        {"B, keyboard slot", true, pad_button(SDL_CONTROLLER_BUTTON_B), true, std::nullopt, cancelled},
        {"Y, keyboard slot", true, pad_button(SDL_CONTROLLER_BUTTON_Y), true, std::nullopt, nullptr},
        {"Back", false, pad_button(SDL_CONTROLLER_BUTTON_BACK), true, std::nullopt, cancelled},
        {"B, controller slot", false, pad_button(SDL_CONTROLLER_BUTTON_B), true, "button:b", nullptr},
        {"trigger 16383", false, axis_event(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16383), true, std::nullopt, nullptr},
        {"trigger 16384", false, axis_event(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16384), true, "axis:lefttrigger+",
         nullptr},
        {"stick -24575", false, axis_event(SDL_CONTROLLER_AXIS_LEFTY, -24575), true, std::nullopt, nullptr},
        {"stick -24576", false, axis_event(SDL_CONTROLLER_AXIS_LEFTY, -24576), true, "axis:lefty-", nullptr},
        {"stick -32768", false, axis_event(SDL_CONTROLLER_AXIS_RIGHTX, -32768), true, "axis:rightx-", nullptr},
        {"stick 24576", false, axis_event(SDL_CONTROLLER_AXIS_RIGHTY, 24576), true, "axis:righty+", nullptr},
        {"stick, keyboard slot", true, axis_event(SDL_CONTROLLER_AXIS_LEFTY, 32767), true, std::nullopt, nullptr},
        {"mouse button", true, of_type(SDL_MOUSEBUTTONDOWN), true, std::nullopt, cancelled},
        {"mouse motion", true, of_type(SDL_MOUSEMOTION), false, std::nullopt, nullptr},
        {"key up", true, of_type(SDL_KEYUP), true, std::nullopt, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from the preset again, so a field bound by the row before can't satisfy
        // this one.
        quiet([] { input::apply_preset("zanth-xbox"); });
        quiet([&] { start_capture(0, row.keyboard, 1, 0); });
        EXPECT_EQ(capture_descriptor(), row.keyboard ? "a:key:1" : "a:pad:1");
        bool consumed = false;
        quiet([&] { consumed = capture_event(row.event); });
        EXPECT_EQ(consumed, row.consumed);
        // A row with neither a field nor a status expects the capture to go on. Escape has a
        // status alone, and key X a field alone; both count as ended.
        const bool ended = row.field.has_value() || row.status != nullptr;
        EXPECT_EQ(capture_running(), !ended);
        // The menu's own flag has to follow the capture, both while it runs and once it is over.
        EXPECT_EQ(menu_state().capturing.load(), !ended);
        if (row.status != nullptr) {
            EXPECT_EQ(last_status_message(), row.status);
        }
        if (row.field) {
            const std::vector<std::string> fields = input::binding_texts(0, row.keyboard);
            // Emptying slot 1 can leave a list with fewer than two fields, so a missing second
            // field is read as an empty one.
            EXPECT_EQ(fields.size() > 1 ? fields[1] : std::string(), *row.field);
        }
        // Ends what the row left waiting, so that the next row's start_capture doesn't meet a
        // running capture.
        if (!ended) quiet([] { finish_capture("-"); });
        EXPECT_EQ(capture_descriptor(), "-");
    }
    EXPECT_FALSE(capture_event(key_event(SDL_SCANCODE_X))) << "no capture runs";
}

// Passes its own times in nanoseconds to start_capture and controls_tick, so no real time has to
// go by.
TEST_F(BindingCapture, CountsDownFromFiveAndGivesUp) {
    const std::int64_t t0 = 7'000'000'000;
    const std::string log = quiet([&] { start_capture(2, true, 0, t0); });
    EXPECT_THAT(log, ::testing::HasSubstr("[zanth-ui] controls: " + input::input_label(2) +
                                          ": press a key (Esc cancels, Backspace empties the slot)\n"));
    std::vector<std::string> prompts{controls_page().rows[2].k0};
    // The number drops just after a full second, not on it: at 1000 ms the prompt still says 5, at
    // 1001 ms it says 4, and at 4001 ms it says 1.
    for (const std::int64_t ms : {999, 1000, 1001, 2001, 3001, 4001}) {
        controls_tick(t0 + ms * 1'000'000);
        prompts.push_back(controls_page().rows[2].k0);
    }
    EXPECT_THAT(prompts, ::testing::ElementsAre("Press a key (5)", "Press a key (5)", "Press a key (5)",
                                                "Press a key (4)", "Press a key (3)", "Press a key (2)",
                                                "Press a key (1)"));
    // cap names the slot that is waiting, not the seconds left: 3 is the first keyboard slot here,
    // although the prompt says 1. It goes back to 0 when the capture ends.
    EXPECT_EQ(controls_page().rows[2].cap, 3);
    // The limit itself counts as expired, so the capture ends at exactly t0 plus the timeout and
    // not one tick later.
    quiet([&] { controls_tick(t0 + capture_timeout_ns); });
    EXPECT_EQ(last_status_message(), "No input in 5 seconds: unchanged");
    EXPECT_FALSE(capture_running());
    EXPECT_EQ(controls_page().rows[2].cap, 0);

    // Bad arguments start nothing; a reset cancels a running capture.
    quiet([] {
        // Each call has one argument out of range: input 18 where the last is 17, slot 2 where the
        // slots are 0 and 1, and a negative input.
        start_capture(18, true, 0, 0);
        start_capture(0, true, 2, 0);
        start_capture(-1, true, 0, 0);
    });
    EXPECT_FALSE(capture_running());
    quiet([] {
        on_rebind(4, 0, 1);
        on_reset_row(4);
    });
    EXPECT_FALSE(capture_running());
}

// Takes the events SDL really produces for a controller, where the event table uses hand-made
// ones, and then checks that the saved file gives the same bindings back.
TEST_F(BindingCapture, AVirtualControllersInputIsBoundAndTheFileIsReadBack) {
    VirtualPad pad;
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    // The third row binds slot 0 again, over the button from the first, so input 2 ends with
    // lefty- in slot 0 and the trigger in slot 1. Each result is checked before the next row runs.
    const struct {
        int slot;
        std::function<std::vector<SDL_Event>()> act;
        const char* field;
    } rows[] = {
        {0, [&] { return pad.button(SDL_CONTROLLER_BUTTON_A, true); }, "button:a"},
        {1, [&] { return pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767); }, "axis:lefttrigger+"},
        {0, [&] { return pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768); }, "axis:lefty-"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        quiet([&] { start_capture(2, false, row.slot, 0); });
        const std::vector<SDL_Event> events = row.act();
        // Without an event the capture would just keep waiting, so this separates a silent virtual
        // controller from a failed binding.
        ASSERT_FALSE(events.empty());
        quiet([&] {
            // All the events are passed on, including those behind the one that gets bound; with
            // no capture running, capture_event turns them away.
            for (const SDL_Event& event : events) capture_event(event);
        });
        EXPECT_FALSE(capture_running());
        EXPECT_EQ(input::binding_texts(2, false).at(static_cast<std::size_t>(row.slot)), row.field);
        // Brings the controls back to rest after the capture has ended, so the releases can't be
        // bound and the next row starts from a neutral controller.
        pad.button(SDL_CONTROLLER_BUTTON_A, false);
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    }
    const std::vector<std::string> written = input::binding_texts(2, false);
    // The input services' loader reads the controls file the rebinds wrote.
    std::filesystem::copy_file(folder_ / "controls.cfg", folder_ / "kept.cfg");
    // Loads other bindings so that memory no longer simply holds the rebinds. The copy was made
    // before this and is moved back afterwards, so the loader reads the rebinds' file whatever the
    // preset change did to controls.cfg.
    quiet([] { input::apply_preset("n64"); });
    quiet([&] { std::filesystem::rename(folder_ / "kept.cfg", folder_ / "controls.cfg"); });
    quiet([&] { input::load_controls(folder_); });
    EXPECT_EQ(input::binding_texts(2, false), written);
}

// A key bound by a capture and a row reset each finish with a row refresh that takes the bindings'
// new revision; the Layout select ("preset") follows them all the same, before the menu is reopened.
TEST_F(BindingCapture, TheLayoutFollowsABoundKeyAndARowReset) {
    // The steps build on each other: the second resets the row in which the first bound F7.
    const struct {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"a key bound by a capture",
         [] {
             start_capture(0, true, 1, 0);
             capture_event(key_event(SDL_SCANCODE_F7));
         }},
        {"the row reset", [] { on_reset_row(0); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The update clears the dirty flags, and the assertion confirms it. Otherwise a flag left
        // from the step before would pass the checks below.
        context->update();
        ASSERT_FALSE(controls_model_handle.is_variable_dirty("preset"));
        quiet(step.act);
        // The tick comes after the step's own row refresh, which is the order in which the
        // layout's change could be missed.
        controls_tick(0);
        EXPECT_TRUE(controls_model_handle.is_variable_dirty("preset"));
        EXPECT_TRUE(controls_model_handle.is_variable_dirty("preset_is_custom"));
    }
}

} // namespace binding_capture_test
} // namespace zanth::ui::testing
