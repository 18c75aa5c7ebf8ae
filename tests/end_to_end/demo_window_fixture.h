// A demo run on an X server of the test's own: the built game library copied into a fresh settings
// folder, and the X tools (xdotool, ImageMagick) run against that server.
#pragma once

#include "demo_console.h"
#include "demo_library.h"
#include "demo_run.h"
#include "tests/host/private_display.h"
#include "tests/host/program_runner.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace demo_test {

class DemoWindowTest : public testing::Test {
protected:
    // Skips the test when the demo ROMs or one of `tools` are missing; copies the built game library in.
    void prepare(const std::vector<std::filesystem::path>& tools) {
        if (!std::filesystem::exists(demo_rom)) GTEST_SKIP() << "the demo ROMs are not built";
        for (const std::filesystem::path& tool : tools) {
            if (!std::filesystem::exists(tool))
                GTEST_SKIP() << tool << " is not installed (tools/setup.sh installs it)";
        }
        ASSERT_FALSE(display_.name().empty()) << "Xvfb did not start";
        ASSERT_TRUE(copy_built_game(settings_));
    }

    // The console's answer to "ui `line`".
    static std::string ui(Console& console, const std::string& line) {
        console.send("ui " + line);
        return console.reply("ok ui");
    }

    std::map<std::string, std::string> on_display() const { return {{"DISPLAY", display_.name()}}; }

    // What the tool printed; a failure of the tool fails the test.
    std::string tool(const std::filesystem::path& program, const std::vector<std::string>& args) const {
        const zanth_test::ProgramRun run = zanth_test::run_program_at(program, args, on_display());
        EXPECT_EQ(run.status, 0) << program << " " << run.err;
        return run.out;
    }

    const zanth_test::PrivateDisplay display_;
    zanth_test::TempFolder temp_;
    std::filesystem::path settings_ = temp_.path() / "settings";
};

} // namespace demo_test
