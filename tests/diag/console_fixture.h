// A console on fakes: counters of its own, a clock the test moves, 8 MiB of RDRAM that "boots" when the
// test says so, an edition with a game-symbol table, and the replies collected as lines.
#pragma once

#include "diag/ctl_console.h"
#include "diag/ctl_guest_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ctl_test {

class ConsoleTest : public testing::Test {
protected:
    ConsoleTest() : console_(environment()) {
        edition_.code_class = "us11";
        symbols_.gQuorin = 0x80100000u;
        symbols_.gFrameIndex = 0x807FFFF8u;
        symbols_.Course_Stride = 0x34u; // a record offset: not an RDRAM address
    }

    zanth::ctl::Environment environment() {
        zanth::ctl::Environment e;
        e.stats = &stats_;
        e.now_ns = [this] { return now_ns_; };
        e.rdram = [this] { return booted_ ? reinterpret_cast<std::uint8_t*>(memory_.data()) : nullptr; };
        e.version = [this] { return edition_active_ ? &edition_ : nullptr; };
        e.symbols = [this] { return edition_active_ ? &symbols_ : nullptr; };
        e.tv_type = [] { return 1u; };
        e.write_line = [this](std::string_view text) { replies_.emplace_back(text); };
        e.crash = [this] { ++crashes_; };
        return e;
    }

    // The replies since the last call.
    std::vector<std::string> take_replies() {
        std::vector<std::string> taken;
        taken.swap(replies_);
        return taken;
    }

    // The line's replies.
    std::vector<std::string> run(const std::string& line) {
        console_.run_command(line);
        return take_replies();
    }

    // One read of the first port as the get-input callback makes it: the hook, then the read is
    // counted. Returns the buttons the game receives.
    std::uint16_t read_pad(std::uint16_t buttons = 0) {
        float x = 0.0f, y = 0.0f;
        console_.on_input_poll(buttons, x, y);
        stats_.input_reads.fetch_add(1);
        return buttons;
    }

    std::uint32_t& word(std::uint32_t address) { return memory_[(address - zanth::ctl::rdram_start) / 4]; }

    zanth::Stats stats_;
    std::uint64_t now_ns_ = 1'000'000'000;
    std::vector<std::uint32_t> memory_ = std::vector<std::uint32_t>(zanth::ctl::rdram_size / 4);
    bool booted_ = false;
    bool edition_active_ = false;
    zanth::VersionInfo edition_{"demo-us-1.1", "zanth1.demo.us11", "Orlavel demo (USA, 1.1)"};
    zanth::GameSymbols symbols_{};
    std::vector<std::string> replies_;
    int crashes_ = 0;
    zanth::ctl::Console console_;
};

} // namespace ctl_test
