// An X server of a test's own, for tests that send input to their windows or read their pixels back
// from the screen: on the display the tests share, keys would reach whichever window of the tests
// running beside them holds the focus, and their windows may cover each other.
#pragma once

#include "tests/host/program_runner.h"

#include <chrono>
#include <string>
#include <thread>

namespace zanth_test {

class PrivateDisplay {
public:
    // `screen` is the screen's width x height x depth; the default one takes the game window at its default size.
    explicit PrivateDisplay(const std::string& screen = "1280x1024x24")
        : server_("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen}) {
        // Xvfb writes its display number once it accepts clients.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (server_.running() && std::chrono::steady_clock::now() < limit) {
            const std::string out = server_.output();
            if (out.find('\n') != std::string::npos) {
                name_ = ":" + out.substr(0, out.find('\n'));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay() {
        server_.ask_to_quit();
        server_.wait();
    }

    // ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    zanth_test::ProgramProcess server_;
    std::string name_;
};

} // namespace zanth_test
