// The page loop of the first-run window: shows one page until a button is chosen, a file is
// dropped, the window is closed, the done condition holds or a script ends it.
#pragma once

#include "firstrun/ui_page.h"
#include "firstrun/ui_window.h"

namespace zanth::ui {

PageResult run_page(Window& window, Page& page, const DoneCondition& done);

// The index of the hit area under a window position, -1 when none.
int hit_test(const Window& window, int x, int y);

} // namespace zanth::ui
