/*
 * Hands the variadic arguments to vprintf unchanged; callers supply their own line ending.
 */
#include "translator/symbol_file_messages.h"

#include <cstdarg>
#include <cstdio>

namespace N64Vexil {

void reportSymbolFileMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

} // namespace N64Vexil
