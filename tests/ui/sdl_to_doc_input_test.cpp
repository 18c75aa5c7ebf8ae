/*
 * Checks how SDL input turns into document input, first by calling the conversion functions
 * directly and then by sending whole SDL events into a context. In the second part a listener on
 * the document writes one line for each event it receives, and the tests compare the lines in
 * order. Key presses need the document focused, and wheel and button events need a mouse motion
 * before them, because they go to whatever lies under the pointer.
 */
#include "menu_fixture.h"

#include "ui/doc/document.h"
#include "ui/doc/engine.h"
#include "ui/doc/event.h"
#include "ui/sdl_to_doc_input.h"

#include <string>
#include <vector>

namespace zanth::ui::testing {
namespace sdl_to_doc_input_test {

using doc::Key;

TEST(SdlToDocInput, KeyCodesMapToTheSameKeys) {
    // The pairs include the ends of runs and the places where SDL's numbering breaks. Keypad 0
    // comes after keypad 9 in SDL, so it cannot be reached by counting from 1, and F13 does not
    // follow directly on F12.
    const std::vector<std::pair<SDL_Keycode, Key>> table = {
        {SDLK_SPACE, Key::space},
        {SDLK_0, Key::digit_0},
        {SDLK_9, Key::digit_9},
        {SDLK_a, Key::a},
        {SDLK_z, Key::z},
        {SDLK_SEMICOLON, Key::semicolon},
        {SDLK_PLUS, Key::plus},
        {SDLK_QUOTEDBL, Key::quote},
        {SDLK_BACKQUOTE, Key::backquote},
        {SDLK_RIGHTBRACKET, Key::right_bracket},
        {SDLK_RETURN, Key::enter},
        {SDLK_ESCAPE, Key::escape},
        {SDLK_DELETE, Key::delete_key},
        {SDLK_NUMLOCKCLEAR, Key::num_lock},
        {SDLK_CLEAR, Key::clear},
        {SDLK_PAGEUP, Key::page_up},
        {SDLK_PAGEDOWN, Key::page_down},
        {SDLK_DOWN, Key::down},
        {SDLK_F1, Key::f1},
        {SDLK_F12, Key::f12},
        {SDLK_F13, Key::f13},
        {SDLK_F15, Key::f15},
        {SDLK_KP_0, Key::keypad_0},
        {SDLK_KP_1, Key::keypad_1},
        {SDLK_KP_9, Key::keypad_9},
        {SDLK_KP_ENTER, Key::keypad_enter},
        {SDLK_KP_EQUALS, Key::keypad_equals},
        {SDLK_KP_PERIOD, Key::keypad_decimal},
        {SDLK_LSHIFT, Key::left_shift},
        {SDLK_RALT, Key::right_alt},
        {SDLK_LGUI, Key::left_meta},
        {SDLK_RGUI, Key::right_meta},
        // Not in the table: they arrive as text input only.
        {SDLK_QUOTE, Key::unknown},
        {SDLK_EQUALS, Key::unknown},
        {SDLK_F16, Key::unknown},
        {SDLK_MUTE, Key::unknown},
    };
    for (const auto& [code, key] : table) {
        EXPECT_EQ(zanthui::convert_key(code), key) << SDL_GetKeyName(code);
    }
}

// Shift is 2 and caps lock 16, which makes 18; control is 1, alt 4 and num lock 32. Either side of
// the keyboard sets the same bit, and the GUI keys and scroll lock set none. For the mouse, SDL
// counts left, middle, right, while the document side has right as 1 and middle as 2.
TEST(SdlToDocInput, ModifierBitsAndMouseButtons) {
    EXPECT_EQ(zanthui::key_modifier_bits(static_cast<SDL_Keymod>(KMOD_LSHIFT | KMOD_CAPS)), 18);
    EXPECT_EQ(zanthui::key_modifier_bits(KMOD_LGUI), 0);
    EXPECT_EQ(zanthui::key_modifier_bits(KMOD_SCROLL), 0);
    EXPECT_EQ(zanthui::key_modifier_bits(static_cast<SDL_Keymod>(KMOD_RCTRL | KMOD_LALT | KMOD_NUM)),
              1 | 4 | 32);
    EXPECT_EQ(zanthui::convert_mouse_button(SDL_BUTTON_LEFT), 0);
    EXPECT_EQ(zanthui::convert_mouse_button(SDL_BUTTON_MIDDLE), 2);
    EXPECT_EQ(zanthui::convert_mouse_button(SDL_BUTTON_RIGHT), 1);
    EXPECT_EQ(zanthui::convert_mouse_button(SDL_BUTTON_X1), 3);
}

// Records what reaches a document's body.
class Recorder : public doc::EventListener {
public:
    // The fallbacks -1 and "?" make a missing key or text show up as a wrong line. The wheel value
    // is written with six decimals, so -2 reads -2.000000.
    void process_event(doc::Event& event) override {
        std::string line = event.type();
        if (event.type() == "keydown")
            line += " " + std::to_string(event.parameter<int>("key_identifier", -1));
        if (event.type() == "textinput") line += " " + event.parameter<std::string>("text", "?");
        if (event.type() == "mousescroll")
            line += " " + std::to_string(event.parameter<float>("wheel_delta_y", 0));
        seen.push_back(line);
    }
    std::vector<std::string> seen;
};

// The body fills the whole 640 by 480 context, so any point inside it hits the document.
class EventsToContext : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        document =
            context->load_document("<rml><body id='b' style='width:100%;height:100%'/></rml>", "t.rml");
        ASSERT_NE(document, nullptr);
        document->show();
        context->update();
        // Mouse moves are not listened to, so the motions that tests send to place the pointer
        // leave no line.
        for (const char* type : {"keydown", "keyup", "textinput", "mousedown", "mouseup", "mousescroll"}) {
            document->add_event_listener(type, &recorder);
        }
    }
    void TearDown() override {
        // Unloading here takes the document away while the recorder it refers to still exists.
        context->unload_all_documents();
        MenuTest::TearDown();
    }
    doc::Engine engine;
    // The context comes from the engine in its initialiser, so the engine must stay declared above
    // it.
    doc::Context* context = engine.create_context("t", {640, 480});
    doc::Document* document = nullptr;
    Recorder recorder;
};

