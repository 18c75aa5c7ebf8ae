// The same MIPS programs run under qemu-user and, translated by N64Vexil and compiled for the host, on
// the host; their outputs must agree line for line. Where the translation follows its own documented rule
// instead of the processor (division by zero, round-half-away), the line is checked against the rule.
#include "mips_samples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace {

struct Sample {
    const char* source;
    bool n32;                        // 64-bit registers: the n32 ABI under a 64-bit CPU
    const char* host_functions = ""; // recipe lines that hand functions to the host
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

// The translated line the documented rule gives where the processor (as qemu shows it) differs, or
// nothing when the line must equal qemu's.
std::optional<std::string> rule_line(const std::string& qemu, std::size_t& tie_index) {
    const auto f = fields_of(qemu);
    if (f.size() == 7 && f[0] == "div0") {
        // Division by zero: quotient -1 (dividend >= 0) or 1, all ones unsigned; remainder the dividend.
        const auto a = static_cast<uint32_t>(std::stoul(f[1], nullptr, 16));
        const uint32_t lo = static_cast<int32_t>(a) < 0 ? 1 : 0xFFFFFFFF;
        return fmt::format("div0 {:08x} 00000000 {:08x} {:08x} ffffffff {:08x}", a, lo, a, a);
    }
    if (f.size() == 5 && f[0] == "ddiv0") {
        // qemu leaves the dividend in lo; the rule puts it in hi.
        const uint64_t a = std::stoull(f[1], nullptr, 16);
        const uint64_t lo = static_cast<int64_t>(a) < 0 ? 1 : ~uint64_t{0};
        return fmt::format("ddiv0 {:016x} {:016x} ffffffffffffffff {:016x}", lo, a, a);
    }
    if (f.size() == 2 && f[0] == "round_w_s_tie") {
        // Half-way cases round away from zero: 2.5, -2.5, 3.5.
        static const char* const away[] = {"00000003", "fffffffd", "00000004"};
        return fmt::format("round_w_s_tie {}", away[tie_index++ % 3]);
    }
    return std::nullopt;
}

class Differential : public ::testing::TestWithParam<Sample> {};

TEST_P(Differential, TranslatedProgramPrintsWhatQemuPrints) {
    if (const std::string tool = samples::missing_tool(); !tool.empty())
        GTEST_SKIP() << "the differential tests need " << tool;
    const Sample& sample = GetParam();
    const std::string name = std::filesystem::path(sample.source).stem().string();
    const auto folder = samples::fresh_folder(name);
    const auto elf = folder / (name + ".elf");
    const samples::Run compile = samples::compile_mips(sample.source, sample.n32, "-O2", elf);
    ASSERT_EQ(compile.status, 0) << compile.output;
    std::string error;
    ASSERT_TRUE(samples::build_host_program(elf, folder, sample.n32, sample.host_functions, error)) << error;

    if (*sample.host_functions != 0) {
        // The replaced function has no translated body, only the call of its host entry.
        std::ifstream host_file(folder / "VexililedFuncs/funcs_host.c");
        const std::string host_text{std::istreambuf_iterator<char>(host_file),
                                    std::istreambuf_iterator<char>()};
        EXPECT_NE(host_text.find("void vx_ll_mul(uint8_t* rdram, vexil_context* ctx) {\n    "
                                 "vexil_host->__ll_mul_vexil(rdram, ctx);"),
                  std::string::npos)
            << host_text;
        std::ifstream first_file(folder / "VexililedFuncs/funcs_0.c");
        const std::string first{std::istreambuf_iterator<char>(first_file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(first.find("VEXIL_FUNC void vx_ll_mul("), std::string::npos);
    }

    const samples::Run qemu = samples::run_qemu(elf, sample.n32);
    const samples::Run host = samples::run_host(folder, folder / "codeblob.bin");
    ASSERT_EQ(qemu.status, 0) << qemu.output;
    ASSERT_EQ(host.status, 0) << host.output;
    const auto expected = lines_of(qemu.output);
    const auto actual = lines_of(host.output);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(actual.size(), expected.size()) << host.output;
    std::size_t tie_index = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (auto rule = rule_line(expected[i], tie_index)) {
            EXPECT_EQ(actual[i], *rule) << "line " << i << ", qemu: " << expected[i];
        } else {
            EXPECT_EQ(actual[i], expected[i]) << "line " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, Differential,
    ::testing::Values(Sample{"arith.c", false}, Sample{"floats.c", false}, Sample{"unaligned.c", false},
                      Sample{"switches.c", false}, Sample{"calls.c", false}, Sample{"cases.c", false},
                      Sample{"workload.c", false},
                      Sample{"hostcall.c", false, "[host_functions]\nll_mul = \"__ll_mul_vexil\"\n"},
                      Sample{"int64.c", true}, Sample{"cases64.c", true}),
    [](const ::testing::TestParamInfo<Sample>& param) {
        return std::filesystem::path(param.param.source).stem().string();
    });

} // namespace
