/*
 * Checks that the desktop file dialog serves callers who hold only the abstract interface. A fake
 * zenity answers with a fixed path and records its arguments, so each call is judged both by the
 * path it returns and by the exact argument list, which differs between saving and opening.
 */
#include "lumara/inspector/desktop_file_dialog.h"
#include "tests/host/temp_folder.h"
#include "tests/lumara_app/fake_dialog.h"

#include <gtest/gtest.h>

#include <array>

namespace desktop_file_dialog_test {

TEST(DesktopFileDialog, ServesTheEditorsThroughTheDesktopDialog) {
    zanth_test::TempFolder temp;
    zanth_test::FakeDialog dialog(temp.path(), "zenity", "echo /picked/library.json");
    Lumara::DesktopFileDialog desktop;
    Lumara::FileDialog& editors = desktop;
    const std::array<Lumara::FileDialog::Filter, 1> filters = {Lumara::FileDialog::Filter{"JSON", {"*.json"}}};
    EXPECT_EQ(editors.saveFile(filters), std::filesystem::path("/picked/library.json"));
    EXPECT_EQ(dialog.args(), "--file-selection\n--save\n--confirm-overwrite\n--file-filter=JSON | *.json\n");
    EXPECT_EQ(editors.openFile(filters), std::filesystem::path("/picked/library.json"));
    EXPECT_EQ(dialog.args(), "--file-selection\n--file-filter=JSON | *.json\n");
}

} // namespace desktop_file_dialog_test
