// The sample programs of tests/translator/differential three ways: compiled by the MIPS cross compiler
// and run under qemu-user, translated to C by N64Vexil and compiled for the host, and translated by the
// live generator as a relocated module. All three must print the same lines, except where a translation
// follows its own documented rule (differential_rules.h), which both translations follow.
#include "differential_rules.h"
#include "live_sample_driver.h"
#include "mips_samples.h"

#include <gtest/gtest.h>

#include <functional>

namespace live_differential_test {

using live_test::LiveSample;
using live_test::SampleLinkage;

struct Sample {
    const char* source;
    bool n32 = false; // 64-bit registers: the n32 ABI under a 64-bit CPU
    SampleLinkage linkage;
    // qemu's lines as the live path must print them (with the lines of its hooks), when they differ.
    std::function<std::string(const std::string&)> live_lines;
};

// events.c: calls of announce become event 0 (triggered as index 5); every entry of scaled runs hook
// slot 0x2A, whose line comes just before the line that reports scaled's result.
Sample events_sample() {
    Sample sample{"events.c"};
    sample.linkage.events = {"announce"};
    sample.linkage.base_event_index = 5;
    sample.linkage.entry_hooks = {{"scaled", 0x2A}};
    sample.live_lines = [](const std::string& qemu) {
        std::string lines;
        for (const std::string& line : samples::lines_of(qemu)) {
            if (line.starts_with("scaled ")) lines += "hook 0000002a\n";
            lines += line + "\n";
        }
        return lines;
    };
    return sample;
}

void PrintTo(const Sample& sample, std::ostream* out) {
    *out << sample.source;
}

class LiveDifferential : public ::testing::TestWithParam<Sample> {};

TEST_P(LiveDifferential, QemuTheCPathAndTheLivePathPrintTheSameLines) {
    if (const std::string tool = samples::missing_tool(); !tool.empty())
        GTEST_SKIP() << "the differential tests need " << tool;
    const Sample& sample = GetParam();
    const std::string name = std::filesystem::path(sample.source).stem().string();
    const auto folder = samples::fresh_folder("live_" + name);
    const auto elf = folder / (name + ".elf");
    const samples::Run compile = samples::compile_mips(sample.source, sample.n32, "-O2", elf);
    ASSERT_EQ(compile.status, 0) << compile.output;

    const samples::Run qemu = samples::run_qemu(elf, sample.n32);
    ASSERT_EQ(qemu.status, 0) << qemu.output;

    std::string error;
    ASSERT_TRUE(samples::build_host_program(elf, folder, sample.n32, "", error)) << error;
    const samples::Run c_path = samples::run_host(folder, folder / "codeblob.bin");
    ASSERT_EQ(c_path.status, 0) << c_path.output;
    EXPECT_EQ(samples::differences(qemu.output, c_path.output), "") << "the C path";

    LiveSample live;
    ASSERT_TRUE(live.prepare(elf, sample.n32, sample.linkage, error)) << error;
    ASSERT_TRUE(live.translate(error)) << error;
    const live_test::SampleRun run = live.run();
    ASSERT_EQ(run.error, "") << run.output;
    EXPECT_EQ(run.status, 0);
    const std::string expected = sample.live_lines ? sample.live_lines(qemu.output) : qemu.output;
    EXPECT_EQ(samples::differences(expected, run.output), "") << "the live path";
}

INSTANTIATE_TEST_SUITE_P(Samples, LiveDifferential,
                         ::testing::Values(Sample{"arith.c"}, Sample{"floats.c"}, Sample{"unaligned.c"},
                                           Sample{"switches.c"}, Sample{"switch_tables.c"}, Sample{"calls.c"},
                                           Sample{"cases.c"}, Sample{"workload.c"}, Sample{"hostcall.c"},
                                           events_sample(), Sample{"int64.c", true},
                                           Sample{"cases64.c", true}, Sample{"sibling.c"}),
                         [](const ::testing::TestParamInfo<Sample>& param) {
                             return std::filesystem::path(param.param.source).stem().string();
                         });

} // namespace live_differential_test
