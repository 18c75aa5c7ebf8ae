// The demo run with the control console in a 1280 x 720 window on an X server of the test's own, and
// the window's image as the X server holds it (a present dump at 16:9 shows only the 4:3 middle).
#pragma once

#include "demo_console.h"
#include "demo_run.h"
#include "demo_window_fixture.h"
#include "tests/host/program_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace demo_test {

inline const std::filesystem::path xdotool_tool = "/usr/bin/xdotool";

class DemoWideWindow : public DemoWindowTest {
protected:
    void SetUp() override { prepare({xdotool_tool, "/usr/bin/Xvfb"}); }

    // Starts the demo with `options` added, in a 1280 x 720 window, with the validation layer on and
    // without multisampling (the checks read flat fills; it only slows the software renderer); the
    // window's X id.
    std::string start(const std::vector<std::string>& options) {
        std::vector<std::string> args = {"--config",
                                         settings_.string(),
                                         "--no-ui",
                                         "--control",
                                         "--no-keyboard",
                                         "--rom",
                                         demo_rom.string(),
                                         "--msaa",
                                         "0",
                                         "--window",
                                         "1280x720"};
        args.insert(args.end(), options.begin(), options.end());
        console_.emplace(
            ZANTH_PROGRAM, args,
            std::map<std::string, std::string>{{"DISPLAY", display_.name()},
                                               {"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"}});
        EXPECT_EQ(console_->reply("ok ready"), "ok ready");
        EXPECT_TRUE(game_reads_its_controllers(*console_));
        const zanth_test::ProgramRun id = xdotool({"search", "--sync", "--name", "Orlavel"});
        EXPECT_EQ(id.status, 0) << id.err;
        return id.out.substr(0, id.out.find('\n'));
    }

    // xdotool's "--sync" waits for ever; the time limit only keeps a program that never shows its
    // window from hanging the suite.
    zanth_test::ProgramRun xdotool(const std::vector<std::string>& words) const {
        std::vector<std::string> args = {"120", xdotool_tool.string()};
        args.insert(args.end(), words.begin(), words.end());
        return zanth_test::run_program_at("/usr/bin/timeout", args, on_display());
    }

    // The window's image in a PNG file named `name` in the test's folder; empty when ImageMagick could
    // not take it.
    std::filesystem::path grab(const std::string& window, const std::string& name) {
        const std::filesystem::path image = temp_.path() / name;
        const zanth_test::ProgramRun run =
            zanth_test::run_program_at("/usr/bin/import", {"-window", window, image.string()}, on_display());
        EXPECT_EQ(run.status, 0) << run.err;
        return run.status == 0 ? image : std::filesystem::path();
    }

    // Quits the program and checks that it ended well, without a message of the validation layer.
    zanth_test::ProgramRun quit() {
        console_->send("quit");
        const zanth_test::ProgramRun run = console_->wait();
        EXPECT_EQ(run.status, 0) << run.err;
        for (const std::string* text : {&run.out, &run.err})
            EXPECT_EQ(text->find("Validation"), std::string::npos) << *text;
        return run;
    }

    std::optional<Console> console_;
};

} // namespace demo_test
