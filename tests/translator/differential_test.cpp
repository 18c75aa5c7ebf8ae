// The same MIPS programs run under qemu-user and, translated by N64Vexil and compiled for the host, on
// the host; their outputs must agree line for line. Where the translation follows its own documented rule
// instead of the processor (division by zero, round-half-away), the line is checked against the rule
// (differential_rules.h).
#include "differential_rules.h"
#include "mips_samples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace differential_test {

struct Sample {
    const char* source;
    bool n32;                        // 64-bit registers: the n32 ABI under a 64-bit CPU
    const char* host_functions = ""; // recipe lines that hand functions to the host
    const char* wrapper = "";        // then the wrapper funcs_host.c holds, and the function replaced
    const char* replaced = "";
    const char* optimisation = "-O2";
};

std::string sample_name(const Sample& sample) {
    std::string name = std::filesystem::path(sample.source).stem().string();
    if (std::string_view(sample.optimisation) != "-O2") name += std::string("_") + (sample.optimisation + 1);
    return name;
}

class Differential : public ::testing::TestWithParam<Sample> {};

TEST_P(Differential, TranslatedProgramPrintsWhatQemuPrints) {
    if (const std::string tool = samples::missing_tool(); !tool.empty())
        GTEST_SKIP() << "the differential tests need " << tool;
    const Sample& sample = GetParam();
    const std::string name = sample_name(sample);
    const auto folder = samples::fresh_folder(name);
    const auto elf = folder / (name + ".elf");
    const samples::Run compile = samples::compile_mips(sample.source, sample.n32, sample.optimisation, elf);
    ASSERT_EQ(compile.status, 0) << compile.output;
    std::string error;
    ASSERT_TRUE(samples::build_host_program(elf, folder, sample.n32, sample.host_functions, error)) << error;

    if (*sample.host_functions != 0) {
        // The replaced function has no translated body under its own name, only the call of its host
        // entry.
        std::ifstream host_file(folder / "VexililedFuncs/funcs_host.c");
        const std::string host_text{std::istreambuf_iterator<char>(host_file),
                                    std::istreambuf_iterator<char>()};
        EXPECT_NE(host_text.find(sample.wrapper), std::string::npos) << host_text;
        std::ifstream first_file(folder / "VexililedFuncs/funcs_0.c");
        const std::string first{std::istreambuf_iterator<char>(first_file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(first.find(std::string("VEXIL_FUNC void ") + sample.replaced + "("), std::string::npos);
    }

    const samples::Run qemu = samples::run_qemu(elf, sample.n32);
    const samples::Run host = samples::run_host(folder, folder / "codeblob.bin");
    ASSERT_EQ(qemu.status, 0) << qemu.output;
    ASSERT_EQ(host.status, 0) << host.output;
    EXPECT_EQ(samples::differences(qemu.output, host.output), "");
}

INSTANTIATE_TEST_SUITE_P(
    Samples, Differential,
    ::testing::Values(
        Sample{"arith.c", false}, Sample{"floats.c", false}, Sample{"unaligned.c", false},
        Sample{"switches.c", false}, Sample{"calls.c", false}, Sample{"cases.c", false},
        Sample{"workload.c", false},
        Sample{"hostcall.c", false, "[host_functions]\nll_mul = \"__ll_mul_vexil\"\n",
               "void vx_ll_mul(uint8_t* rdram, vexil_context* ctx) {\n    "
               "vexil_host->__ll_mul_vexil(rdram, ctx);",
               "vx_ll_mul"},
        Sample{"entryhook.c", false, "[host_functions]\nscaled_far = \"zanth_view_set_frustum\"\n",
               "void vx_scaled_far(uint8_t* rdram, vexil_context* ctx) {\n    "
               "if (!vexil_host->zanth_view_set_frustum(rdram, ctx)) vx_scaled_far_guest(rdram, ctx);",
               "vx_scaled_far"},
        Sample{"int64.c", true}, Sample{"cases64.c", true}, Sample{"sibling.c", false},
        Sample{"sibling.c", false, "", "", "", "-Os"}),
    [](const ::testing::TestParamInfo<Sample>& param) { return sample_name(param.param); });

} // namespace differential_test
