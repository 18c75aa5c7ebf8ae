/*
 * Builds the page on which the player gives the ROM and runs it until there is a usable path or
 * the player leaves. `welcome_page` makes the page once and then loops: each pass shows it through
 * `ui::run_page` and handles one result. A dropped or picked name that converts to a path ends the
 * loop with true; an attempt that fails changes at most the detail text, and the page is shown
 * again. The content of the file is not looked at here, only its name.
 */
#include "firstrun/welcome_page.h"

#include "firstrun/file_dialog.h"
#include "firstrun/first_run_log.h"
#include "firstrun/first_run_ui.h"
#include "firstrun/ui_page_loop.h"
#include "firstrun/ui_script.h"
#include "platform/utf8.h"

#include <cstdio>
#include <system_error>

namespace zanth::firstrun {

namespace {

constexpr const char* game_title = "Orlavel";

// The chosen name as a path; a name that is not UTF-8 cannot be one and is told on the page.
bool to_path(const std::string& name, std::filesystem::path& chosen) {
    // A name that cannot be converted shows up as a `std::system_error`. The assignment is then
    // skipped, so `chosen` keeps its earlier value.
    try {
        chosen = platform::path_from_utf8(name);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace

// `text` alone decides between the two pages: when it is empty, `title` and `page_id` are ignored
// and the fixed welcome texts are used. The hint and the button label follow the same test, so the
// wording always fits the page.
ui::Page make_welcome_page(const std::string& title, const std::string& page_id, const std::string& text,
                           bool can_choose) {
    ui::Page page =
        text.empty() ? ui::Page("welcome", "Choose your game", ui::kind_plain,
                                std::string("To play, this app needs your own copy of ") + game_title +
                                    " for the Nintendo 64: a ROM file (.z64, .n64 or .v64) dumped from a "
                                    "cartridge you own.\n\nThe file stays on this computer; nothing is "
                                    "uploaded. The first time, the app turns it into a game library for your "
                                    "machine, which takes a few seconds to a minute.")
                     : ui::Page(page_id, title, ui::kind_red, text);
    const std::string which = text.empty() ? "the ROM file" : "another file";
    if (!can_choose) {
        page.hint = "Drag " + which + " onto this window.";
        page.detail = no_dialog_text();
        page.buttons = {{"quit", "Quit", false}};
        return page;
    }
    const std::string button = text.empty() ? "Choose ROM" : "Choose another ROM";
    page.hint = "Drag " + which + " onto this window, or click " + button + ".";
    // `welcome_page` compares the result with these ids. "choose" has its own branch there, while
    // "quit" has none and falls through to the exit at the end of the loop.
    page.buttons = {{"choose", button + "...", true}, {"quit", "Quit", false}};
    return page;
}

std::string no_dialog_text() {
    return "No file dialog program (zenity or kdialog) is installed, so a ROM cannot be chosen from a list "
           "here. Drag the file onto this window, or start the app with --rom FILE.";
}

std::string dialog_failure_text(const std::string& error) {
    return "The file dialog failed (" + error + "). Drag the ROM file onto this window instead.";
}

// On true only `chosen` has been set, on false only `exit_code`; the caller must not read the
// other one.
bool Ui::welcome_page(const std::string& title, const std::string& page_id, const std::string& text,
                      std::filesystem::path& chosen, int& exit_code) {
    // Under a script the scripted picks stand in for the dialog, which is never opened.
    ui::Page page = make_welcome_page(title, page_id, text, ui::scripted() || ui::rom_dialog_available());
    // The page lives outside the loop, so a detail text set in one pass is still shown in the
    // next.
    while (true) {
        ui::PageResult result = ui::run_page(window, page, {});
        if (result.id == ui::result_drop) {
            std::string shown = platform::escaped_text(result.path);
            if (to_path(result.path, chosen)) {
                log("ROM dropped: %s", shown.c_str());
                return true;
            }
            log("ROM dropped with a name that is not UTF-8: %s", shown.c_str());
            page.detail = "That file's name cannot be read. Rename the file and drag it here again.";
            continue;
        }
        if (result.id == "choose") {
            std::string picked;
            // A scripted pick is asked for before anything else, so when there is one, neither the
            // script test below nor the dialog is reached.
            if (window.take_scripted_pick(picked)) {
                if (to_path(picked, chosen)) {
                    log("ROM picked (scripted): %s", platform::escaped_text(picked).c_str());
                    return true;
                }
                continue;
            }
            // Under a script without a pick the pass has to end here, or the code below would open
            // a real dialog that no one answers.
            if (ui::scripted()) {
                std::printf("[ui] test mode: no scripted pick=; the file dialog is not opened\n");
                // Standard output is fully buffered when it goes to a pipe, so without the flush a
                // test reading it might not see the line in time.
                std::fflush(stdout);
                continue;
            }
            std::string error;
            // False with an empty `error` leaves the page as it was; only a non-empty text reaches
            // the detail block.
            if (ui::pick_rom_file(picked, error)) {
                if (to_path(picked, chosen)) {
                    log("ROM picked: %s", platform::escaped_text(picked).c_str());
                    return true;
                }
                // Goes through the same sentence as a dialog failure: "The file dialog failed (it
                // gave a file name that is not UTF-8). ..."
                error = "it gave a file name that is not UTF-8";
            }
            // The one-line hint cannot hold this sentence at the window's width, so it
            // goes into the detail block, where it wraps.
            if (!error.empty()) page.detail = dialog_failure_text(error);
            continue;
        }
        // Whatever is neither a drop nor "choose" ends here, the quit button included; only a
        // timeout gets an exit code of its own.
        exit_code = result.id == ui::result_timeout ? exit_script_timeout : exit_quit;
        log("first-run screen closed by the user (%s)", result.id.c_str());
        return false;
    }
}

} // namespace zanth::firstrun
