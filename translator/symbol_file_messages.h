// The messages of the mod symbol file's reader and writer: printed on standard output one at a
// time and flushed at once, so that they interleave with the tools' other output in order.
#pragma once

namespace N64Vexil {

__attribute__((format(printf, 1, 2))) void reportSymbolFileMessage(const char* format, ...);

} // namespace N64Vexil
