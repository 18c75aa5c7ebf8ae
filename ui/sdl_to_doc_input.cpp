/*
 * Hands one SDL event at a time to a document context, choosing the call by event type and
 * translating key, button and modifiers on the way. Modifiers come from SDL's state at the moment
 * of handling, not from the event. The result is the context's own answer, and event types without
 * a case count as unconsumed. No state is kept here between calls; the one lasting effect is SDL's
 * mouse capture, which a button press turns on and a release turns off.
 */
#include "ui/sdl_to_doc_input.h"

namespace zanthui {

using zanth::doc::Key;

namespace {

// Correct only where both enumerations run in the same order without gaps, which the caller's
// range check has to ensure. SDLK_c lies 2 past SDLK_a and so becomes the identifier 2 past
// Key::a.
Key offset_key(Key first, int offset) {
    return static_cast<Key>(static_cast<int>(first) + offset);
}

} // namespace

// Contiguous runs of keys are mapped by offset first; the switch handles the keys that stand
// alone.
Key convert_key(SDL_Keycode key) {
    if (key >= SDLK_0 && key <= SDLK_9) return offset_key(Key::digit_0, key - SDLK_0);
    if (key >= SDLK_a && key <= SDLK_z) return offset_key(Key::a, key - SDLK_a);
    if (key >= SDLK_F1 && key <= SDLK_F12) return offset_key(Key::f1, key - SDLK_F1);
    // A range of its own, because SDL's codes for F13 and up do not directly follow F12.
    if (key >= SDLK_F13 && key <= SDLK_F15) return offset_key(Key::f13, key - SDLK_F13);
    // SDL places keypad 0 after keypad 9, so 0 is not part of this run and has its own case below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return offset_key(Key::keypad_1, key - SDLK_KP_1);
    switch (key) {
    case SDLK_SPACE:
        return Key::space;
    case SDLK_SEMICOLON:
        return Key::semicolon;
    case SDLK_PLUS:
        return Key::plus;
    case SDLK_COMMA:
        return Key::comma;
    case SDLK_MINUS:
        return Key::minus;
    case SDLK_PERIOD:
        return Key::period;
    case SDLK_SLASH:
        return Key::slash;
    case SDLK_BACKQUOTE:
        return Key::backquote;
    case SDLK_LEFTBRACKET:
        return Key::left_bracket;
    case SDLK_BACKSLASH:
        return Key::backslash;
    case SDLK_RIGHTBRACKET:
        return Key::right_bracket;
    case SDLK_QUOTEDBL:
        return Key::quote;
    case SDLK_BACKSPACE:
        return Key::backspace;
    case SDLK_TAB:
        return Key::tab;
    case SDLK_RETURN:
        return Key::enter;
    case SDLK_ESCAPE:
        return Key::escape;
    case SDLK_DELETE:
        return Key::delete_key;
    case SDLK_CAPSLOCK:
        return Key::caps_lock;
    case SDLK_SCROLLLOCK:
        return Key::scroll_lock;
    case SDLK_NUMLOCKCLEAR:
        return Key::num_lock;
    case SDLK_PAUSE:
        return Key::pause;
    case SDLK_INSERT:
        return Key::insert;
    case SDLK_HELP:
        return Key::help;
    case SDLK_CLEAR:
        return Key::clear;
    case SDLK_HOME:
        return Key::home;
    case SDLK_END:
        return Key::end;
    case SDLK_PAGEUP:
        return Key::page_up;
    case SDLK_PAGEDOWN:
        return Key::page_down;
    case SDLK_LEFT:
        return Key::left;
    case SDLK_UP:
        return Key::up;
    case SDLK_RIGHT:
        return Key::right;
    case SDLK_DOWN:
        return Key::down;
    case SDLK_KP_0:
        return Key::keypad_0;
    case SDLK_KP_ENTER:
        return Key::keypad_enter;
    case SDLK_KP_MULTIPLY:
        return Key::keypad_multiply;
    case SDLK_KP_PLUS:
        return Key::keypad_add;
    case SDLK_KP_MINUS:
        return Key::keypad_subtract;
    case SDLK_KP_PERIOD:
        return Key::keypad_decimal;
    case SDLK_KP_DIVIDE:
        return Key::keypad_divide;
    case SDLK_KP_EQUALS:
        return Key::keypad_equals;
    case SDLK_LSHIFT:
        return Key::left_shift;
    case SDLK_RSHIFT:
        return Key::right_shift;
    case SDLK_LCTRL:
        return Key::left_ctrl;
    case SDLK_RCTRL:
        return Key::right_ctrl;
    case SDLK_LALT:
        return Key::left_alt;
    case SDLK_RALT:
        return Key::right_alt;
    case SDLK_LGUI:
        return Key::left_meta;
    case SDLK_RGUI:
        return Key::right_meta;
    default:
        return Key::unknown;
    }
}

// Each KMOD mask tested here, apart from the two locks, covers the left and the right key, so
// either one sets the bit. Left Ctrl with Caps Lock on gives 1 + 16 = 17.
int key_modifier_bits(SDL_Keymod state) {
    int bits = 0;
    if ((state & KMOD_CTRL) != 0) bits |= zanth::doc::modifier::ctrl;
    if ((state & KMOD_SHIFT) != 0) bits |= zanth::doc::modifier::shift;
    if ((state & KMOD_ALT) != 0) bits |= zanth::doc::modifier::alt;
    if ((state & KMOD_CAPS) != 0) bits |= zanth::doc::modifier::caps_lock;
    if ((state & KMOD_NUM) != 0) bits |= zanth::doc::modifier::num_lock;
    return bits;
}

// Serves the mouse events too, which carry no modifier state of their own in SDL.
int key_modifier_state() {
    return key_modifier_bits(SDL_GetModState());
}

int convert_mouse_button(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return zanth::doc::mouse_button::left;
    case SDL_BUTTON_MIDDLE:
        return zanth::doc::mouse_button::middle;
    case SDL_BUTTON_RIGHT:
        return zanth::doc::mouse_button::right;
    // SDL's two extra side buttons both end up here, so the context cannot tell them apart.
    default:
        return 3;
    }
}

