/*
 * Checks SDL's side of the document engine's system interface: the static lookup from cursor name
 * to cursor, which needs no object, and the clock and clipboard of a live one.
 */
#include "menu_fixture.h"

#include "ui/system_interface_sdl.h"

namespace zanth::ui::testing {
namespace system_interface_test {

using SystemInterfaceSdl = MenuTest;

// The empty name counts as the arrow. Names are matched by exact case, and an unknown one such as
// "wait" or "Pointer" gives cursor_count.
TEST_F(SystemInterfaceSdl, CursorNamesSelectSdlsSystemCursors) {
    using S = SystemInterface_SDL;
    const std::vector<std::pair<std::string, S::Cursor>> table = {
        {"", S::cursor_default},
        {"arrow", S::cursor_default},
        {"move", S::cursor_move},
        {"pointer", S::cursor_pointer},
        {"resize", S::cursor_resize},
        {"cross", S::cursor_cross},
        {"text", S::cursor_text},
        {"unavailable", S::cursor_unavailable},
        {"rmlui-scroll-idle", S::cursor_move},
        {"wait", S::cursor_count},
        {"Pointer", S::cursor_count},
    };
    for (const auto& [name, cursor] : table) EXPECT_EQ(S::cursor_for(name), cursor) << name;
}

TEST_F(SystemInterfaceSdl, ClockStartsAtZeroAndClipboardRoundTrips) {
    SystemInterface_SDL system;
    const double first = system.elapsed_time();
    EXPECT_GE(first, 0.0);
    // The wide limit leaves room for a slow machine yet still rules out a clock that reports the
    // time of day.
    EXPECT_LT(first, 60.0);
    EXPECT_GE(system.elapsed_time(), first);
    system.set_clipboard_text("menu text");
    EXPECT_EQ(system.clipboard_text(), "menu text");
}

} // namespace system_interface_test
} // namespace zanth::ui::testing
