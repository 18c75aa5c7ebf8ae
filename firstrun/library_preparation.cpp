/*
 * Takes a game library from the reuse check to loaded, looping until it is ready or the run has to
 * end. Outside live mode a round first asks `load_if_current`; only when that refuses does
 * `prepare` run, on this thread in the console or on a builder thread while this one shows the
 * building page. The two threads share an `Attempt`: its progress record carries the cancel
 * request one way and the failure kind the other, and the join comes before the outcome is read.
 * After a failed build with a window, Retry starts the next round.
 */
#include "firstrun/library_preparation.h"

#include "firstrun/build_progress.h"
#include "firstrun/failure_kind.h"
#include "firstrun/failure_text.h"
#include "firstrun/first_run_log.h"
#include "firstrun/open_folder.h"
#include "firstrun/ui_page_loop.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace zanth::firstrun {

namespace {

void report_not_prepared(const VersionInfo& edition, const std::string& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "[zanth] cannot prepare the game for %s:\n%s\n", std::string(edition.title).c_str(),
                 error.c_str());
    std::fflush(stderr);
}

// Any result other than a script's timeout, the window's close box included, counts as the player
// quitting.
int quit_status(const std::string& result) {
    return result == ui::result_timeout ? exit_script_timeout : exit_quit;
}

// One build attempt on its own thread. The main thread reads `result` and `error` only after
// the join; `done` is what the page's completion condition watches.
struct Attempt {
    BuildProgress progress;
    BuildOptions options;
    std::string error;
    bool result = false;
    std::atomic<bool> done{false};
};

void build_thread(Attempt& attempt, const LibraryServices& services, const VersionInfo& edition,
                  const std::filesystem::path& rom, const Params& params) {
    attempt.result = services.prepare(edition, rom, params, attempt.options, attempt.error);
    // Set last: the page may end as soon as it sees this, and the result and error are written by
    // then.
    attempt.done.store(true);
}

ui::Page building_page(const BuildProgress& progress) {
    ui::Page page("building", "Preparing Orlavel from your cartridge dump...", ui::kind_plain,
                  "This happens once and takes a few seconds to a minute. You can cancel; the next start "
                  "begins again.");
    page.progress = &progress;
    page.buttons = {{"cancel", "Cancel", false}};
    return page;
}

} // namespace

std::filesystem::path stored_rom_path(const std::filesystem::path& settings_folder,
                                      const VersionInfo& edition) {
    return settings_folder / (std::string(edition.game_id) + ".z64");
}

// A kind other than the two tested here gets the general page, with the first line of `error` as
// its text and the remaining lines as detail.
ui::Page make_failure_page(int32_t failure_kind, const std::string& error) {
    const std::vector<ui::Button> retry_quit = {{"retry", "Retry", true}, {"quit", "Quit", false}};
    if (failure_kind == static_cast<int32_t>(FailureKind::disk_full)) {
        ui::Page page("disk_full", "Not enough disk space", ui::kind_red, error);
        page.buttons = retry_quit;
        return page;
    }
    if (failure_kind == static_cast<int32_t>(FailureKind::no_compiler)) {
        ui::Page page("no_compiler", "The app's compiler is missing", ui::kind_orange,
                      error +
                          "\n\nUnzip the app again (all of it, including the resources folder next to the "
                          "program), then click Retry.");
        page.buttons = retry_quit;
        return page;
    }
    std::string first;
    std::string rest;
    split_first_line(error, first, rest);
    ui::Page page("build_failed", "The game could not be prepared", ui::kind_red, first);
    page.detail = rest;
    page.hint = "The full log is first-run.log in the log folder.";
    page.buttons = {
        {"open_logs", "Open log folder", false}, {"retry", "Retry", true}, {"quit", "Quit", false}};
    return page;
}

