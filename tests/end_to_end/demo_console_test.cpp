// The demo game driven through the control console ("--control"), as a script drives it: commands on
// the program's standard input, answers on its standard output. Every step waits for the answer it
// needs (the console's own "wait" and "watch" included), so no step depends on how fast the machine is.
#include "demo_console.h"
#include "demo_library.h"
#include "demo_results_note.h"
#include "printed_numbers.h"
#include "tests/firstrun/run_tool.h"
#include "tests/host/program_runner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace demo_console_test {

// The results record's magic and version as the console prints them ("%08X %08X") or as od does.
std::string results_header(bool as_od) {
    char text[32];
    std::snprintf(text, sizeof text, as_od ? " %08x %08x\n" : "%08X %08X", DEMO_RESULTS_MAGIC,
                  DEMO_RESULTS_VERSION);
    return text;
}

namespace fs = std::filesystem;
using demo_test::read_results_note;
using demo_test::Console;
using demo_test::number_after;
using zanth_test::TempFolder;

const fs::path demo_rom = fs::path(ZANTH_BINARY_DIR) / "demo" / "demo-us-1.1.z64";
const fs::path demo_nm = fs::path(ZANTH_BINARY_DIR) / "demo" / "demo-us11.nm.txt";

// The demo edition's row of the table of known editions: id, game id, ..., code class, TV type.
std::vector<std::string> edition_row(const std::string& id) {
    std::ifstream in(fs::path(ZANTH_SOURCE_DIR) / "resources" / "editions" / "editions.tsv");
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        if (!fields.empty() && fields[0] == id) return fields;
    }
    return {};
}

// The address the demo's link gave a symbol, as mips-linux-gnu-nm listed it at build time: eight
// upper-case hexadecimal digits.
std::string linked_address(const std::string& name) {
    std::ifstream in(demo_nm);
    for (std::string address, kind, symbol; in >> address >> kind >> symbol;) {
        if (symbol != name) continue;
        std::string digits = address.substr(address.size() - 8);
        for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return digits;
    }
    return {};
}

class DemoConsole : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (tools/test.sh runs the tests under Xvfb)";
        if (!fs::exists(demo_rom)) GTEST_SKIP() << "the demo ROMs are not built";
    }

    std::vector<std::string> words(std::vector<std::string> extra) const {
        std::vector<std::string> all{"--config", settings_.string(), "--no-ui", "--control", "--no-keyboard"};
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    }

    TempFolder temp_;
    fs::path settings_ = temp_.path() / "settings";
};

