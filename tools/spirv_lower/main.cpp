// spirv_lower: prepares a specialisable SPIR-V module for the run-time specialisation optimiser.
//
//   spirv_lower INPUT.spv OUTPUT.spv
//
// Lowers every module-level OpSpecConstantOp into ordinary instructions, then checks the result with
// the optimiser's own parser: an opcode outside its subset, or a loop-carried OpPhi, fails with the
// parser's message naming it. The output is written under a temporary name and renamed into place,
// so a failed run leaves no half-written module.
#include "lumara/shaders/spirv_shader.h"
#include "platform/files.h"
#include "tools/spirv_lower/spec_constant_lowering.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool readModule(const std::string& path, std::vector<uint32_t>& words) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || size % 4 != 0) return false;
    words.resize(size_t(size) / 4);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(words.data()), size);
    return bool(in);
}

int failure(const std::string& input, const std::string& reason) {
    std::fprintf(stderr, "spirv_lower: %s: %s\n", input.c_str(), reason.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: spirv_lower INPUT.spv OUTPUT.spv\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    std::vector<uint32_t> module;
    if (!readModule(input, module))
        return failure(input, "cannot read a SPIR-V module (a whole number of words)");
    std::vector<uint32_t> lowered;
    std::string error;
    if (!zanth::spirv_lower::lowerSpecConstantOps(module, lowered, error)) return failure(input, error);
    Lumara::SpirvShader check;
    if (!check.parse(lowered.data(), lowered.size() * 4))
        return failure(input, "the lowered module cannot be specialised at run time (see the line above)");
    const std::string_view bytes(reinterpret_cast<const char*>(lowered.data()), lowered.size() * 4);
    if (!zanth::platform::replace_file(output, bytes)) return failure(input, "cannot write " + output);
    return 0;
}