int build_library(Ui& ui, const Params& params, const VersionInfo& edition, const LibraryServices& services) {
    const std::filesystem::path rom = stored_rom_path(params.settings_folder, edition);
    // A copy, because `params` is const and a retry changes `rebuild`.
    BuildOptions working = params.build;
    working.progress = nullptr;

    // Live mode goes straight to `prepare` on this thread: no reuse check, no window and no Retry,
    // so a failure ends the step with 4.
    if (working.live) {
        std::string error;
        if (!services.prepare(edition, rom, params, working, error)) {
            report_not_prepared(edition, error);
            return exit_not_prepared;
        }
        return 0;
    }

    while (true) {
        std::string reason;
        if (services.load_if_current(edition, params, working, reason)) {
            if (working.game_lib.empty()) log("the game library is current: no build needed");
            return 0;
        }
        log("the game library has to be built: %s", reason.c_str());
        // With a library named in the options nothing is built in its place, so a refusal is final
        // and its reason is what the player reads.
        if (!working.game_lib.empty()) {
            report_not_prepared(edition, reason);
            return exit_not_prepared;
        }

        // A new record for each round, so that `done`, the error and a cancel request from a
        // failed attempt do not reach the next one.
        Attempt attempt;
        attempt.options = working;
        // Without a window there is no page to offer Retry on, so the console makes one attempt
        // and returns 0 or 4.
        if (!ui.open_window()) {
            attempt.options.progress = nullptr;
            if (!services.prepare(edition, rom, params, attempt.options, attempt.error)) {
                report_not_prepared(edition, attempt.error);
                return exit_not_prepared;
            }
            return 0;
        }
        attempt.options.progress = &attempt.progress;

        // The thread gets references to this round's `attempt` and to locals of this function, so
        // it must be joined before the round ends by any path.
        std::thread builder(build_thread, std::ref(attempt), std::cref(services), std::cref(edition),
                            std::cref(rom), std::cref(params));
        const ui::DoneCondition finished = [&attempt](const ui::Page&) { return attempt.done.load(); };
        ui::Page page = building_page(attempt.progress);
        const ui::PageResult ended = ui::run_page(ui.window, page, finished);
        // The page ended before the build did, by Cancel, the close box or a timeout. The request
        // only asks the build to stop, so the page stays up until the thread reports `done`.
        if (ended.id != ui::result_done) {
            attempt.progress.cancel.fetch_or(1);
            log("the user cancelled the build");
            page.title = "Cancelling...";
            page.text = "Stopping the compiler and removing what was built so far.";
            page.buttons.clear();
            // The page cannot time out (it has a progress record), so it ends with the build;
            // the window's close box is asked again until then.
            while (!attempt.done.load()) ui::run_page(ui.window, page, finished);
        }
        // From here on the plain fields `result` and `error` can be read without a race.
        builder.join();

        // Tested before the result, so a build that still succeeded after the cancel request ends
        // the step as well. The status comes from the first page's result: 10 for Cancel, 11 for a
        // timeout.
        if (attempt.progress.cancel.load() != 0) {
            log("exiting after cancel");
            ui.window.close();
            return quit_status(ended.id);
        }
        if (attempt.result) return 0;

        report_not_prepared(edition, attempt.error);
        // The failure kind picks the page; the error text itself is not searched for a cause.
        ui::Page failure = make_failure_page(attempt.progress.failure_kind.load(), attempt.error);
        while (true) {
            const ui::PageResult choice = ui::run_page(ui.window, failure, {});
            if (choice.id == "open_logs") {
                ui::open_folder(params.settings_folder);
                // Opening the folder is not an answer, so the same page is shown again.
                continue;
            }
            if (choice.id == "retry") break;
            ui.window.close();
            // Quitting here returns 10 or 11, not the 4 that a failed build gives in the console.
            return quit_status(choice.id);
        }
        // A rebuild request holds for the first attempt only; the retry asks `load_if_current`
        // again with it off.
        working.rebuild = false;
        log("Retry");
    }
}

} // namespace zanth::firstrun
