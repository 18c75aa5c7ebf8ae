// libFuzzer target: parses any input as a SPIR-V module and, when that succeeds, specialises it
// with and without optimisation for five constants drawn from the input.
#include "lumara/shaders/spirv_optimizer.h"
#include "lumara/shaders/spirv_shader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint32_t> words(size / 4);
    if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
    Lumara::SpirvShader shader;
    if (!shader.parse(words.data(), size)) return 0;
    std::vector<Lumara::SpirvSpecConstant> constants;
    uint32_t mix = uint32_t(size);
    for (uint32_t id = 0; id < 5; ++id) {
        mix = mix * 0x9E3779B9u + (id < words.size() ? words[words.size() - 1 - id] : id);
        constants.push_back({id, {mix >> (id * 5)}});
    }
    std::vector<uint8_t> output;
    Lumara::SpirvOptimizer::run(shader, constants.data(), uint32_t(constants.size()), output, true);
    Lumara::SpirvOptimizer::run(shader, constants.data(), uint32_t(constants.size()), output, false);
    return 0;
}
