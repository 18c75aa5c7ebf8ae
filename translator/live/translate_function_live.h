// The function translator over the live generator, as the mod system calls it for each function of a
// module.
#pragma once

#include "translator/context.h"
#include "translator/live/live_generator.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace N64Vexil {

// Translates function `function_index` of `context` into `generator` (see translate_function). The live
// generator writes nothing to `output`.
bool translate_function_live(LiveGenerator& generator, const Context& context, std::size_t function_index,
                             std::ostream& output, std::vector<std::vector<uint32_t>> static_functions,
                             bool tag_reference_relocs);

} // namespace N64Vexil
