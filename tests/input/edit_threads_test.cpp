// The menus' thread rebinding while the console binds from the main thread: every edit is
// answered, and the file left behind is whole and holds the final table.
#include "edit_fixture.h"

#include "input/presets.h"
#include "input/rebind.h"
#include "input/reset_input.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace edit_threads_test {

using edit_test::BindingEdits;
namespace input = zanth::input;

using EditThreads = BindingEdits;

TEST_F(EditThreads, MenuRebindsAndConsoleBindsAtOnceLeaveTheFinalTableInTheFile) {
    constexpr int rounds = 60;
    int menu_failures = 0;
    int console_failures = 0;
    testing::internal::CaptureStdout();
    std::thread menus([&] {
        const char* fields[] = {"button:y", "button:x", "axis:righty+", "none"};
        for (int i = 0; i < rounds; ++i) {
            if (!input::rebind(8, false, i % 2, fields[i % 4]).ok) ++menu_failures;
            if (i % 10 == 9 && !input::reset_bindings(6).ok) ++menu_failures;
        }
    });
    std::thread console([&] {
        const char* lines[] = {"c_left key:U,button:b", "dpad_up key:H", "c_up", "a key:Space,button:a"};
        for (int i = 0; i < rounds; ++i) {
            if (!input::ctl_bind(lines[i % 4]).starts_with("ok bind ")) ++console_failures;
            if (i % 20 == 19 && !input::apply_preset(i % 40 == 39 ? "n64" : "xbox").starts_with("ok preset "))
                ++console_failures;
        }
    });
    menus.join();
    console.join();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(menu_failures, 0);
    EXPECT_EQ(console_failures, 0);
    expect_file_holds_memory();
}

} // namespace edit_threads_test
