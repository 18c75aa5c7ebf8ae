/*
 * Runs translate_function with the live generator and returns its result. static_functions is
 * taken by value, so changes made to it do not reach the caller's list.
 */
#include "translator/live/translate_function_live.h"

#include "translator/function_translator.h"

namespace N64Vexil {

bool translate_function_live(LiveGenerator& generator, const Context& context, std::size_t function_index,
                             std::ostream& output, std::vector<std::vector<uint32_t>> static_functions,
                             bool tag_reference_relocs) {
    return translate_function(generator, context, function_index, output, static_functions,
                              tag_reference_relocs);
}

} // namespace N64Vexil
