// The text form of every 64-bit digest the first-run code writes or compares.
#pragma once

#include <cstdint>
#include <string>

namespace zanth::firstrun {

// Exactly 16 lower-case hexadecimal digits.
std::string hex64(uint64_t value);

} // namespace zanth::firstrun