TEST_F(DemoConsole, AScriptReadsTheGameItsMemoryAndItsFramesAndPressesItsButtons) {
    Console console(ZANTH_PROGRAM, words({"--rom", demo_rom.string()}));
    EXPECT_EQ(console.reply("ok ready"), "ok ready");

    const std::vector<std::string> row = edition_row("demo-us-1.1");
    ASSERT_GT(row.size(), 12u);
    console.send("version");
    EXPECT_EQ(console.reply("ok version"),
              "ok version id=" + row[0] + " class=" + row[11] + " game_id=" + row[1] + " tv=" + row[12]);
    console.send("sym gQuorin");
    EXPECT_EQ(console.reply("ok sym"), "ok sym gQuorin=0x" + linked_address("gQuorin"));

    // The press may begin at the game's 100th controller read at the earliest. The game keeps the
    // buttons of its last read in its results; the watch sees them at the next read, so it names the
    // read the press began on, and the press ends its 3 held and 3 gap reads 4 reads later.
    console.send("watch 0x8050001C 0x8000");
    console.send("pressat 100 A");
    const std::string watched = console.reply("ok watch");
    const std::string pressed = console.reply("ok press");
    EXPECT_TRUE(watched.starts_with("ok watch 0x8050001C=0x8000 poll=")) << watched;
    EXPECT_GE(number_after(watched, "poll="), 100u);
    EXPECT_EQ(number_after(pressed, "polls="), number_after(watched, "poll=") + 4) << pressed;

    console.send("wait 5");
    EXPECT_TRUE(console.reply("ok wait frames=").starts_with("ok wait frames="));

    // The results record, word by word: magic, version, ..., reads at 6, ..., the buttons seen held at 13.
    console.send("peek 0x80500000 14");
    const std::string results = console.reply("ok peek 0x80500000 ");
    ASSERT_EQ(results.size(), std::string("ok peek 0x80500000").size() + 14 * 9) << results;
    const auto result_word = [&](int index) {
        return std::stoull(results.substr(19 + index * 9, 8), nullptr, 16);
    };
    EXPECT_EQ(results.substr(19, 17), results_header(false)) << "the results magic and version";
    EXPECT_EQ(result_word(13) & 0x8000u, 0x8000u) << "the game saw the console's A";
    const unsigned long long reads = result_word(6);
    // The game's reads are the console's polls: a watch on its read counter fires at the read whose
    // poll count equals the value.
    console.send("watch 0x80500018 " + std::to_string(reads + 30));
    EXPECT_EQ(number_after(console.reply("ok watch 0x80500018"), "poll="), reads + 30);

    const fs::path image = temp_.path() / "ram image.bin";
    console.send("ramsave " + image.string());
    const std::string saved = console.reply("ok ramsave");
    EXPECT_NE(saved.find(" path=" + image.string()), std::string::npos) << saved;
    const fixtures::ToolRun od = fixtures::run_tool(
        {"od", "-A", "n", "-t", "x4", "-j", std::to_string(0x500000), "-N", "8", image.string()});
    EXPECT_EQ(od.out, results_header(true)) << "RAM images hold the game's words in host order";
    EXPECT_EQ(fs::file_size(image), 8u * 1024 * 1024);

    // A white first row in both frame buffers, then a shot of the frame the video interface shows. The
    // demo's video mode starts the picture one line (640 bytes) into the buffer.
    for (std::uint32_t buffer : {0x80400000u, 0x80440000u})
        for (std::uint32_t at = 640; at < 1280; at += 4)
            console.send("poke " + std::to_string(buffer + at) + " 0xFFFFFFFF");
    const fs::path shot = temp_.path() / "shot.png";
    console.send("shot " + shot.string());
    const std::string taken = console.reply("ok shot");
    const fixtures::ToolRun identify = fixtures::run_tool(
        {"convert", shot.string(), "-alpha", "off", "-format", "%w %h %[fx:mean*255]", "info:"});
    std::istringstream measured(identify.out);
    int width = 0, height = 0;
    double mean = -1.0;
    measured >> width >> height >> mean;
    EXPECT_NE(taken.find(" size=" + std::to_string(width) + "x" + std::to_string(height) + " "),
              std::string::npos)
        << taken << " / " << identify.out;
    EXPECT_NEAR(std::stod(taken.substr(taken.find("mean=") + 5)), mean, 0.051) << taken;
    EXPECT_GT(mean, 0.5) << "the white row is in the picture";

    console.send("quit");
    EXPECT_EQ(console.reply("ok quit"), "ok quit");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[zanth] quit t="), std::string::npos);

    const std::optional<DemoResults> note = read_results_note(settings_ / "saves" / "zanth1_pak1.mpk");
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->magic, 0x5A444D4Fu) << "the peeked magic is the one the Pak note holds";
}

TEST_F(DemoConsole, ThroughSocatTheEndOfTheInputEndsTheRun) {
    ASSERT_TRUE(demo_test::copy_built_game(settings_));
    const fs::path socat = "/usr/bin/socat";
    if (!fs::exists(socat)) GTEST_SKIP() << "socat is not installed (tools/setup.sh installs it)";
    // socat starts the program from its own argument vector, split at the blanks: no shell.
    std::string command = ZANTH_PROGRAM;
    for (const std::string& word : words({})) command += " " + word;
    ASSERT_EQ(command.find_first_of(",:!\"'"), std::string::npos)
        << "socat's address syntax would split " << command;

    Console console(socat, {"-d", "-d", "-d", "-t", "600", "STDIO", "EXEC:" + command});
    EXPECT_EQ(console.reply("ok ready"), "ok ready");
    console.send("ping");
    EXPECT_EQ(console.reply("ok ping"), "ok ping");
    // Once the game's results count its first graphics task, the run has drawn and ends with status 0.
    console.send("watch 0x80500010 1\r");
    EXPECT_TRUE(console.reply("ok watch").starts_with("ok watch 0x80500010=1 poll="));
    console.close();
    EXPECT_EQ(console.reply("ok eof"), "ok eof");
    // socat ends once the program's output does, which may be before it has seen the program's exit
    // status; the program's quit line says it: a run that drew ends with status 0.
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.err;
    const std::size_t quit = run.out.find("[zanth] quit t=");
    ASSERT_NE(quit, std::string::npos) << run.out;
    const std::string quit_line = run.out.substr(quit, run.out.find('\n', quit) - quit);
    EXPECT_EQ(quit_line.find(" gfx_tasks=0 "), std::string::npos) << quit_line;
    EXPECT_EQ(run.err.find("exited with status 1"), std::string::npos) << run.err;
}

