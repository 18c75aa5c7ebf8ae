// The welcome page on which the player chooses the ROM, and its texts.
#pragma once

#include "firstrun/ui_page.h"

#include <string>

namespace zanth::firstrun {

// The plain welcome page, or, with a non-empty `text`, the page that says why the last
// file was refused (`title` and `page_id` name the check result). Without `can_choose`
// (no dialog program to choose a file with) the page offers no choose button and says why.
ui::Page make_welcome_page(const std::string& title, const std::string& page_id, const std::string& text,
                           bool can_choose);

// What the page says when there is no dialog program.
std::string no_dialog_text();

// What the page says after the file dialog failed with `error`.
std::string dialog_failure_text(const std::string& error);

} // namespace zanth::firstrun
