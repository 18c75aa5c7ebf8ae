// Specialises a parsed SPIR-V module for one set of specialisation-constant values: the constants
// become plain ones, branches on values that follow from them become unconditional, and the code
// that can no longer run is dropped before the driver sees the module.
#pragma once

#include "lumara/shaders/spirv_shader.h"

#include <cstdint>
#include <vector>

namespace Lumara {

struct SpirvSpecConstant {
    uint32_t specId = 0;
    std::vector<uint32_t> values; // the constant's value words
};

class SpirvOptimizer {
public:
    // What is known about one result ID while a module is specialised.
    struct Resolution {
        enum Kind : uint32_t { Unknown = 0, Constant = 1, Variable = 2 };
        uint32_t kind = Unknown;
        uint32_t value = 0;
    };

    // Writes into `output` the module of `shader` specialised with `count` constants. With
    // `optimize` off only the constants are patched, OpPhi instructions repaired and the module
    // compacted. False after one line on standard error; `output` then holds the partly rewritten
    // module. The shader is only read, so any number of threads may specialise one at once; each
    // thread keeps its working tables from one call to the next.
    static bool run(const SpirvShader& shader, const SpirvSpecConstant* specConstants, uint32_t count,
                    std::vector<uint8_t>& output, bool optimize);
};

} // namespace Lumara
