// Translation of one function of a translation context into generator operations: decoding, branch
// labels, jump-table analysis and the walk over the instructions with their delay slots.
#pragma once

#include "translator/context.h"
#include "translator/generator.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

namespace N64Vexil {

// Translates function `function_index`. `static_functions` has one list per section of the context (or
// is empty, in which case a call that needs a static function fails). False after a printed message;
// then everything written to `output` during the call is discarded and no function end was emitted.
bool translate_function(Generator& generator, const Context& context, std::size_t function_index,
                        std::ostream& output, std::span<std::vector<uint32_t>> static_functions,
                        bool tag_reference_relocs);

} // namespace N64Vexil
