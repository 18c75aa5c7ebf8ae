// The render interface's failure report: the failing platform call's name and its result code, one
// line on standard error. The object that met the failure stays invalid with a null platform handle.
#pragma once

#include <cstdint>

namespace ferrin {

// Prints "<call> failed with error code 0x%X.\n" and flushes.
void reportFailure(const char* call, std::uint32_t code);

} // namespace ferrin
