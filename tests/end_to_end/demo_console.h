// A conversation with the program over its standard input and output, as a script holds it with the
// control console ("--control"): lines sent, replies waited for as long as the program runs.
#pragma once

#include "tests/host/program_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace demo_test {

// A conversation with a program over its standard input and output.
class Console {
public:
    Console(const std::filesystem::path& program, const std::vector<std::string>& args,
            std::map<std::string, std::string> environment = {})
        : process_(program, args, with_audio(std::move(environment)), {"ZANTH_GAME_LIB"}, {},
                   zanth_test::Input::piped) {}

    void send(const std::string& line) { EXPECT_TRUE(process_.write_input(line + "\n")) << line; }
    void close() { process_.close_input(); }

    // The text of the first console reply not taken before that begins with `start` (after "[ctl] "),
    // waiting for it as long as the program runs. Empty when the program ended without it; the time
    // limit only keeps a broken run from hanging the suite.
    std::string reply(const std::string& start) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        for (;;) {
            const bool running = process_.running();
            // Only whole lines count: a long reply can reach the pipe in more than one write.
            const std::string output = process_.output();
            std::istringstream lines(output.substr(0, output.rfind('\n') + 1));
            std::string line;
            for (int index = 0; std::getline(lines, line); ++index) {
                if (!line.starts_with("[ctl] " + start) || taken_.count(index) != 0) continue;
                taken_.insert(index);
                return line.substr(6);
            }
            if (!running || std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "no reply \"" << start << "\" in:\n" << process_.output();
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Asks `check` again, a tenth of a second after each answer, until it holds; false when the program
    // ended first. For what shows without the game's frames going on (a held picture is presented
    // again and again); the time limit only keeps a broken run from hanging the suite.
    bool until(const std::function<bool()>& check) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        for (;;) {
            if (check()) return true;
            if (!process_.running() || std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // The run's end. In the sanitizer builds the program is instrumented too; their reports do not stop
    // it, so they are looked for here.
    zanth_test::ProgramRun wait() {
        zanth_test::ProgramRun run = process_.wait();
        for (const char* report : {"WARNING: ThreadSanitizer", "runtime error:"})
            EXPECT_EQ(run.err.find(report), std::string::npos) << run.err;
        return run;
    }

private:
    static std::map<std::string, std::string> with_audio(std::map<std::string, std::string> environment) {
        environment.emplace("SDL_AUDIODRIVER", "dummy");
        return environment;
    }

    zanth_test::ProgramProcess process_;
    std::set<int> taken_;
};

// Lets the game run `step` frames at a time until the check holds; false when it never did within
// `frames` frames. The checks wait on what the program reports or shows, never on a count of frames
// alone: a frame count bounds the wait however slowly the machine runs the game.
inline bool within(Console& console, int frames, const std::function<bool()>& check, int step = 10) {
    for (int waited = 0; waited <= frames; waited += step) {
        if (check()) return true;
        console.send("wait " + std::to_string(step));
        console.reply("ok wait");
    }
    return false;
}

// Waits until the game reads its controllers for the first time (the watch on its read counter fires);
// false when the program ended first. Its frame loop runs from then on. Before that the screen shows
// the host's own frames while the game boots, and "wait" counts those too.
inline bool game_reads_its_controllers(Console& console) {
    console.send("watch 0x80500018 1");
    return console.reply("ok watch").starts_with("ok watch 0x80500018=1 ");
}

} // namespace demo_test
