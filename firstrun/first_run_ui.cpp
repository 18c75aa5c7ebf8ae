/*
 * Opens the first-run window on first need and remembers a failed opening in `failed`, so later
 * calls return false at once and the message prints once.
 */
#include "firstrun/first_run_ui.h"

#include <cstdio>

namespace zanth::firstrun {

bool Ui::open_window() {
    if (params == nullptr || !params->window) return false;
    if (window.is_open()) return true;
    if (failed) return false;
    std::string error;
    if (window.open(params->hidden, error)) return true;
    failed = true;
    std::fprintf(stderr, "[zanth] cannot open the first-run window (%s); continuing in the console\n",
                 error.c_str());
    std::fflush(stderr);
    return false;
}

} // namespace zanth::firstrun
