// A stand-in for the first-run step that drives the first-run window end to end for the
// window tests: the welcome page, a stand-in ROM check, a stand-in build that walks the
// progress record through its stages behind the building page, and the failure page.
//
// Usage: zanth_ui_driver [--hidden] [--fail] [--log-folder FOLDER] [--renderer-only]
// --renderer-only prints the name of the window's renderer and ends.
// Exit: 0 built, 1 no window, 4 build failed, 10 quit or cancel, 11 a script timed out.
#include "firstrun/build_progress.h"
#include "firstrun/failure_kind.h"
#include "firstrun/failure_text.h"
#include "firstrun/first_run_ui.h"
#include "firstrun/open_folder.h"
#include "firstrun/rom_pages.h"
#include "firstrun/ui_page_loop.h"

#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace fr = zanth::firstrun;
namespace ui = zanth::ui;

namespace {

// Stand-in ROM check: the first word says whether the file is an N64 ROM in one of the
// three byte orders. Result codes as the ROM pages take them.
int check_rom(const std::filesystem::path& path, std::string& report) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 4> word{};
    if (!in || !in.read(reinterpret_cast<char*>(word.data()), 4)) {
        report = "The file could not be opened or is too short:\n  " + path.string();
        return 1;
    }
    const std::array<std::array<unsigned char, 4>, 3> magics{
        {{0x80, 0x37, 0x12, 0x40}, {0x37, 0x80, 0x40, 0x12}, {0x40, 0x12, 0x37, 0x80}}};
    for (const auto& magic : magics) {
        if (word == magic) return 0;
    }
    report = "The file does not start like an N64 ROM:\n  " + path.string();
    return 2;
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool cancelled(const fr::BuildProgress& progress) {
    return (progress.cancel.load() & 1) != 0;
}

// Stand-in build of about two seconds: every stage runs a few steps; the compile stages count
// jobs. With `fail` it stops in the first compile stage with an error of several lines.
void fake_build(fr::BuildProgress& progress, bool fail, std::string& error, std::atomic<bool>& done) {
    for (int stage = 0; stage < 7 && !cancelled(progress); ++stage) {
        progress.done.exchange(0);
        progress.total.exchange(stage == 4 ? 480 : stage == 5 ? 3 : 0);
        progress.stage.exchange(stage);
        int total = progress.total.load();
        int steps = total > 0 ? total : 4;
        for (int i = 0; i < steps && !cancelled(progress); ++i) {
            sleep_ms(stage == 4 ? 3 : 25);
            if (total > 0) progress.done.fetch_add(1);
            if (fail && stage == 4 && i == 120) {
                progress.failure_kind.exchange(static_cast<int32_t>(fr::FailureKind::build_failed));
                error = "compiling the game code failed (exit 1):\nfunc_80001234.c:12: error: expected ';'\n"
                        "func_80001234.c:13: error: unknown type name 'u33'\n";
                done.store(true);
                return;
            }
        }
    }
    if (cancelled(progress)) {
        progress.failure_kind.exchange(static_cast<int32_t>(fr::FailureKind::cancelled));
    } else {
        progress.stage.exchange(fr::stage_finished);
    }
    done.store(true);
}

int build(fr::Ui& first_run, bool fail, const std::filesystem::path& log_folder) {
    fr::BuildProgress progress;
    std::string error;
    std::atomic<bool> done{false};
    std::thread worker([&] { fake_build(progress, fail, error, done); });
    auto finished = [&](const ui::Page&) { return done.load(); };

    ui::Page page("building", "Preparing Orlavel from your cartridge dump...", ui::kind_plain,
                  "This happens once and takes a few seconds to a minute. You can cancel; the next start "
                  "begins again.");
    page.progress = &progress;
    page.buttons = {{"cancel", "Cancel", false}};
    ui::PageResult result = ui::run_page(first_run.window, page, finished);
    if (result.id != ui::result_done) {
        progress.cancel.fetch_or(1);
        page.title = "Cancelling...";
        page.text = "Stopping the compiler and removing what was built so far.";
        page.buttons.clear();
        ui::run_page(first_run.window, page, finished);
        worker.join();
        return result.id == ui::result_timeout ? fr::exit_script_timeout : fr::exit_quit;
    }
    worker.join();
    if (progress.failure_kind.load() == 0) {
        std::printf("[ui-driver] game library ready\n");
        return 0;
    }

    std::string first;
    std::string rest;
    fr::split_first_line(error, first, rest);
    ui::Page failed("build_failed", "The game could not be prepared", ui::kind_red, first);
    failed.detail = rest;
    failed.hint = "The full log is first-run.log in the log folder.";
    failed.buttons = {{"open_logs", "Open log folder", false}, {"quit", "Quit", true}};
    while (true) {
        ui::PageResult choice = ui::run_page(first_run.window, failed, {});
        if (choice.id == "open_logs") {
            ui::open_folder(log_folder);
            continue;
        }
        return choice.id == ui::result_timeout ? fr::exit_script_timeout : 4;
    }
}

} // namespace

int main(int argc, char** argv) {
    fr::Params params;
    params.window = true;
    bool fail = false;
    bool renderer_only = false;
    std::filesystem::path log_folder = ".";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hidden") == 0) params.hidden = true;
        if (std::strcmp(argv[i], "--fail") == 0) fail = true;
        if (std::strcmp(argv[i], "--renderer-only") == 0) renderer_only = true;
        if (std::strcmp(argv[i], "--log-folder") == 0 && i + 1 < argc) log_folder = argv[++i];
    }

    fr::Ui first_run(&params);
    if (!first_run.open_window()) {
        std::fprintf(stderr,
                     "[zanth] no stored ROM; pass --rom /path/to/rom.z64 (.n64/.v64 also accepted)\n");
        return 1;
    }
    if (renderer_only) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(first_run.window.renderer, &info);
        std::printf("[ui-driver] renderer %s\n", info.name != nullptr ? info.name : "?");
        first_run.window.close();
        return 0;
    }
    std::string title;
    std::string page_id;
    std::string report;
    std::filesystem::path rom;
    int exit_code = fr::exit_quit;
    while (true) {
        if (!first_run.welcome_page(title, page_id, report, rom, exit_code)) {
            first_run.window.close();
            return exit_code;
        }
        int check = check_rom(rom, report);
        if (check == 0) break;
        title = fr::rom_page_title(check);
        page_id = fr::rom_page_id(check);
    }
    std::printf("[ui-driver] ROM accepted: %s\n", rom.string().c_str());
    int status = build(first_run, fail, log_folder);
    first_run.window.close();
    return status;
}
