/*
 * Checks the ways a first-time player hands over a ROM: the zenity or kdialog file dialog, the
 * record that describes the welcome page, and the page itself drawn into memory. FakeDialog points
 * PATH at a folder with one shell script, so a test decides which dialog program exists, what it
 * prints and how it exits. Page tests queue SDL events before calling choose(), which works
 * through them until a file is chosen or the page is left. PATH and the ZANTH_UI variables belong
 * to the whole process, so these tests cannot run in parallel threads.
 */
#include "firstrun/file_dialog.h"
#include "firstrun/first_run_ui.h"
#include "firstrun/ui_script.h"
#include "firstrun/welcome_page.h"
#include "process_log.h"
#include "temp_folder.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zanth::firstrun {
namespace welcome_page_test {

namespace fs = std::filesystem;

// Puts a stand-in dialog program of the given name on PATH for the test's duration.
class FakeDialog {
public:
    // PATH becomes this one folder instead of gaining it at the front, so a zenity or kdialog
    // installed on the machine cannot be found. The body may therefore use only shell builtins
    // such as echo and exit, or absolute paths.
    FakeDialog(const fs::path& folder, const char* name, const std::string& body) : bin_(folder / "bin") {
        fs::create_directories(bin_);
        fs::path program = bin_ / name;
        // The script writes each argument on its own line to args.txt, so a test can match a whole
        // argument by including its newline, and the file's existence shows that the dialog was
        // started. The temporary stream closes at the end of this statement, before the program
        // can be run.
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (folder / "args.txt").string()
                               << "\"\n"
                               << body << "\n";
        fs::permissions(program, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        saved_ = path != nullptr ? path : "";
        setenv("PATH", bin_.c_str(), 1);
    }
    // Only PATH is put back. The script stays in its folder, where a later FakeDialog of the same
    // folder and name overwrites it.
    ~FakeDialog() { setenv("PATH", saved_.c_str(), 1); }
    // A copy would restore PATH a second time, possibly while another FakeDialog is in place.
    FakeDialog(const FakeDialog&) = delete;
    FakeDialog& operator=(const FakeDialog&) = delete;

private:
    fs::path bin_;
    std::string saved_;
};

TEST(FileDialog, ZenityGivesThePickedFile) {
    test::TempFolder folder;
    // The warning goes to stderr and must not end up in the path. The space in the file name must
    // survive, and the newline that echo adds must not.
    FakeDialog dialog(folder.path(), "zenity",
                      "echo 'Gtk-Message: no parent window' >&2\necho '/home/player/roms/my game.z64'");
    std::string chosen;
    std::string error;
    ASSERT_TRUE(ui::pick_rom_file(chosen, error)) << error;
    EXPECT_EQ(chosen, "/home/player/roms/my game.z64");
    EXPECT_EQ(error, "");
    std::string args = test::read_file(folder / "args.txt");
    EXPECT_NE(args.find("--file-selection\n"), std::string::npos) << args;
    // The filter is a single argument despite its spaces: had it been split, the script would have
    // printed it over several lines and this search would fail.
    EXPECT_NE(args.find("--file-filter=N64 ROM | *.z64 *.n64 *.v64\n"), std::string::npos) << args;
}

TEST(FileDialog, CancelIsNoErrorAndFailuresSayWhy) {
    test::TempFolder folder;
    {
        // Exit status 1 counts as a cancel: the call returns false and clears the old text, so no
        // stale error is shown.
        FakeDialog dialog(folder.path(), "zenity", "exit 1");
        std::string chosen;
        std::string error = "old";
        EXPECT_FALSE(ui::pick_rom_file(chosen, error));
        EXPECT_EQ(error, "");
    }
    {
        // Status 5 is a failure and not a cancel, and the number is carried into the message.
        FakeDialog dialog(folder.path(), "zenity", "exit 5");
        std::string chosen;
        std::string error;
        EXPECT_FALSE(ui::pick_rom_file(chosen, error));
        EXPECT_EQ(error, "the file dialog failed (exit 5)");
    }
}

TEST(FileDialog, KdialogStandsInForZenity) {
    test::TempFolder folder;
    FakeDialog dialog(folder.path(), "kdialog", "echo /roms/a.v64");
    std::string chosen;
    std::string error;
    ASSERT_TRUE(ui::pick_rom_file(chosen, error)) << error;
    EXPECT_EQ(chosen, "/roms/a.v64");
    std::string args = test::read_file(folder / "args.txt");
    EXPECT_NE(args.find("--getopenfilename\n"), std::string::npos) << args;
    // kdialog takes the patterns before the bar and the label after it, the reverse of zenity's
    // order.
    EXPECT_NE(args.find("*.z64 *.n64 *.v64|N64 ROM\n"), std::string::npos) << args;
}

TEST(FileDialog, WithoutADialogProgramTheErrorPointsToTheOtherWays) {
    test::TempFolder folder;
    // The folder on PATH holds a program, but neither of the two that are looked for, so the
    // search itself has to fail.
    FakeDialog dialog(folder.path(), "not-a-dialog", "exit 0");
    std::string chosen;
    std::string error;
    EXPECT_FALSE(ui::pick_rom_file(chosen, error));
    EXPECT_NE(error.find("zenity or kdialog"), std::string::npos) << error;
    EXPECT_NE(error.find("--rom"), std::string::npos) << error;
    EXPECT_EQ(dialog_failure_text("E"),
              "The file dialog failed (E). Drag the ROM file onto this window instead.");
}

TEST(WelcomePageRecord, PlainAndRefusalVariants) {
    // Empty title, id and text select the plain page with its built-in wording. The rfind with
    // position 0 below is a prefix test, so the rest of the text may change freely.
    ui::Page welcome = make_welcome_page("", "", "", true);
    EXPECT_EQ(welcome.id, "welcome");
    EXPECT_EQ(welcome.title, "Choose your game");
    EXPECT_EQ(welcome.kind, ui::kind_plain);
    EXPECT_EQ(welcome.text.rfind("To play, this app needs your own copy of Orlavel for the Nintendo 64: ", 0),
              0u);

    // The arguments are title, id and report text; given a report, the page turns red and shows
    // that report in place of the welcome text.
    ui::Page refused = make_welcome_page("That is not an N64 ROM", "rom_not_a_rom", "report", true);
    EXPECT_EQ(refused.id, "rom_not_a_rom");
    EXPECT_EQ(refused.title, "That is not an N64 ROM");
    EXPECT_EQ(refused.kind, ui::kind_red);
    EXPECT_EQ(refused.text, "report");
}

// With a dialog program the page offers the choose button; without one it offers only Quit and says why.
TEST(WelcomePageRecord, TheChooseButtonIsOfferedOnlyWithADialogProgram) {
    struct Case {
        const char* text;
        bool can_choose;
        const char* hint;
        const char* choose_label; // empty: no choose button
    };
    const Case cases[] = {
        {"", true, "Drag the ROM file onto this window, or click Choose ROM.", "Choose ROM..."},
        {"report", true, "Drag another file onto this window, or click Choose another ROM.",
         "Choose another ROM..."},
        {"", false, "Drag the ROM file onto this window.", ""},
        {"report", false, "Drag another file onto this window.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.can_choose ? " with a dialog" : " without a dialog"));
        ui::Page page = make_welcome_page("Title", "page_id", c.text, c.can_choose);
        EXPECT_EQ(page.hint, c.hint);
        // back() on an empty vector is undefined, so this has to stop the test rather than only
        // record a failure; the size check before buttons[0] does the same.
        ASSERT_FALSE(page.buttons.empty());
        EXPECT_EQ(page.buttons.back().id, "quit");
        if (c.can_choose) {
            ASSERT_EQ(page.buttons.size(), 2u);
            EXPECT_EQ(page.buttons[0].id, "choose");
            EXPECT_EQ(page.buttons[0].label, c.choose_label);
            EXPECT_TRUE(page.buttons[0].primary);
            EXPECT_EQ(page.detail, "");
        } else {
            EXPECT_EQ(page.buttons.size(), 1u);
            EXPECT_EQ(page.detail, no_dialog_text());
        }
    }
    EXPECT_NE(no_dialog_text().find("zenity or kdialog"), std::string::npos);
    EXPECT_NE(no_dialog_text().find("--rom FILE"), std::string::npos);
}

TEST(FileDialog, AvailableOnlyWithZenityOrKdialogOnThePath) {
    test::TempFolder folder;
    {
        FakeDialog dialog(folder.path(), "not-a-dialog", "exit 0");
        EXPECT_FALSE(ui::rom_dialog_available());
    }
    for (const char* name : {"zenity", "kdialog"}) {
        // Each name gets its own subfolder because FakeDialog leaves its script behind: in a
        // shared folder the zenity script from the first round would satisfy the kdialog round.
        FakeDialog dialog(folder.path() / name, name, "exit 0");
        EXPECT_TRUE(ui::rom_dialog_available()) << name;
    }
}

// The welcome page in a window that draws into memory, fed with SDL events.
class WelcomePage : public ::testing::Test {
protected:
    // Variables from the caller's environment and events left by an earlier test would steer the
    // page, so both are cleared first. The software renderer draws into surface_, which takes the
    // place of a real window.
    void SetUp() override {
        test::process_log_folder();
        unsetenv("ZANTH_UI_ACTIONS");
        unsetenv("ZANTH_UI_IDLE_S");
        SDL_InitSubSystem(SDL_INIT_EVENTS);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 860, 600, 32, SDL_PIXELFORMAT_ARGB8888);
        ui.window.renderer = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(ui.window.renderer, nullptr);
    }
    void TearDown() override {
        // The window is closed while the surface its renderer draws into still exists, so the
        // surface is freed only afterwards.
        ui.window.close();
        SDL_FreeSurface(surface_);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        unsetenv("ZANTH_UI_ACTIONS");
        unsetenv("ZANTH_UI_IDLE_S");
    }
    bool choose(fs::path& chosen, int& exit_code) { return ui.welcome_page("", "", "", chosen, exit_code); }
    static void push_key(SDL_Keycode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        SDL_PushEvent(&event);
    }
    static void push_drop(const char* name) {
        SDL_Event event{};
        event.type = SDL_DROPFILE;
        // SDL's rule is that whoever receives a drop event releases the name with SDL_free, so it
        // must come from SDL's allocator and not be a literal.
        event.drop.file = SDL_strdup(name);
        SDL_PushEvent(&event);
    }
    static std::string log_text() { return test::read_file(test::process_log_folder() / "first-run.log"); }

    // Declared before ui, which is given its address: members are built in this order and
    // destroyed in reverse.
    Params params{.window = true};
    Ui ui{&params};
    test::TempFolder folder;

private:
    SDL_Surface* surface_ = nullptr;
};

TEST_F(WelcomePage, ADroppedFileIsChosen) {
    push_drop("/roms/dropped one.z64");
    fs::path chosen;
    int exit_code = 0;
    ASSERT_TRUE(choose(chosen, exit_code));
    EXPECT_EQ(chosen, fs::path("/roms/dropped one.z64"));
    EXPECT_NE(log_text().find("ROM dropped: /roms/dropped one.z64"), std::string::npos);
}

TEST_F(WelcomePage, ANameThatIsNotUtf8IsRefusedOnThePage) {
    // The bytes FF and FE occur in no UTF-8 text. The page has to log the refusal and stay open,
    // or the second drop would never be reached.
    push_drop("/roms/\xff\xfe.z64");
    push_drop("/roms/good.z64");
    fs::path chosen;
    int exit_code = 0;
    ASSERT_TRUE(choose(chosen, exit_code));
    EXPECT_EQ(chosen, fs::path("/roms/good.z64"));
    EXPECT_NE(log_text().find("ROM dropped with a name that is not UTF-8"), std::string::npos);
}

TEST_F(WelcomePage, ChooseTakesTheScriptedPickAndOtherwiseNeverOpensADialogUnderAScript) {
    FakeDialog dialog(folder.path(), "zenity", "echo /roms/from-dialog.z64");
    setenv("ZANTH_UI_ACTIONS", "|", 1);
    // Stands for one scripted pick. Enter presses the choose button, which takes this path instead
    // of starting the dialog.
    ui.window.picked_path = "/roms/picked.z64";
    ui.window.pick_pending = true;
    push_key(SDLK_RETURN);
    fs::path chosen;
    int exit_code = 0;
    ASSERT_TRUE(choose(chosen, exit_code));
    EXPECT_EQ(chosen, fs::path("/roms/picked.z64"));
    EXPECT_NE(log_text().find("ROM picked (scripted): /roms/picked.z64"), std::string::npos);

    // The scripted pick was used up by the first call, so this Enter only prints the test mode
    // line; the drop queued behind it is what ends the page.
    push_key(SDLK_RETURN);
    push_drop("/roms/afterwards.z64");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(choose(chosen, exit_code));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[ui] test mode: no scripted pick=; the file dialog is not opened\n"),
              std::string::npos);
    EXPECT_EQ(chosen, fs::path("/roms/afterwards.z64"));
    // The fake zenity writes args.txt whenever it runs, so a missing file proves that neither
    // Enter started it.
    EXPECT_FALSE(fs::exists(folder / "args.txt"));
}

TEST_F(WelcomePage, TheFileDialogPicksOrIsCancelled) {
    {
        FakeDialog dialog(folder.path(), "zenity", "echo /roms/from-dialog.z64");
        push_key(SDLK_RETURN);
        fs::path chosen;
        int exit_code = 0;
        ASSERT_TRUE(choose(chosen, exit_code));
        EXPECT_EQ(chosen, fs::path("/roms/from-dialog.z64"));
        EXPECT_NE(log_text().find("ROM picked: /roms/from-dialog.z64"), std::string::npos);
    }
    // Replaces the first script with one that cancels. The page must survive the cancel and go on
    // to the drop, or choose() would return false. Space presses the button just as Enter does.
    FakeDialog dialog(folder.path(), "zenity", "exit 1");
    push_key(SDLK_SPACE);
    push_drop("/roms/after-cancel.z64");
    fs::path chosen;
    int exit_code = 0;
    ASSERT_TRUE(choose(chosen, exit_code));
    EXPECT_EQ(chosen, fs::path("/roms/after-cancel.z64"));
}

TEST_F(WelcomePage, WithoutADialogProgramEnterQuitsAndADropIsStillChosen) {
    FakeDialog dialog(folder.path(), "not-a-dialog", "exit 0");
    push_drop("/roms/no-dialog.z64");
    fs::path chosen;
    int exit_code = 0;
    ASSERT_TRUE(choose(chosen, exit_code));
    EXPECT_EQ(chosen, fs::path("/roms/no-dialog.z64"));

    // The page's one button is Quit: Enter opens no dialog and picks nothing.
    push_key(SDLK_RETURN);
    EXPECT_FALSE(choose(chosen, exit_code));
    EXPECT_EQ(exit_code, 10);
    EXPECT_NE(log_text().find("first-run screen closed by the user (quit)"), std::string::npos);
}

TEST_F(WelcomePage, LeavingGivesTheExitCode) {
    fs::path chosen;
    int exit_code = 0;
    push_key(SDLK_ESCAPE);
    EXPECT_FALSE(choose(chosen, exit_code));
    EXPECT_EQ(exit_code, 10);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Reset so that the 10 left by the Escape case cannot satisfy the check below.
    exit_code = 0;
    EXPECT_FALSE(choose(chosen, exit_code));
    EXPECT_EQ(exit_code, 10);
    EXPECT_NE(log_text().find("first-run screen closed by the user ($close)"), std::string::npos);

    // With an idle limit of 0 and no event queued, the page ends by itself and reports 11, which
    // keeps a timeout apart from the 10 of a user who leaves.
    setenv("ZANTH_UI_ACTIONS", "|", 1);
    setenv("ZANTH_UI_IDLE_S", "0", 1);
    ui::load_script(ui.window);
    exit_code = 0;
    EXPECT_FALSE(choose(chosen, exit_code));
    EXPECT_EQ(exit_code, 11);
    EXPECT_NE(log_text().find("first-run screen closed by the user ($timeout)"), std::string::npos);
}

TEST(FirstRunUi, TheConsoleIsUsedWhenTheWindowIsNotWanted) {
    Params params;
    params.window = false;
    Ui ui(&params);
    EXPECT_FALSE(ui.open_window());
    // Not wanting a window is a choice and not an error, so failed stays false. Without any Params
    // the answer is the same: no window.
    EXPECT_FALSE(ui.failed);
    Ui without_options(nullptr);
    EXPECT_FALSE(without_options.open_window());
}

} // namespace welcome_page_test
} // namespace zanth::firstrun