// The console's cheat word changes "cheats.cfg" and the game's own flag from the next controller read;
// the game notes the flag it read in its results.
TEST_F(DemoConsole, TheCheatWordChangesTheFileAndTheFlagTheGameReads) {
    ASSERT_TRUE(demo_test::copy_built_game(settings_));
    Console console(ZANTH_PROGRAM, words({}));
    EXPECT_EQ(console.reply("ok ready"), "ok ready");
    char restart_word[16];
    std::snprintf(restart_word, sizeof restart_word, "0x%08X",
                  DEMO_RESULTS_ADDR + static_cast<unsigned>(offsetof(DemoResults, cheat_restart)));
    const fs::path file = settings_ / "cheats.cfg";
    for (const char* value : {"1", "0"}) {
        SCOPED_TRACE(value);
        console.send(std::string("cheat skip_to_restart ") + value);
        EXPECT_EQ(console.reply("ok cheat"), *value == '1' ? "ok cheat on=skip_to_restart" : "ok cheat on=none");
        EXPECT_NE(zanth_test::read_whole(file).find(std::string("\nskip_to_restart = ") + value + "\n"),
                  std::string::npos);
        console.send(std::string("watch ") + restart_word + " " + value);
        EXPECT_TRUE(console.reply("ok watch").starts_with(std::string("ok watch ") + restart_word + "=" + value))
            << restart_word;
    }
    console.send("quit");
    EXPECT_EQ(console.reply("ok quit"), "ok quit");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[zanth] cheats: skip_to_restart on (now on: skip_to_restart)\n"), std::string::npos);
    EXPECT_NE(run.out.find("[zanth] cheats: skip_to_restart off (now on: none)\n"), std::string::npos);
}

// The report names the cheats that were on, the one from the command line included.
TEST_F(DemoConsole, ACrashRequestEndsTheRunInTheCrashReportAtTheNextControllerRead) {
    ASSERT_TRUE(demo_test::copy_built_game(settings_));
    // The crash handler ends the process on the spot, leaving its threads unjoined on purpose; under
    // ThreadSanitizer that is no finding.
    const char* given = std::getenv("TSAN_OPTIONS");
    const std::string tsan = (given != nullptr ? std::string(given) + " " : "") + "report_thread_leaks=0";
    Console console(ZANTH_PROGRAM, words({"--slow-motion"}), {{"TSAN_OPTIONS", tsan}});
    EXPECT_EQ(console.reply("ok ready"), "ok ready");
    // Once the game reads its controller, the next read hands the process to the crash handler.
    console.send("watch 0x80500018 1");
    EXPECT_TRUE(console.reply("ok watch").starts_with("ok watch 0x80500018=1 poll="));
    console.send("crash");
    EXPECT_EQ(console.reply("ok crash"), "ok crash");
    const zanth_test::ProgramRun run = console.wait();
    EXPECT_EQ(run.status, 128 + SIGSEGV) << run.out << run.err;
    EXPECT_EQ(run.out.find("[zanth] quit t="), std::string::npos) << "a crash is no orderly end";
    const std::string report = zanth_test::read_whole(settings_ / "crash.log");
    EXPECT_NE(report.find("EXCEPTION_ACCESS_VIOLATION"), std::string::npos) << report;
    EXPECT_TRUE(std::regex_search(
        report, std::regex(R"(\ngame frames displayed \d+, gfx tasks \d+\ncheats on \(test aids, not in the save\): )"
                           R"(slow_motion\n)")))
        << report;
}

} // namespace demo_console_test
