// The tracer's settings reset around each test, and one task traced with its standard output caught.
#pragma once

#include "dl_assembler.h"
#include "diag/dl_trace_settings.h"
#include "diag/dl_tracer.h"
#include "host/launch_options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace dltrace_test {

class TracerTest : public testing::Test {
protected:
    void SetUp() override { configure(zanth::LaunchOptions{}); }
    void TearDown() override { configure(zanth::LaunchOptions{}); }

    // The options resolved as start-up resolves them (no --verbose).
    static void configure(zanth::LaunchOptions options) {
        if (options.dl_log < 0) options.dl_log = 0;
        if (options.dl_every < 0) options.dl_every = 0;
        zanth::dltrace::Settings& settings = zanth::dltrace::settings();
        settings.console_dump_count.store(0);
        settings.take_options(options);
    }

    std::vector<std::string> trace(std::uint32_t task, std::uint32_t list, std::uint32_t ucode = 0) {
        testing::internal::CaptureStdout();
        zanth::dltrace::trace_task(rdram_.base(), task, ucode, list, 0);
        std::istringstream text(testing::internal::GetCapturedStdout());
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

    FakeRdram rdram_;
};

} // namespace dltrace_test