bool input_event_to_rml(zanth::doc::Context& context, const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN: {
        const SDL_Keycode key = event.key.keysym.sym;
        // For Enter the line feed is sent whatever this call answered, since the text call stands
        // to the left of the &&. The event then counts as unconsumed only if both calls left it
        // so.
        bool unconsumed = context.process_key_down(convert_key(key), key_modifier_state());
        // Enter also types a line feed, which is how the engine's controls see "submit".
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
            unconsumed = context.process_text_input("\n") && unconsumed;
        return unconsumed;
    }
    case SDL_KEYUP:
        return context.process_key_up(convert_key(event.key.keysym.sym), key_modifier_state());
    case SDL_TEXTINPUT:
        // The text is null-terminated UTF-8 and can hold more than one character.
        return context.process_text_input(event.text.text);
    case SDL_MOUSEMOTION:
        return context.process_mouse_move(event.motion.x, event.motion.y, key_modifier_state());
    case SDL_MOUSEBUTTONDOWN: {
        const bool unconsumed = context.process_mouse_button_down(convert_mouse_button(event.button.button),
                                                                  key_modifier_state());
        // The release then reaches the window even when the pointer left it.
        SDL_CaptureMouse(SDL_TRUE);
        return unconsumed;
    }
    case SDL_MOUSEBUTTONUP:
        SDL_CaptureMouse(SDL_FALSE);
        return context.process_mouse_button_up(convert_mouse_button(event.button.button),
                                               key_modifier_state());
    case SDL_MOUSEWHEEL:
        // SDL counts scrolling away from the user as positive and the sign is flipped for the
        // context, so one notch up arrives as -1. The horizontal amount is passed as 0, so
        // sideways scrolling does not reach the documents.
        return context.process_mouse_wheel(0.0f, -static_cast<float>(event.wheel.y), key_modifier_state());
    // Reported as unconsumed, so the caller can still act on events that mean nothing to the
    // documents.
    default:
        return true;
    }
}

} // namespace zanthui