// A line feed is sent as text along with the key, since Return brings no text event of its own.
// SDL counts the wheel positive away from the user and the document positive downwards, so 2
// becomes -2. An event type with no translation returns true and adds no line.
TEST_F(EventsToContext, ReturnAlsoTypesALineFeedAndTheWheelIsNegated) {
    document->focus();
    zanthui::input_event_to_rml(*context, key_down(SDL_SCANCODE_RETURN, SDLK_RETURN));
    // Without this motion the wheel would have no element under the pointer to go to.
    SDL_Event motion = of_type(SDL_MOUSEMOTION);
    motion.motion.x = 10;
    motion.motion.y = 10;
    zanthui::input_event_to_rml(*context, motion);
    SDL_Event wheel = of_type(SDL_MOUSEWHEEL);
    wheel.wheel.y = 2;
    zanthui::input_event_to_rml(*context, wheel);
    SDL_Event other = of_type(SDL_JOYAXISMOTION);
    EXPECT_TRUE(zanthui::input_event_to_rml(*context, other));
    EXPECT_EQ(recorder.seen,
              (std::vector<std::string>{"keydown " + std::to_string(static_cast<int>(Key::enter)),
                                        "textinput \n", "mousescroll -2.000000"}));
}

TEST_F(EventsToContext, MouseMotionAndButtonsReachTheContext) {
    SDL_Event motion = of_type(SDL_MOUSEMOTION);
    motion.motion.x = 200;
    motion.motion.y = 100;
    zanthui::input_event_to_rml(*context, motion);
    EXPECT_EQ(context->mouse_position().x, 200);
    EXPECT_EQ(context->mouse_position().y, 100);
    SDL_Event button = of_type(SDL_MOUSEBUTTONDOWN);
    button.button.button = SDL_BUTTON_LEFT;
    zanthui::input_event_to_rml(*context, button);
    // The same event is sent again as the release, keeping its left button.
    button.type = SDL_MOUSEBUTTONUP;
    zanthui::input_event_to_rml(*context, button);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"mousedown", "mouseup"}));
}

} // namespace sdl_to_doc_input_test
} // namespace zanth::ui::testing
