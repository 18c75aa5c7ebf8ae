// Rewriting a few bytes of host code that is already mapped read-execute (the start of a loaded
// library's function, to divert it). Only while no thread runs the bytes being changed.
#pragma once

#include <cstddef>

namespace zanth::platform {

// Copies `count` bytes over the code at `address`: the pages touched are made writable only for the
// copy and read-execute again after it. False, nothing written, when the protection cannot change.
bool overwrite_code(void* address, const void* bytes, std::size_t count);

} // namespace zanth::platform
