// The suite's access to its SPIR-V modules and to the outside SPIR-V tools that check them:
// spirv-as builds modules from assembly, spirv-val validates and spirv-dis reads results back.
#pragma once

#include "lumara/shaders/spirv_optimizer.h"
#include "lumara/shaders/spirv_shader.h"
#include "platform/process.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace spirv_test {

inline std::vector<uint32_t> readWords(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<uint32_t> words(bytes.size() / 4);
    if (!words.empty()) std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

inline std::vector<uint32_t> toWords(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> words(bytes.size() / 4);
    if (!words.empty()) std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// A module the build assembled or compiled into the fixture folder.
inline std::vector<uint32_t> fixture(const std::string& name) {
    return readWords(std::filesystem::path(ZANTH_SPIRV_FIXTURE_DIR) / (name + ".spv"));
}

inline const std::filesystem::path& scratch() {
    static zanth_test::TempFolder folder;
    return folder.path();
}

inline std::filesystem::path writeModule(const std::vector<uint32_t>& words,
                                         const std::string& name = "module") {
    const std::filesystem::path path = scratch() / (name + ".spv");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
    return path;
}

struct ToolRun {
    int status = -1;
    std::string output;
};

inline ToolRun runTool(const std::vector<std::string>& command) {
    ToolRun run;
    run.status = zanth::platform::run_process_captured(command, run.output);
    return run;
}

// Assembles SPIR-V assembly text for SPIR-V 1.3; an assembly error fails the calling test.
inline std::vector<uint32_t> assemble(const std::string& text) {
    const std::filesystem::path source = scratch() / "module.spvasm";
    const std::filesystem::path module = scratch() / "assembled.spv";
    std::ofstream(source, std::ios::trunc) << text;
    const ToolRun run =
        runTool({ZANTH_SPIRV_AS, "--target-env", "spv1.3", "-o", module.string(), source.string()});
    EXPECT_EQ(run.status, 0) << run.output;
    return readWords(module);
}

inline ToolRun validate(const std::vector<uint32_t>& words) {
    return runTool({ZANTH_SPIRV_VAL, "--target-env", "vulkan1.1", writeModule(words, "validate").string()});
}

// The disassembly, with the IDs as numbers; empty when spirv-dis cannot read the module.
inline std::string disassemble(const std::vector<uint32_t>& words) {
    const ToolRun run = runTool({ZANTH_SPIRV_DIS, "--raw-id", writeModule(words, "disassemble").string()});
    return run.status == 0 ? run.output : std::string();
}

inline size_t countOpcode(const std::vector<uint32_t>& words, uint32_t opcode) {
    size_t found = 0;
    for (size_t w = 5; w < words.size() && (words[w] >> 16) != 0; w += words[w] >> 16)
        found += (words[w] & 0xFFFF) == opcode;
    return found;
}

inline Lumara::SpirvSpecConstant spec(uint32_t specId, uint32_t value) {
    return {specId, {value}};
}

struct Specialised {
    bool done = false;
    std::vector<uint32_t> words;
    std::string errors; // what the optimiser printed on standard error
};

inline Specialised specialise(const Lumara::SpirvShader& shader,
                              const std::vector<Lumara::SpirvSpecConstant>& constants, bool optimize = true) {
    Specialised result;
    std::vector<uint8_t> bytes;
    testing::internal::CaptureStderr();
    result.done =
        Lumara::SpirvOptimizer::run(shader, constants.data(), uint32_t(constants.size()), bytes, optimize);
    result.errors = testing::internal::GetCapturedStderr();
    result.words = toWords(bytes);
    return result;
}

// Every module written must pass spirv-val and read back with spirv-dis.
inline void expectValidModule(const std::vector<uint32_t>& words) {
    const ToolRun run = validate(words);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(disassemble(words), "");
}

// Parses with the parser's standard-error line captured into `errors`.
inline bool parse(Lumara::SpirvShader& shader, const std::vector<uint32_t>& words, std::string& errors,
                  size_t byteSize = size_t(-1)) {
    testing::internal::CaptureStderr();
    const bool parsed = shader.parse(words.data(), byteSize == size_t(-1) ? words.size() * 4 : byteSize);
    errors = testing::internal::GetCapturedStderr();
    return parsed;
}

} // namespace spirv_test
