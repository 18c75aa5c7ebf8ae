/*
 * Gives the document engine its clock, mouse cursors and clipboard through SDL. The constructor
 * creates one system cursor for each Cursor value and the destructor frees them. A cursor name is
 * first turned into such a value, which then indexes the array.
 */
#include "ui/system_interface_sdl.h"

namespace zanth::ui {

namespace {

struct ClockStart {
    Uint64 counter = SDL_GetPerformanceCounter();
    Uint64 frequency = SDL_GetPerformanceFrequency();
};

} // namespace

SystemInterface_SDL::SystemInterface_SDL() {
    // The order must match the Cursor enumeration, because its values index this table and
    // cursors_ alike.
    static constexpr std::array<SDL_SystemCursor, cursor_count> system_cursors = {
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_SIZEALL,   SDL_SYSTEM_CURSOR_HAND,
        SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
        SDL_SYSTEM_CURSOR_NO,
    };
    // A cursor SDL cannot create stays null, and set_mouse_cursor then keeps the one showing.
    for (int i = 0; i < cursor_count; ++i) cursors_[i] = SDL_CreateSystemCursor(system_cursors[i]);
}

SystemInterface_SDL::~SystemInterface_SDL() {
    for (SDL_Cursor* cursor : cursors_) {
        if (cursor != nullptr) SDL_FreeCursor(cursor);
    }
}

double SystemInterface_SDL::elapsed_time() {
    // A function-local static is initialised once even when two threads arrive first together.
    static const ClockStart start;
    // Subtracting as integers first keeps full precision. At 10,000,000 ticks a second, 25,000,000
    // ticks give 2.5.
    return static_cast<double>(SDL_GetPerformanceCounter() - start.counter) /
           static_cast<double>(start.frequency);
}

SystemInterface_SDL::Cursor SystemInterface_SDL::cursor_for(const std::string& name) {
    if (name.empty() || name == "arrow") return cursor_default;
    // rfind limited to position 0 is a prefix test.
    if (name == "move" || name.rfind("rmlui-scroll", 0) == 0) return cursor_move;
    if (name == "pointer") return cursor_pointer;
    if (name == "resize") return cursor_resize;
    if (name == "cross") return cursor_cross;
    if (name == "text") return cursor_text;
    if (name == "unavailable") return cursor_unavailable;
    return cursor_count;
}

void SystemInterface_SDL::set_mouse_cursor(const std::string& name) {
    const Cursor cursor = cursor_for(name);
    if (cursor != cursor_count && cursors_[cursor] != nullptr) SDL_SetCursor(cursors_[cursor]);
}

void SystemInterface_SDL::set_clipboard_text(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
}

std::string SystemInterface_SDL::clipboard_text() {
    char* text = SDL_GetClipboardText();
    std::string copy = text != nullptr ? text : "";
    // SDL hands over ownership of the buffer, so it is freed once copied; SDL_free accepts null.
    SDL_free(text);
    return copy;
}

} // namespace zanth::ui
