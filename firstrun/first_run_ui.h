// The first-run step's handle on its user interface: the window, opened on first need, or
// the console when the options say so or the window cannot open.
#pragma once

#include "firstrun/params.h"
#include "firstrun/ui_window.h"

#include <filesystem>
#include <string>

namespace zanth::firstrun {

struct Ui {
    explicit Ui(const Params* options) : params(options) {}

    // True when the window is open (opening it now if needed); false means the caller
    // talks to the player on the console. A failed opening is not retried.
    bool open_window();

    // Shows the welcome page (or, with a non-empty `text`, its variant saying why the last
    // file was refused) until the player chooses a ROM. True with the file in `chosen`;
    // false when the player left, with `exit_code` 10 (quit or closed) or 11 (a script
    // timed out). The window must be open.
    bool welcome_page(const std::string& title, const std::string& page_id, const std::string& text,
                      std::filesystem::path& chosen, int& exit_code);

    const Params* params;
    ui::Window window;
    bool failed = false;
};

inline constexpr int exit_quit = 10;
inline constexpr int exit_script_timeout = 11;

} // namespace zanth::firstrun
